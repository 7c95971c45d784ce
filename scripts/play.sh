#!/usr/bin/env bash
# Sets up, builds and plays: a window where there is a display, the headless autoplayer where
# there is none.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" "$here/build"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$here/build/app/lastline" "$@"
else
  exec "$here/build/app/lastline" --headless --autoplay "$@"
fi
