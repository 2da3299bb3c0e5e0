#!/usr/bin/env bash
# The distribution's checkers accept the package: desktop-file-validate the menu entry,
# appstreamcli the metainfo, lintian the package (no errors), man the manual pages.
#   validate_test.sh PACKAGE.deb      (the checkers come with tools/install-deps.sh)
set -euo pipefail
deb=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in desktop-file-validate appstreamcli lintian man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash tools/install-deps.sh)"; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
share=$tmp/root/usr/share

desktop-file-validate "$share/applications/example.sorvan.oruk.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --no-color "$share/metainfo/example.sorvan.oruk.metainfo.xml" ||
  fail "appstreamcli validate"
for page in oruk oruk-cli; do
  warnings=$(MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
if ! lintian --fail-on error "$deb" >"$tmp/lintian" 2>&1; then
  cat "$tmp/lintian"
  fail "lintian reports errors"
fi
grep -E '^[EW]: ' "$tmp/lintian" || true

[ "$failures" -eq 0 ] && echo "package validation: ok"
exit $((failures > 0))
