#!/usr/bin/env bash
# Installs what is missing, builds, and starts Flickwright.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build >/dev/null
exec build/src/app/flickwright "$@"
