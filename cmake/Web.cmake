# The browser edition (LASTLINE_WEB): configured through emcmake, against the wasm libraries
# that scripts/web.sh built from Debian's sources into LASTLINE_WEB_LIBS. Their pkg-config
# files stand where Debian's stand on the desktop, so the rooms find them the same way.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "LASTLINE_WEB needs the Emscripten toolchain: configure through emcmake (scripts/web.sh does)")
endif()
set(LASTLINE_WEB_LIBS "" CACHE PATH "The wasm libraries (include/, lib/) built by scripts/web-libs.sh")
if(NOT EXISTS ${LASTLINE_WEB_LIBS}/lib/pkgconfig/sdl2.pc)
  message(FATAL_ERROR "LASTLINE_WEB_LIBS (${LASTLINE_WEB_LIBS}) holds no wasm libraries: run scripts/web.sh")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${LASTLINE_WEB_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Libraries are named by full path on the link line: emcc takes a bare -lSDL2 for a port.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)

# libc++ 13 keeps coroutines under std::experimental (platform/core/Coroutine.h); clang 14
# warns at every coroutine that this goes away in LLVM 15, which this toolchain is not.
target_compile_options(lastline_options INTERFACE -Wno-deprecated-experimental-coroutine)

# The game catches exceptions (JSON readers, routines): WebAssembly's own exception handling,
# which costs nothing until something throws (the JavaScript-based kind sends every call that
# may throw through a JavaScript trampoline).
target_compile_options(lastline_options INTERFACE -fwasm-exceptions)
target_link_options(lastline_options INTERFACE -fwasm-exceptions)

# Header-only libraries, copied beside the wasm libraries from Debian's packages.
foreach(lib nlohmann_json::nlohmann_json fmt::fmt CLI11::CLI11)
  add_library(${lib} INTERFACE IMPORTED)
  target_include_directories(${lib} SYSTEM INTERFACE ${LASTLINE_WEB_LIBS}/include)
endforeach()
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)

# Function names in the wasm for the DevTools profiler (bench/web/profile.js); the page then
# weighs a little more, so it is off for the page players get.
option(LASTLINE_WEB_PROFILING "Keep function names in the wasm (emcc --profiling-funcs)" OFF)
if(LASTLINE_WEB_PROFILING)
  target_link_options(lastline_options INTERFACE --profiling-funcs)
endif()
