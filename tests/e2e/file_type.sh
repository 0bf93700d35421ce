#!/usr/bin/env bash
# Backup sets are a MIME type of their own that opens Pelbury: the
# shared-mime-info XML is well-formed and builds a database that maps *.dbb
# to the type, and the desktop entry is valid, names the type and takes the
# file it is opened with.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
set -eo pipefail
xml="$PELBURY_SOURCE_DIR/resources/pelbury-mime.xml"
desktop="$PELBURY_SOURCE_DIR/resources/pelbury.desktop"
db="$T/mime"

xmllint --noout "$xml" || fail "the MIME XML is not well-formed"
type=$(xmllint --xpath 'string(//*[local-name()="mime-type"]/@type)' "$xml")
[ "$type" = application/x-pelbury-set ] || fail "the XML declares '$type'"
mkdir -p "$db/packages"
cp "$xml" "$db/packages/pelbury.xml"
# A data directory of its own, so it is one the database is searched in.
err=$(XDG_DATA_HOME="$T" update-mime-database "$db" 2>&1 >/dev/null)
[ -z "$err" ] || fail "update-mime-database: $err"
# No case-sensitive flag: SET.DBB is a set too.
grep -qx "50:$type:\*.dbb" "$db/globs2" || fail "globs2: $(cat "$db/globs2")"
grep -qx "$type text/plain" "$db/subclasses" || fail "a set is not a text file to the database"

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
! grep -E '(error|warning):' <<<"$out" || fail "desktop-file-validate: $out"
grep -qx "MimeType=.*$type;.*" "$desktop" || fail "the desktop entry does not name $type"
grep -qx 'Exec=pelbury %f' "$desktop" || fail "the desktop entry's Exec takes no file"
