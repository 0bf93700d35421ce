#!/usr/bin/env bash
# `pelbury report` writes the Print command's report as a PDF: the heading,
# the entries and the totals of a project's list, a backup set long enough
# for several pages with the heading on the first only, and clear failures
# that leave no file behind.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
set -eo pipefail

export PELBURY_DRIVES="C=$T" XDG_CONFIG_HOME="$T/config"
mkdir -p "$T/proj" "$T/out"
printf 'program Project1;\r\nuses\r\n  Unit1 in '\''UNIT1.PAS'\'' {Form1};\r\n' >"$T/proj/Project1.dpr"
head -c 1000 /dev/zero >"$T/proj/unit1.pas"
head -c 2500 /dev/zero >"$T/proj/Unit1.dfm"

pages() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
has() { grep -qxF -- "$2" <<<"$1" || fail "no line '$2' in: $1"; }

# A project's list, as New Backup builds it.
"$prog" report 'C:\PROJ\Project1.dpr' --pdf "$T/out/project.pdf"
[ "$(pages "$T/out/project.pdf")" = 1 ] || fail "project report is not one page"
text=$(pdftotext -layout "$T/out/project.pdf" - | sed 's/ *$//')
grep -qE '^Backup Report: .+ BY: Pelbury v1\.1$' <<<"$text" || fail "heading line: $text"
has "$text" 'Set Name: Pelbury'
has "$text" 'Project Name: C:\PROJ\Project1.dpr'
grep -qE '^Modified Date/Time: .+' <<<"$text" || fail "date line"
has "$text" 'File List:'
has "$text" 'C:\PROJ\UNIT1.DFM'
has "$text" 'C:\PROJ\UNIT1.PAS'
grep -qE '^3,500 Bytes in Project +2 Files in Project$' <<<"$text" || fail "totals line: $text"

# A set of 200 entries, given as a host path: several pages, each entry once,
# the heading on the first page only, the totals on the last.
{
    printf 'Nightly\r\nC:\\PROJ\\Project1.dpr\r\n1/2/2025 3:04:05\r\n'
    for i in $(seq -w 1 200); do printf 'C:\\PROJ\\UNIT%s.PAS\r\n' "$i"; done
} >"$T/nightly.dbb"
"$prog" report "$T/nightly.dbb" --pdf "$T/out/set.pdf"
n=$(pages "$T/out/set.pdf")
[ "$n" -ge 3 ] || fail "200 entries on $n pages"
all=$(pdftotext -nopgbrk "$T/out/set.pdf" -)
[ "$(grep -c '^C:\\PROJ\\UNIT[0-9]*\.PAS$' <<<"$all")" = 200 ] || fail "not every entry once"
has "$(pdftotext -l 1 "$T/out/set.pdf" -)" 'Set Name: Nightly'
has "$all" 'Modified Date/Time: 1/2/2025 3:04:05'
for p in $(seq 2 "$n"); do
    ! pdftotext -f "$p" -l "$p" "$T/out/set.pdf" - | grep -q 'Set Name:' || fail "heading on page $p"
done
pdftotext -f "$n" -l "$n" -layout "$T/out/set.pdf" - | grep -qE '^0 Bytes in Project +200 Files in Project' ||
    fail "totals not on the last page"

# Failures: exit 1 naming the file, nothing written; bad usage: exit 2.
set +e
err=$("$prog" report 'C:\PROJ\NONE.DBB' --pdf "$T/out/none.pdf" 2>&1); rc=$?
[ "$rc" = 1 ] && grep -q 'NONE.DBB' <<<"$err" || fail "missing set gave $rc: $err"
err=$("$prog" report 'C:\PROJ\Project1.dpr' --pdf "$T/no/such/dir/r.pdf" 2>&1); rc=$?
[ "$rc" = 1 ] && grep -qF "Cannot create file $T/no/such/dir/r.pdf" <<<"$err" || fail "unwritable PDF gave $rc: $err"
"$prog" report 'C:\PROJ\Project1.dpr' >/dev/null 2>&1; rc=$?
[ "$rc" = 2 ] || fail "report without --pdf gave $rc"
set -e
[ ! -e "$T/out/none.pdf" ] || fail "a PDF was left for a missing set"
[ "$(ls "$T/out")" = "$(printf 'project.pdf\nset.pdf')" ] || fail "stray files: $(ls "$T/out")"
