#!/usr/bin/env bash
# The rooms' unit tests built as wasm and run under node: the same tests as the desktop's,
# for the rooms that need nothing of the desktop (tests/CMakeLists.txt lists them), less the
# cases tests/web/node-skips.txt names with a reason.
#   scripts/web-unit.sh [ctest args...]
# Environment: LASTLINE_WEB_CACHE (as scripts/web.sh; GoogleTest for wasm is cached there too),
# LASTLINE_WEB_BUILD (default build-web; the tests build in its tests/ folder),
# CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LASTLINE_WEB_BUILD:-$here/build-web}/tests"
cache="${LASTLINE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lastline-web}"
export NODE_PATH=/usr/share/nodejs
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

# The wasm libraries (and the packages: emscripten, googletest's source through libgtest-dev).
libs="$("$here/scripts/web.sh" libs | tail -1)"

# GoogleTest from Debian's own source (/usr/src/googletest), built once per Debian version of
# it and of emscripten, with the same exception handling as the rooms (objects of two kinds
# do not link together).
key="$(dpkg-query -W -f='${Version}' googletest)-emscripten-$(dpkg-query -W -f='${Version}' emscripten)-wasm-eh"
gtest="$cache/googletest-${key//[^A-Za-z0-9.+-]/_}"
if [[ ! -f "$gtest/done" ]]; then
  mkdir -p "$cache"
  (
    flock 9
    if [[ -f "$gtest/done" ]]; then exit 0; fi
    echo "web-unit: building GoogleTest $key for wasm" >&2
    work="$gtest.work"
    rm -rf "$work" "$gtest"
    emcmake cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -Dgtest_disable_pthreads=ON -DCMAKE_CXX_FLAGS=-fwasm-exceptions -DCMAKE_INSTALL_PREFIX="$gtest" > "$cache/googletest.log" 2>&1 &&
      cmake --build "$work" --target install >> "$cache/googletest.log" 2>&1 ||
      { tail -20 "$cache/googletest.log" >&2; exit 1; }
    rm -rf "$work"
    touch "$gtest/done"
  ) 9> "$cache/lock-googletest"
fi

launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
ci_args=()
if [[ "${LASTLINE_CI:-}" == 1 ]]; then ci_args+=(-DLASTLINE_WARNINGS_AS_ERRORS=ON); fi
if [[ ! -f "$build/build.ninja" ]] || ! grep -q "LASTLINE_WEB_LIBS:PATH=$libs$" "$build/CMakeCache.txt" ||
  ! grep -q "^GTest_DIR:[A-Z]*=$gtest/lib/cmake/GTest$" "$build/CMakeCache.txt"; then
  # -O1: the tests' own code is compiled once per change and run once; the page keeps -O3.
  emcmake cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DLASTLINE_WEB=ON \
    -DLASTLINE_WEB_LIBS="$libs" -DLASTLINE_TESTS=ON -DLASTLINE_BENCH=OFF \
    -DGTest_DIR="$gtest/lib/cmake/GTest" -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch" "${launcher[@]}" "${ci_args[@]}" > /dev/null
fi
# Only the test executables (the page is scripts/web.sh's).
mapfile -t targets < <(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: *\(.*\)$/test_\1/p')
cmake --build "$build" --target "${targets[@]}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
