#!/usr/bin/env bash
# Installs the missing Debian packages (once, idempotent), then configures and builds.
#   scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
shift || true

"$here/scripts/install-packages.sh" "$here/scripts/packages.txt"

# CI sets LASTLINE_CI=1: warnings become errors there, never in a user's build.
ci_args=()
if [[ "${LASTLINE_CI:-}" == 1 ]]; then ci_args+=(-DLASTLINE_WARNINGS_AS_ERRORS=ON); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ci_args[@]}" "$@"
cmake --build "$build"
