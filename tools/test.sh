#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test; the
# Debian package is built and checked by the package.* tests (tests/package). The sanitized suite
# and the fuzz targets run with tools/test-sanitized.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash tools/build.sh --target benchmarks
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
