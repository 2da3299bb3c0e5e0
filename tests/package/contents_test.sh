#!/usr/bin/env bash
# The package holds the programs, their data and the desktop integration where a Debian
# system looks for them, and depends on what the programs load.
#   contents_test.sh PACKAGE.deb
set -euo pipefail
deb=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expect_file() { grep -qx -- "$1" <<<"$files" || fail "missing $1"; }

for f in /usr/bin/oruk /usr/bin/oruk-cli \
  /usr/share/oruk/MeSpa_60.mdb /usr/share/oruk/orukTW.mdb /usr/share/oruk/orukMTW.mdb \
  /usr/share/oruk/Data/mebkmg.msi \
  /usr/share/applications/example.sorvan.oruk.desktop \
  /usr/share/metainfo/example.sorvan.oruk.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/example.sorvan.oruk.svg \
  /usr/lib/udev/rules.d/70-oruk-kv50.rules \
  /usr/share/man/man1/oruk.1.gz /usr/share/man/man1/oruk-cli.1.gz \
  /usr/share/doc/oruk/copyright /usr/share/doc/oruk/changelog.gz; do
  expect_file "$f"
done
for size in 16 22 24 32 48 64 128 256 512; do
  expect_file "/usr/share/icons/hicolor/${size}x${size}/apps/example.sorvan.oruk.png"
done
pictures=$(grep -cE '^/usr/share/oruk/Data/[PGC][LR][hf][1-6]\.bmp$' <<<"$files" || true)
[ "$pictures" -eq 72 ] || fail "expected the 72 point pictures, found $pictures"
# Nothing of the build tree: no test programs, no benchmarks, nothing outside /usr.
if grep -E '_tests$|_bench$|screenshots' <<<"$files"; then fail "test or tool programs packaged"; fi
if grep -vE '^/usr(/|$)|^/$' <<<"$files"; then fail "files outside /usr"; fi

[ "$(dpkg-deb -f "$deb" Package)" = oruk ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 6.5.0 ] || fail "version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6svg6 libhidapi-hidraw0 libudev1 libc6 \
  libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n fonts-noto-cjk fonts-dejavu-core xdg-utils; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Suggests)" = postgresql ] || fail "Suggests is $(dpkg-deb -f "$deb" Suggests)"

# The programs are stripped and carry no run path into the build tree.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for p in oruk oruk-cli; do
  if readelf -S "$root/usr/bin/$p" | grep -q '\.debug_info'; then fail "$p is not stripped"; fi
  if readelf -d "$root/usr/bin/$p" | grep -qE 'RPATH|RUNPATH'; then fail "$p has a run path"; fi
done
# The access rule is the one the README describes.
cmp -s "$root/usr/lib/udev/rules.d/70-oruk-kv50.rules" "$(dirname "$0")/../../resources/udev/70-oruk-kv50.rules" ||
  fail "the packaged udev rule differs from resources/udev/70-oruk-kv50.rules"

[ "$failures" -eq 0 ] && echo "package contents: ok"
exit $((failures > 0))
