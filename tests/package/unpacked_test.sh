#!/usr/bin/env bash
# The package unpacked into a temporary root works from there against a fresh working
# directory: a simulated measurement, a subject, the saved measurement and its report, with the
# working directory provisioned from the unpacked share/oruk; and the workstation window starts
# from the menu entry's command line.
#   unpacked_test.sh PACKAGE.deb
set -euo pipefail
deb=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
data=$root/usr/share/oruk

# A user who never ran the program: nothing but a home of its own.
unset ORUK_DATA_DIR
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
workdir=$XDG_DATA_HOME/Sorvan/ORUK

measured=$("$bin/oruk-cli" measure --simulate --fast --json)
count=$(jq '[.Values[] | select(. > 0 and . <= 200)] | length' <<<"$measured")
[ "$count" -eq 24 ] || fail "measure gave $count of 24 values in 0..200 µA: $measured"
values=$(jq -r '.Values | map(tostring) | join(",")' <<<"$measured")
std=$(jq -r '.Std | map(tostring) | join(",")' <<<"$measured")

"$bin/oruk-cli" init >/dev/null || fail "init did not set up the working directory"
"$bin/oruk-cli" subject add --no PKG-001 --name "安裝測試" --sex female --birth 1975-03-04 >/dev/null
mkey=$("$bin/oruk-cli" save --subject PKG-001 --values "$values" --std "$std" | tail -n 1)
[[ "$mkey" =~ ^[0-9]+$ ]] || fail "save printed no measurement key: $mkey"

pdf=$tmp/report.pdf
"$bin/oruk-cli" report --mkey "$mkey" --pdf "$pdf" >/dev/null
head -c 5 "$pdf" | grep -q '%PDF-' || fail "the report is not a PDF"
text=$(pdftotext "$pdf" - 2>/dev/null || true)
grep -q "PKG-001" <<<"$text" || fail "the report does not name the subject PKG-001"
grep -q "安裝測試" <<<"$text" || fail "the report does not show the subject's name"

# The working directory init set up was provisioned from the unpacked data, file for file.
for f in MeSpa_60.mdb orukTW.mdb orukMTW.mdb; do
  cmp -s "$data/$f" "$workdir/$f" || fail "$f in the working directory is not the packaged one"
done
[ -f "$workdir/oruk6.mdb" ] || fail "no main database oruk6.mdb in the working directory"
(cd "$data" && find Data -type f) | while read -r f; do
  cmp -s "$data/$f" "$workdir/$f" || echo "FAIL: $f not provisioned"
done | tee "$tmp/pictures"
[ -s "$tmp/pictures" ] && failures=$((failures + 1))

# The menu entry's simulated-device action, run as the desktop runs it (its program found on
# PATH) by another new user: the window must still be up after a few seconds, its first start
# having provisioned that user's working directory.
export HOME=$tmp/home2 XDG_DATA_HOME=$tmp/home2/.local/share
mkdir -p "$HOME"
workdir=$XDG_DATA_HOME/Sorvan/ORUK
desktop=$root/usr/share/applications/example.sorvan.oruk.desktop
exec_line=$(awk '/^\[Desktop Action simulate\]/{a=1} a && /^Exec=/{sub(/^Exec=/,""); print; exit}' "$desktop")
[ "$exec_line" = "oruk --simulate" ] || fail "the simulate action runs '$exec_line'"
read -r -a command <<<"$exec_line"
set +e
PATH=$bin:$PATH timeout 6 "${command[@]}" >"$tmp/gui.out" 2>&1
status=$?
set -e
[ "$status" -eq 124 ] || fail "'$exec_line' ended with $status before 6 s: $(cat "$tmp/gui.out")"
for f in MeDefTw6c.ini MeSpa_60.mdb orukTW.mdb orukMTW.mdb Data/mebkmg.msi; do
  [ -f "$workdir/$f" ] || fail "the window's first start left no $f in the working directory"
done

[ "$failures" -eq 0 ] && echo "unpacked package: ok"
exit $((failures > 0))
