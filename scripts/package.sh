#!/usr/bin/env bash
# Installs what is missing, makes a Release build without the tests in build-package, and makes
# the Debian package of it there (flickwright_VERSION_ARCH.deb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DFW_BUILD_TESTS=OFF >/dev/null
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/flickwright_*.deb
