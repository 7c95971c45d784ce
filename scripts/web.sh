#!/usr/bin/env bash
# The browser edition of Last Line, from a clean Debian 12 to a page ready for any static host.
#   scripts/web.sh                 builds the page into build-web/page/
#   scripts/web.sh serve [PORT]    builds if needed, then serves the page on 127.0.0.1:PORT (8080)
#   scripts/web.sh libs            builds only the wasm libraries and prints their folder
#
# Steps: installs emscripten and chromium from Debian (through sudo when not root); fetches
# Debian's source packages of the C libraries through an apt list of our own (deb-src lines
# for the mirrors this machine already uses, kept in the cache folder, the system's apt
# untouched); builds them for wasm once into a folder keyed by their Debian versions; draws
# the levels and the interface natively (the level tool needs cairo); links the page.
#
# Environment:
#   LASTLINE_WEB_CACHE   where the libraries are kept between builds
#                        (default ${XDG_CACHE_HOME:-~/.cache}/lastline-web)
#   LASTLINE_WEB_BUILD   the build folder (default build-web in the checkout); the page is
#                        its page/ folder
#   CMAKE_BUILD_PARALLEL_LEVEL  parallel jobs (default: every core)
#   LASTLINE_WEB_PROFILING=1    keeps function names in the wasm for the DevTools profiler
#                        (bench/web/profile.js); best in a build folder of its own
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmd="${1:-build}"
build="${LASTLINE_WEB_BUILD:-$here/build-web}"
cache="${LASTLINE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lastline-web}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# em++ loads acorn and friends from Debian's node modules.
export NODE_PATH=/usr/share/nodejs
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

case "$cmd" in
  build | serve | libs) ;;
  *)
    echo "usage: scripts/web.sh [build | serve [PORT] | libs]" >&2
    exit 2
    ;;
esac

"$here/scripts/install-packages.sh" "$here/scripts/packages.txt" "$here/scripts/web-packages.txt"

# --- the wasm libraries, cached by their Debian versions -----------------------------------
source_packages=(libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer freetype libpng1.6 zlib libogg libvorbis sqlite3)
apt_dir="$cache/apt"
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1")
if [[ $(id -u) -eq 0 ]]; then apt_opts+=(-o "APT::Sandbox::User=root"); fi

# deb-src twins of the machine's own Debian lines, in a list only this script reads.
source_lists() {
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local f
  : > "$apt_dir/sources/lastline-src.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt_dir/sources/lastline-src.list"
  done
  : > "$apt_dir/sources/lastline-src.sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] && { sed 's/^Types:.*/Types: deb-src/' "$f"; echo; } >> "$apt_dir/sources/lastline-src.sources"
  done
  # The index is read again once a day (or when a package cannot be found).
  if [[ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 2>/dev/null | head -1)" ]]; then
    apt-get "${apt_opts[@]}" -qq update || echo "web.sh: the source index could not be read in full" >&2
  fi
}

# The .dsc file names apt-get source would fetch (name_version.dsc), one per package.
source_versions() {
  local p line
  for p in "${source_packages[@]}"; do
    line=$(apt-get "${apt_opts[@]}" source --print-uris "$p" 2>/dev/null | grep -o "'[^']*\.dsc'" | head -1 || true)
    [[ -n "$line" ]] || { echo "web.sh: no Debian source package '$p' (is a deb-src line reachable?)" >&2; exit 1; }
    line="${line//\'/}"
    echo "${line##*/}"
  done
}

build_libs() {
  source_lists
  local versions key libs
  versions="$(source_versions)
$(dpkg-query -W -f='${Package}=${Version}\n' emscripten nlohmann-json3-dev libfmt-dev libcli11-dev)
recipe=$(sha256sum "$here/scripts/web-libs.sh" | cut -c1-16)"
  key=$(echo "$versions" | sha256sum | cut -c1-16)
  libs="$cache/libs-$key"
  if [[ ! -f "$libs/done" ]]; then
    mkdir -p "$cache"
    (
      # One build at a time per cache; a second run waits and then finds it done.
      flock 9
      if [[ -f "$libs/done" ]]; then exit 0; fi
      { echo "web.sh: building the wasm libraries ($key) from:"; echo "$versions" | sed 's/^/  /'; } >&2
      local work="$cache/work-$key"
      rm -rf "$work" "$libs"
      mkdir -p "$work/dl" "$work/src"
      (cd "$work/dl" && apt-get "${apt_opts[@]}" -qq source --download-only "${source_packages[@]}" >/dev/null)
      local dsc
      for dsc in "$work"/dl/*.dsc; do
        (cd "$work/src" && dpkg-source --no-check -x "$dsc" > /dev/null)
      done
      JOBS="$jobs" "$here/scripts/web-libs.sh" "$work/src" "$libs" > "$work/build.log" 2>&1 ||
        { tail -30 "$work/build.log" >&2; echo "web.sh: library build failed (log: $work/build.log)" >&2; exit 1; }
      echo "$versions" > "$libs/versions.txt"
      rm -rf "$work" "$libs/obj"
      touch "$libs/done"
    ) 9> "$cache/lock"
  fi
  echo "$libs"
}

libs="$(build_libs | tail -1)"
if [[ "$cmd" == libs ]]; then
  echo "$libs"
  exit 0
fi

# --- levels, interface art and sounds, drawn natively -------------------------------------
native="$build/native"
launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
if [[ ! -f "$native/build.ninja" ]]; then
  cmake -S "$here" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLASTLINE_TESTS=OFF -DLASTLINE_BENCH=OFF \
    "${launcher[@]}" > /dev/null
fi
cmake --build "$native" --target levels art_resources lastline_font promotion_sample

# --- the page ------------------------------------------------------------------------------
wasm="$build/wasm"
profiling=OFF
if [[ "${LASTLINE_WEB_PROFILING:-0}" == 1 ]]; then profiling=ON; fi
if [[ ! -f "$wasm/build.ninja" ]] || ! grep -q "LASTLINE_WEB_LIBS:PATH=$libs$" "$wasm/CMakeCache.txt"; then
  # Other libraries (new Debian versions): CMake keeps the old ones' paths, so start afresh.
  rm -rf "$wasm"
  emcmake cmake -S "$here" -B "$wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLASTLINE_WEB=ON \
    -DLASTLINE_WEB_LIBS="$libs" -DLASTLINE_WEB_RESOURCES="$native/resources" -DLASTLINE_WEB_PAGE="$build/page" \
    -DLASTLINE_TESTS=OFF -DLASTLINE_BENCH=OFF -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH \
    -DLASTLINE_WEB_PROFILING=$profiling \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch" "${launcher[@]}" > /dev/null
elif ! grep -q "^LASTLINE_WEB_PROFILING:BOOL=$profiling$" "$wasm/CMakeCache.txt"; then
  cmake -DLASTLINE_WEB_PROFILING=$profiling "$wasm" > /dev/null
fi
cmake --build "$wasm" --target lastline_page
echo "web.sh: the page is in $build/page"

if [[ "$cmd" == serve ]]; then
  port="${2:-8080}"
  exec python3 "$here/scripts/serve-web.py" "$build/page" "$port"
fi
