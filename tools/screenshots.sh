#!/usr/bin/env bash
# Opens every window of the workstation on the simulated device (no display needed) and saves a
# PNG of each into DIR (default: build/screenshots).  Usage: tools/screenshots.sh [DIR] [--size WxH]
# tools/screenshots.sh DIR --laptop: the main, measurement, analysis, record and comparison windows
# on a 1366 x 768 laptop (DIR/1366x768) and on a 1920 x 1080 screen at 150 % (DIR/1920x1080@1.5),
# each screen less a task bar (work areas 1366 x 728 and 1280 x 690 logical pixels).
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-${BUILD_DIR:-build}/screenshots}"
shift || true
bash tools/build.sh --target oruk-screenshots oruk_data
TOOL="${BUILD_DIR:-build}/bin/oruk-screenshots"
if [[ "${1:-}" != "--laptop" ]]; then
    QT_QPA_PLATFORM=offscreen "$TOOL" "$OUT" "$@"
    exit
fi
SCREENS=$(mktemp -d)
trap 'rm -rf "$SCREENS"' EXIT
# One offscreen screen of the work area's size in device pixels; name, width, height, scale.
shoot() {
    local name=$1 width=$2 height=$3 scale=$4
    printf '{"screens":[{"name":"%s","x":0,"y":0,"width":%d,"height":%d,"logicalDpi":96}]}\n' \
        "$name" "$width" "$height" >"$SCREENS/$name.json"
    QT_QPA_PLATFORM="offscreen:configfile=$SCREENS/$name.json" QT_SCALE_FACTOR="$scale" \
        "$TOOL" "$OUT/$name" --laptop
}
shoot 1366x768 1366 728 1
shoot 1920x1080@1.5 1920 1035 1.5
