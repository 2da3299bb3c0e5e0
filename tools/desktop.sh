#!/usr/bin/env bash
# A virtual desktop for working the workstation by hand without a screen: the real window on the
# simulated device at real speed, driven by mouse and keys, looked at through screenshots.
#   tools/desktop.sh start [WORKDIR]   Xvfb on :77 (1440x900) and oruk --simulate in WORKDIR
#   tools/desktop.sh shot FILE.png     the whole screen
#   tools/desktop.sh click X Y | type TEXT | key KEYS...   (xdotool; Chinese text is typed too)
#   tools/desktop.sh windows | stop
set -euo pipefail
cd "$(dirname "$0")/.."
export DISPLAY=:77
case "${1:-}" in
start)
  workdir="${2:-$(mktemp -d)}"
  mkdir -p "$workdir"
  bash tools/build.sh --target oruk oruk_data >/dev/null
  Xvfb "$DISPLAY" -screen 0 1440x900x24 >/dev/null 2>&1 &
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  "${BUILD_DIR:-build}/bin/oruk" --simulate --workdir "$workdir" >"$workdir/oruk.log" 2>&1 &
  echo "oruk on $DISPLAY, working directory $workdir"
  ;;
shot) import -window root "$2" ;; # xwd shows dialogs black on Xvfb; import reads the screen as drawn
click) xdotool mousemove "$2" "$3" click 1 ;;
type) xdotool type --delay 80 "$2" ;;
key) shift && xdotool key "$@" ;;
windows) xdotool search --name . getwindowname %@ ;;
stop)
  pkill -f "bin/oruk --simulate --workdir" || true
  pkill -f "Xvfb $DISPLAY" || true
  ;;
*)
  sed -n '2,7p' "$0"
  exit 2
  ;;
esac
