#!/usr/bin/env bash
# `make install` the usual Linux way: under PREFIX, staged under DESTDIR, the
# program, its launcher entry (project links and Project XML), the Project XML
# file type and the icon at every size; nothing is written outside DESTDIR.
#
# usage: install_test.sh <build folder>
set -euo pipefail
build=$1
stage=$(mktemp -d /tmp/vendrix-install-test.XXXXXX)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build" --prefix /opt/vendrix >/dev/null

fail() { echo "not ok - $1"; exit 1; }
root=$stage/opt/vendrix
[ -x "$root/bin/vendrix-schedule" ] || fail "the program is not in PREFIX/bin"
entry=$root/share/applications/com.vendrix.schedule.desktop
[ -f "$entry" ] || fail "no launcher entry"
grep -qx 'Exec=vendrix-schedule %U' "$entry" || fail "the entry does not take links and files (%U)"
grep -q '^MimeType=.*x-scheme-handler/vendrix-schedule;' "$entry" || fail "the entry does not claim project links"
grep -q '^MimeType=.*application/x-project-xml;' "$entry" || fail "the entry does not claim Project XML"
grep -qx 'Icon=vendrix-schedule' "$entry" || fail "the entry names another icon"
types=$root/share/mime/packages/com.vendrix.schedule.xml
xmllint --noout "$types" || fail "the file type is not well-formed XML"
grep -q 'type="application/x-project-xml"' "$types" || fail "the Project XML type is not defined"
for size in 16 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/vendrix-schedule.png
  [ -f "$icon" ] || fail "no ${size}px icon"
  head -c 24 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q "^89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")" ||
    fail "the ${size}px icon is not a ${size}x${size} PNG"
done
extra=$(cd "$stage" && find . -type f | grep -v '^\./opt/vendrix/' || true)
[ -z "$extra" ] || fail "files outside PREFIX: $extra"
echo "ok - make install lays out the program, its entry, its file type and its icon"
