#!/usr/bin/env bash
# Builds what the Debian package holds (not the tests) and the package itself:
# build/oruk_<version>_amd64.deb, whose path it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
bash tools/build.sh --target oruk_package_contents >/dev/null
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls -t "$(pwd)/$BUILD_DIR"/oruk_*_amd64.deb | head -n 1
