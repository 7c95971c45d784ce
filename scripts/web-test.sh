#!/usr/bin/env bash
# The browser edition's tests in headless chromium: the desktop build plays the screen script
# under Xvfb for the reference shots, then tests/web/run.js plays the same script in the page
# and the other browser tests (strokes, store, hidden tab, network cut).
#   scripts/web-test.sh [--only REGEX] [--verbose]
# Environment: LASTLINE_WEB_PAGE (default build-web/page), LASTLINE_NATIVE_BUILD (default build),
# LASTLINE_WEB_OUT (default build-web/test). Installs chromium and nodejs from Debian if missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
page="${LASTLINE_WEB_PAGE:-$here/build-web/page}"
native_build="${LASTLINE_NATIVE_BUILD:-$here/build}"
out="${LASTLINE_WEB_OUT:-$here/build-web/test}"

missing=()
command -v chromium > /dev/null || missing+=(chromium)
command -v node > /dev/null || missing+=(nodejs)
command -v xvfb-run > /dev/null || missing+=(xvfb xauth)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The desktop executable (its shots are the reference); without it the shots are not compared.
exe=""
if [[ -x "$native_build/app/lastline" ]]; then exe="$native_build/app/lastline"; fi

rm -rf "$out"
mkdir -p "$out/native" "$out/home"
native_args=()
if [[ -n "$exe" ]]; then
  echo "+ desktop shots of tests/sdl/screens.script"
  # Its own HOME and XDG folders, a dummy sound device, the software renderer and no advert
  # fills: the same conditions as the desktop screenshot test.
  if (cd "$out" && HOME="$out/home" XDG_DATA_HOME="$out/home/data" XDG_CONFIG_HOME="$out/home/config" \
      XDG_CACHE_HOME="$out/home/cache" XDG_RUNTIME_DIR="$out/home" \
      LASTLINE_SOFTWARE_RENDERER=1 SDL_AUDIODRIVER=dummy \
      timeout 300 xvfb-run -a -s '-screen 0 800x1400x24' \
      "$exe" --resources "$native_build/resources" --settings "$native_build/settings" \
      --ads "$native_build/settings/ads-failing.json" --data "$out/home/game" \
      --script "$here/tests/sdl/screens.script" --screenshots "$out/native" > "$out/native.log" 2>&1); then
    native_args=(--native "$out/native")
  else
    echo "the desktop run failed (see $out/native.log): the shot comparisons will fail"
  fi
else
  echo "no desktop build in $native_build: the shot comparisons will fail"
fi

echo "+ browser tests"
exec node "$here/tests/web/run.js" --page "$page" --out "$out" "${native_args[@]}" "$@"
