#!/usr/bin/env bash
# Runs inside the test machine of tools/vm-hid-test.sh, on the host's root (read-only) with the
# build directory in $vmbuild. Makes the emulated Kv-50 a USB device of this kernel, runs the build's
# oruk-cli against it through the real transport and writes one line per check to
# /tmp/results/summary ("ok NAME (N s)" or "FAIL NAME: why"), then "all checks done".
set -euo pipefail
build=${vmbuild:?}
oruk_cli=$build/bin/oruk-cli
emulator=$build/tools/oruk-hid-emulator
link_watch=$build/tools/oruk-link-watch
results=/tmp/results
summary=$results/summary
gadget_udc=/sys/kernel/config/usb_gadget/kv50/UDC
offline_message="O.R.U.K.已經離線！請重新連接裝置"
emulator_pid_file=/tmp/emulator.pid

# oruk-cli, bounded (40 s, or $bound): a command that hangs fails its check, not the machine's time.
cli() { timeout "${bound:-40}" "$oruk_cli" "$@"; }

# Ends the check (each runs in a subshell) with the reason for its summary line.
fail() {
  echo "$*" >"$results/why"
  exit 1
}

# Runs check NAME (function check_NAME) in a subshell with its output in NAME.log.
run_check() {
  local name=$1 start=$SECONDS
  rm -f "$results/why"
  if (
    PS4='+ $EPOCHREALTIME '
    set -x
    "check_$name"
  ) >"$results/$name.log" 2>&1; then
    echo "ok $name ($((SECONDS - start)) s)" >>"$summary"
  else
    echo "FAIL $name: $(cat "$results/why" 2>/dev/null || echo "see $name.log")" >>"$summary"
  fi
}

# Within $1 seconds, until the command after it succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ]
    sleep 0.2
  done
}

# The kernel made the device's hidraw node and udev has handled its events.
device_listed() { [ -n "$(ls /sys/class/hidraw)" ] && udevadm settle --timeout=5; }

# The emulator with the given options, its log in $results/$1-emulator.log; waits for the host's
# hidraw node of it.
start_emulator() {
  local name=$1
  shift
  stop_emulator
  "$emulator" --log "$results/$name-emulator.log" "$@" 2>>"$results/emulator.err" &
  echo $! >"$emulator_pid_file"
  wait_until 20 device_listed || fail "the emulated device did not appear as a hidraw node"
}

stop_emulator() {
  if [ -f "$emulator_pid_file" ]; then
    local pid
    pid=$(cat "$emulator_pid_file")
    rm -f "$emulator_pid_file"
    kill "$pid" 2>/dev/null || true
    wait_until 10 bash -c "! kill -0 $pid 2>/dev/null" || echo "the emulator $pid did not stop" >&2
  fi
  # shellcheck disable=SC2016 # expanded by the inner shell, at every try
  if ! wait_until 10 bash -c '[ -z "$(ls /sys/class/hidraw)" ]'; then
    echo "the emulated device was still listed after the emulator stopped" >&2
  fi
}

# Commands of a trace file ("ms command" lines) on one line, without the probe samples and without
# the writes the link repeated because the reply was not in within 100 ms (a busy emulated machine
# has a few): the same command again, at least 100 ms later, with no other in between.
trace_commands() {
  awk '$2 == last && $1 - at >= 100 { ++repeated; at = $1; next }
       { last = $2; at = $1 }
       $2 != "D0000" { printf "%s%s", sep, $2; sep = " " }
       END { print ""; printf "%d writes repeated\n", repeated > "/dev/stderr" }' "$1"
}

check_list() {
  start_emulator list
  local out
  out=$(cli device list) || fail "device list failed"
  echo "$out"
  grep -Eqx '/dev/hidraw[0-9]+  serial ORUK6-20040312-A01  hardware ORUK6-20040312-A01  output report 9 bytes' \
    <<<"$out" || fail "device list: $out"
}

check_status() {
  cli device check --trace "$results/status.trace" --workdir /tmp/work-status >"$results/status.out" ||
    fail "device check failed: $(tail -n 1 "$results/status.out")"
  cat "$results/status.out"
  for line in "Device Mdl: Kv-50" "Serial Num: 0A1B2C3D4E5F" "Hardware Ver: ORUK6-20040312-A01" "Done."; do
    grep -qxF "$line" "$results/status.out" || fail "device check printed no line \"$line\""
  done
  local sent
  sent=$(trace_commands "$results/status.trace")
  [ "$sent" = "C007F F00FF A00FF A0000 B00FF A00FF X0000" ] || fail "status check sent: $sent"
}

check_measure() {
  bound=150 cli measure --json --sound 1 --trace "$results/measure.trace" --workdir /tmp/work-measure \
    >"$results/measure.json" || fail "measure failed"
  local expected measured
  expected=$("$emulator" --print-subject)
  measured=$(jq -r '.Values | map(tostring) | join(" ")' "$results/measure.json")
  echo "subject:  $expected"
  echo "measured: $measured"
  awk -v e="$expected" -v m="$measured" 'BEGIN {
      n = split(e, want, " "); if (split(m, got, " ") != 24 || n != 24) exit 1
      for (p = 1; p <= 24; ++p) { d = got[p] - want[p]; if (d < -1.5 || d > 1.5) exit 1 }
    }' || fail "values outside 1.5 uA of the subject's: $measured"
  # In order: the run's start; per point waiting, contact, five countdown sounds, the stored sound
  # (sound 6 on the last point) and a quality signal; the run's end. A machine this busy may stall
  # long enough for a sample to go unanswered: the point is then measured again from the waiting,
  # as a lost contact is.
  local sent point quality
  sent=$(trace_commands "$results/measure.trace")
  quality="(F00FF C0000|F00FF C00FF|F0000 C00FF)"
  point="(F007F C0000 C007F F0000( SB660){0,4} )*F007F C0000 C007F F0000 SB660 SB660 SB660 SB660 SB660"
  [[ $sent =~ ^X0000\ L0000\ I0000\ K0001(\ $point\ S6862\ $quality){23}\ $point\ S6864\ S4F62\ $quality\ X0000$ ]] ||
    fail "measure sent, samples left out: $sent"
  echo "points measured again: $(grep -o 'F0000 \(SB660 \)*F007F' <<<"$sent" | wc -l)"
}

# A command the device never answers: three writes 100 ms apart, then the documented fallback (the
# serial number lacks the register's two digits).
check_no_reply() {
  start_emulator no_reply --silent R0300
  cli device check --workdir /tmp/work-no-reply >"$results/no_reply.out" || fail "device check failed"
  cat "$results/no_reply.out"
  grep -qxF "Serial Num: 0A1B2C4E5F" "$results/no_reply.out" || fail "serial without register 03: $(grep Serial "$results/no_reply.out")"
  local times
  times=$(awk '$2 == "R0300" { printf "%s ", $1 }' "$results/no_reply-emulator.log")
  echo "R0300 received at $times ms"
  awk -v t="$times" 'BEGIN {
      if (split(t, at, " ") != 3) exit 1
      for (i = 2; i <= 3; ++i) { gap = at[i] - at[i - 1]; if (gap < 95 || gap > 600) exit 1 }
    }' || fail "R0300 should arrive three times about 100 ms apart; it came at: $times ms"
}

# A device that keeps its calibration: the gains trimmed by one calibration are what the next one
# finds in the device.
check_stored_calibration() {
  start_emulator stored_calibration --stores-calibration
  cli device check --workdir /tmp/work-cal >"$results/stored_check.out" || fail "device check failed"
  grep -qxF "Hardware Ver: ORUK6-20051706-A02" "$results/stored_check.out" || fail "hardware version: $(cat "$results/stored_check.out")"
  cli calibrate --json --workdir /tmp/work-cal >"$results/calibrate1.json" || fail "first calibration failed"
  cli calibrate --json --workdir /tmp/work-cal >"$results/calibrate2.json" || fail "second calibration failed"
  cat "$results/calibrate1.json" "$results/calibrate2.json"
  jq -e '.StoresCalibration and .Passed and .SdvL == 3900 and .SdvH == 4000' "$results/calibrate1.json" >/dev/null ||
    fail "first calibration: $(jq -c . "$results/calibrate1.json")"
  jq -e '.GainsAfter != .GainsBefore' "$results/calibrate1.json" >/dev/null || fail "the calibration trimmed no gain"
  [ "$(jq -c .GainsAfter "$results/calibrate1.json")" = "$(jq -c .GainsBefore "$results/calibrate2.json")" ] ||
    fail "the device did not keep the gains: after $(jq -c .GainsAfter "$results/calibrate1.json"), then before $(jq -c .GainsBefore "$results/calibrate2.json")"
}

# The gadget unbound in the middle of a run: the run ends with the off-line message, prints no
# values and writes nothing; a link left running sees the device leave and come back.
check_unplug() {
  start_emulator unplug
  "$link_watch" 60 >"$results/watch.out" 2>&1 &
  local watch=$! run code=0
  wait_until 20 grep -q '^link online' "$results/watch.out" || fail "the watching link did not find the device"
  mkdir -p /tmp/work-unplug
  "$oruk_cli" measure --workdir /tmp/work-unplug >"$results/unplug.out" 2>"$results/unplug.err" &
  run=$!
  wait_until 30 bash -c "[ \$(grep -c '# lift' '$results/unplug-emulator.log') -ge 2 ]" ||
    fail "the run stored no two points"
  echo "" >"$gadget_udc"
  wait_until 10 bash -c "! kill -0 $run 2>/dev/null" || {
    kill "$run"
    fail "the run did not end within 10 s of the unplugging"
  }
  wait "$run" || code=$?
  cat "$results/unplug.err"
  [ $code -eq 1 ] || fail "measure exit code $code after the unplugging"
  grep -qF "$offline_message" "$results/unplug.err" || fail "no off-line message: $(cat "$results/unplug.err")"
  [ ! -s "$results/unplug.out" ] || fail "values were printed: $(head -n 3 "$results/unplug.out")"
  [ -z "$(ls -A /tmp/work-unplug)" ] || fail "files were written: $(ls -A /tmp/work-unplug)"
  echo dummy_udc.0 >"$gadget_udc"
  wait "$watch" || fail "the watching link did not see the device leave and come back: $(cat "$results/watch.out")"
  cat "$results/watch.out"
  # Removal, then arrival with the attach balloon and the serial number read again.
  tr '\n' '|' <"$results/watch.out" |
    grep -q 'tray 16 ORUK 已中斷連線！|link offline .*|tray 15 ORUK 已連線|link online 0A1B2C3D4E5F|$' ||
    fail "the watching link saw: $(tr '\n' '|' <"$results/watch.out")"
}

{
  modprobe -a dummy_hcd libcomposite usb_f_hid usbhid hid-generic
  mount -t configfs configfs /sys/kernel/config
  /lib/systemd/systemd-udevd --daemon
  time cli device list # the first start reads the libraries over the share
} >"$results/setup.log" 2>&1
: >"$summary"
IFS=, read -ra checks <<<"${vmchecks:-list,status,measure,no_reply,stored_calibration,unplug}"
for check in "${checks[@]}"; do
  run_check "$check"
done
stop_emulator
echo "all checks done" >>"$summary"
