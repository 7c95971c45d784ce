# Helpers: one library per room, one test executable per room.

add_library(lastline_options INTERFACE)
target_compile_options(lastline_options INTERFACE -Wall -Wextra)
# GCC 12 at -O3 reports overlaps that cannot happen inside libstdc++'s string concatenation
# (-Wrestrict, GCC bug 105329); the warning stays on everywhere else.
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lastline_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(LASTLINE_WARNINGS_AS_ERRORS)
  target_compile_options(lastline_options INTERFACE -Werror)
endif()
if(LASTLINE_FUZZ)
  # Every room is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  target_compile_options(lastline_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(lastline_options INTERFACE -fsanitize=address,undefined)
endif()
if(LASTLINE_SANITIZE)
  target_compile_options(lastline_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lastline_options INTERFACE -fsanitize=address,undefined)
endif()

# lastline_room(<target> <dir> [DEPS ...]) : a static library of the .cpp files in <dir>.
function(lastline_room target dir)
  cmake_parse_arguments(R "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    message(STATUS "room ${dir} has no sources yet; ${target} skipped")
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC lastline_options ${R_DEPS})
  _lastline_pch_later(${target} room)
endfunction()

# lastline_tests(<room> [DEPS ...]) : tests/<room>/*.cpp as test_<room>, registered with CTest.
function(lastline_tests room)
  cmake_parse_arguments(R "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name ${room})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${room}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${R_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  _lastline_pch_later(test_${name} tests)
  add_test(NAME ${name} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LASTLINE_BUILD_DIR=${CMAKE_BINARY_DIR};LASTLINE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# Precompiled headers: the standard headers nearly every room includes, plus GoogleTest for the
# tests. One header is built per kind and loaded by every target of that kind; it is only valid
# with the same compile flags, so a target that gets extra ones from a package (pkg-config's
# -D/-pthread change what the system headers declare) builds its own copy instead.
set(LASTLINE_PCH_ROOM <algorithm> <chrono> <cmath> <cstdint> <filesystem> <functional> <map> <memory>
  <optional> <random> <sstream> <string> <string_view> <unordered_map> <utility> <vector>)
set(LASTLINE_PCH_TESTS ${LASTLINE_PCH_ROOM} <fstream> <gtest/gtest.h>)

if(LASTLINE_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  # ccache caches compilations that load a precompiled header only with these sloppiness settings.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Deferred to the end of the target's directory, once all its dependencies are linked.
function(_lastline_pch_later target kind)
  if(LASTLINE_PCH)
    # A deferred call expands its arguments when it runs, so they are written in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _lastline_pch [[${target}]] [[${kind}]])")
  endif()
endfunction()

# Sets <out> when linking <lib> brings compile flags from a package.
function(_lastline_pch_brings_flags lib out)
  set(${out} OFF PARENT_SCOPE)
  if(NOT TARGET ${lib})
    return()
  endif()
  get_target_property(mark ${lib} LASTLINE_PCH_FLAGS)
  if(mark)
    set(${out} ON PARENT_SCOPE)
  elseif(lib MATCHES "^(PkgConfig|Threads)::")
    get_target_property(opts ${lib} INTERFACE_COMPILE_OPTIONS)
    get_target_property(defs ${lib} INTERFACE_COMPILE_DEFINITIONS)
    if(opts OR defs)
      set(${out} ON PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(_lastline_pch_host kind)
  string(TOUPPER ${kind} KIND)
  if(TARGET lastline_pch_${kind})
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/${kind}.cpp CONTENT "")
  add_library(lastline_pch_${kind} OBJECT ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  target_link_libraries(lastline_pch_${kind} PRIVATE lastline_options)
  if(kind STREQUAL tests)
    target_link_libraries(lastline_pch_${kind} PRIVATE GTest::gtest GTest::gmock)
  endif()
  target_precompile_headers(lastline_pch_${kind} PRIVATE ${LASTLINE_PCH_${KIND}})
endfunction()

function(_lastline_pch target kind)
  string(TOUPPER ${kind} KIND)
  set(own OFF)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(lib IN LISTS libs)
    _lastline_pch_brings_flags(${lib} flags)
    if(flags)
      set(own ON)
    endif()
  endforeach()
  # What reaches the target's users: its public dependencies (private ones are link-only).
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS iface)
    _lastline_pch_brings_flags(${lib} flags)
    if(flags)
      set_target_properties(${target} PROPERTIES LASTLINE_PCH_FLAGS ON)
    endif()
  endforeach()
  if(CMAKE_CXX_COMPILER_ID STREQUAL GNU AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # With the header precompiled, GCC 12 reports bounds it cannot prove inside libstdc++'s
    # string code (the -Wrestrict family above): on tests that build long strings, and on the
    # rooms at -O3.
    set(bounds -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    if(kind STREQUAL tests)
      target_compile_options(${target} PRIVATE ${bounds})
    else()
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${bounds}>)
    endif()
  endif()
  if(own)
    target_precompile_headers(${target} PRIVATE ${LASTLINE_PCH_${KIND}})
  else()
    _lastline_pch_host(${kind})
    target_precompile_headers(${target} REUSE_FROM lastline_pch_${kind})
  endif()
endfunction()
