#!/usr/bin/env bash
# Installs what lastline-report and its tests need (scripts/packages-report.txt), once and
# idempotent. The packages' own service is not used: the report runs a private server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-packages.sh" "$here/scripts/packages-report.txt"
