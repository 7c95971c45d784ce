#!/usr/bin/env bash
# Builds the bare SDL reference page (bench/web/sdl) with the same emscripten and the same
# wasm SDL2 as the game's page (scripts/web.sh's library cache), optimised as a Release build.
#   bench/web/build-bare.sh [OUT]     (default build-web/bench/sdl)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="${1:-$here/build-web/bench/sdl}"
libs="$("$here/scripts/web.sh" libs | tail -1)"
export NODE_PATH=/usr/share/nodejs
mkdir -p "$out"
# SDL's web audio needs these two at the final link (see scripts/web.sh's page link).
echo '["$autoResumeAudioContext", "$dynCall"]' > "$out/library-funcs.json"
emcc -O3 -DNDEBUG "$here/bench/web/sdl/bare.c" -I"$libs/include/SDL2" "$libs/lib/libSDL2.a" \
  -sALLOW_MEMORY_GROWTH=1 -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@"$out/library-funcs.json" \
  -o "$out/bare.js"
cp "$here/bench/web/sdl/index.html" "$out/index.html"
echo "bare SDL page: $out"
