#!/bin/bash
# The archiver beside pelbury: PKZ.BAT running PKZIP.EXE on a staged directory,
# the compression options, moving, replacing, and failures that must leave
# nothing half-written behind.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"

# A program directory whose path has blanks, as an installed copy might.
P="$T/My Programs"
mkdir -p "$P"
cp "$BUILT/PKZ.BAT" "$BUILT/PKZIP.EXE" "$P/"

stage() {   # fresh staging dir with mixed-case names, a subdirectory and a copy of the originals
    rm -rf "$P/temp" "$T/orig"
    mkdir -p "$P/temp/Sub" "$T/orig"
    printf 'program Demo;\n' > "$P/temp/Demo.DPR"
    seq 1 20000 > "$P/temp/UNIT1.PAS"
    printf 'object Form1\nend\n' > "$P/temp/unit1.dfm"
    printf 'no extension' > "$P/temp/README"
    head -c 100000 /dev/urandom > "$P/temp/Res.RES"
    printf 'inside\n' > "$P/temp/Sub/skip.pas"
    cp "$P/temp/"* "$T/orig/" 2>/dev/null
}
names() { unzip -Z1 "$1" | tr '\n' ' '; }
method() { unzip -v "$1" | awk -v n="$2" '$NF == n { print $2 }'; }   # method ARCHIVE ENTRY

# --- pack and move through the batch file ---------------------------------------
stage
mkdir -p "$T/Save Dir"
"$P/PKZ.BAT" -m -ex "$T/Save Dir/DEMO.ZIP" "$P/temp/*.*" 2> "$T/err"
check "PKZ.BAT -m -ex exits 0" test $? -eq 0
check "unzip -t passes" unzip -tq "$T/Save Dir/DEMO.ZIP"
check "entries are the bare names in name order, subdirectory skipped" \
    test "$(names "$T/Save Dir/DEMO.ZIP")" = "Demo.DPR README Res.RES unit1.dfm UNIT1.PAS "
check "python zipfile reads it" python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' "$T/Save Dir/DEMO.ZIP"
mkdir "$T/out"
unzip -q "$T/Save Dir/DEMO.ZIP" -d "$T/out"
check "contents round-trip" diff -r "$T/orig" "$T/out"
check "-m deleted the packed files" test -z "$(find "$P/temp" -maxdepth 1 -type f)"
check "-m left the subdirectory" test -f "$P/temp/Sub/skip.pas"
check "no temporary file left" test "$(ls -A "$T/Save Dir")" = "DEMO.ZIP"
# A caller that reads the archive back itself removes the packed files once it
# has: -m then leaves them, so nothing packed goes before the archive is known good.
stage
# Packing reads the files without touching their access times (a write to
# each file's inode otherwise).
find "$P/temp" -maxdepth 1 -type f -exec touch -a -d '2001-01-01 00:00' {} +
PKZIP_CALLER_CHECKS=1 "$P/PKZ.BAT" -m -ex "$T/Save Dir/CALLER.ZIP" "$P/temp/*.*" 2> "$T/err"
check "packing left every file's access time as it was" \
    test -z "$(find "$P/temp" -maxdepth 1 -type f -newerat '2001-01-02')"
check "caller checks: exits 0 with the archive" test $? -eq 0 -a -f "$T/Save Dir/CALLER.ZIP"
check "caller checks: -m leaves every packed file to the caller" \
    test "$(cd "$P/temp" && find . -maxdepth 1 -type f | wc -l)" -eq "$(ls -p "$T/orig" | grep -vc /)"

# --- wildcards as the DOS layer reads them -------------------------------------------
stage
"$P/PKZIP.EXE" -e0 "$T/DOT.ZIP" "$P/temp/*."
check "'*.' packs the names without an extension" test "$(names "$T/DOT.ZIP")" = "README "
"$P/PKZIP.EXE" -e0 "$T/QMARK.ZIP" "$P/temp/unit?.*"
check "'?' is one character, letters without case" test "$(names "$T/QMARK.ZIP")" = "unit1.dfm UNIT1.PAS "
rm -f "$T/DOT.ZIP" "$T/QMARK.ZIP"

# --- names that are not plain ASCII are flagged as UTF-8 ---------------------------
stage
printf 'x' > "$P/temp/Café.pas"
"$P/PKZIP.EXE" -ef "$T/UTF.ZIP" "$P/temp/*.*"
check "only the non-ASCII name carries the UTF-8 flag" python3 -c '
import sys, zipfile
flags = {i.filename: i.flag_bits & 0x800 for i in zipfile.ZipFile(sys.argv[1]).infolist()}
sys.exit(not (flags.pop("Café.pas") and not any(flags.values())))' "$T/UTF.ZIP"
rm -f "$T/UTF.ZIP"

# --- every compression option gives a valid archive of the right method -----------
# (the four text files; the random Res.RES is stored whatever the option)
for opt in -ex:Defl:X -ef:Defl:N -ei:Defl:N -es:Defl:F -e0:Stored; do
    o=${opt%%:*}; m=${opt#*:}
    stage
    "$P/PKZIP.EXE" "$o" "$T/L$o.ZIP" "$P/temp/*.*"
    check "$o exits 0" test $? -eq 0
    check "$o archive tests clean" unzip -tq "$T/L$o.ZIP"
    check "$o uses $m for the text files" test "$(unzip -v "$T/L$o.ZIP" | grep -v Res.RES | grep -c " $m ")" -eq 4
    check "$o stores the random file" test "$(method "$T/L$o.ZIP" Res.RES)" = Stored
    check "$o without -m keeps the staged files" test -f "$P/temp/UNIT1.PAS"
done

# --- what deflating would not shrink is stored, anything else is deflated ------------
stage
head -c 2000000 /dev/urandom > "$P/temp/PHOTO.RES"                       # two chunks and more
{ head -c 1100000 /dev/urandom; seq 1 300000; } > "$P/temp/MIXED.RES"    # random head, text after it
cp "$P/temp/PHOTO.RES" "$P/temp/MIXED.RES" "$T/orig/"
"$P/PKZIP.EXE" -m -ef "$T/Save Dir/MIXED.ZIP" "$P/temp/*.*"
check "-m -ef with large random files exits 0" test $? -eq 0
check "a 2 MB random file is a Stored entry" test "$(method "$T/Save Dir/MIXED.ZIP" PHOTO.RES)" = Stored
check "text is deflated" test "$(method "$T/Save Dir/MIXED.ZIP" UNIT1.PAS)" = Defl:N
check "a file that is random only at its head is deflated" test "$(method "$T/Save Dir/MIXED.ZIP" MIXED.RES)" = Defl:N
check "and its text part is compressed" python3 -c '
import sys, zipfile
i = zipfile.ZipFile(sys.argv[1]).getinfo("MIXED.RES")
sys.exit(i.compress_size > 0.75 * i.file_size)' "$T/Save Dir/MIXED.ZIP"
check "unzip -t passes" unzip -tq "$T/Save Dir/MIXED.ZIP"
check "python zipfile reads it" python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' "$T/Save Dir/MIXED.ZIP"
rm -rf "$T/out"
mkdir "$T/out"
unzip -q "$T/Save Dir/MIXED.ZIP" -d "$T/out"
check "stored and deflated contents round-trip" diff -r "$T/orig" "$T/out"
check "-m deleted the packed files" test -z "$(find "$P/temp" -maxdepth 1 -type f)"

# --- an existing archive is replaced by the staged set ------------------------------
stage
rm "$P/temp/README"
"$P/PKZIP.EXE" -ef "$T/L-ef.ZIP" "$P/temp/*.*"
check "replacing an archive drops entries that are no longer staged" \
    test "$(names "$T/L-ef.ZIP")" = "Demo.DPR Res.RES unit1.dfm UNIT1.PAS "

# --- the archive inside the staged directory is never packed or moved ----------------
stage
cp "$T/L-ef.ZIP" "$P/temp/SELF.ZIP"
"$P/PKZIP.EXE" -m -ef "$P/temp/SELF.ZIP" "$P/temp/*.*"
check "an archive among the matched files is not packed into itself" \
    test "$(names "$P/temp/SELF.ZIP")" = "Demo.DPR README Res.RES unit1.dfm UNIT1.PAS "

# --- failures ----------------------------------------------------------------------
stage
cp "$T/L-ef.ZIP" "$T/OLD.ZIP"
cp "$T/OLD.ZIP" "$T/OLD.copy"
ln -s /proc/self/mem "$P/temp/BAD.PAS"    # reading it fails even for root
"$P/PKZIP.EXE" -m -ex "$T/OLD.ZIP" "$P/temp/*.*" 2> "$T/err"
check "an unreadable file fails the run" test $? -ne 0
check "the message names the file" grep -q "BAD.PAS" "$T/err"
check "the old archive is untouched" cmp -s "$T/OLD.ZIP" "$T/OLD.copy"
check "no temporary file left" test -z "$(ls "$T" | grep -v -e '^L-' -e '^OLD' -e '^My Programs$' -e '^Save Dir$' -e '^out$' -e '^orig$' -e '^err$')"
check "nothing was deleted" test -f "$P/temp/UNIT1.PAS"
rm "$P/temp/BAD.PAS"

"$P/PKZIP.EXE" -m -ex "$T/missing dir/X.ZIP" "$P/temp/*.*" 2> "$T/err"
check "an archive in a missing directory fails" test $? -ne 0
check "the message names the archive" grep -q "missing dir/X.ZIP" "$T/err"
check "nothing was deleted" test -f "$P/temp/UNIT1.PAS"

mkdir "$T/ISDIR.ZIP"
"$P/PKZIP.EXE" -m -ex "$T/ISDIR.ZIP" "$P/temp/*.*" 2> "$T/err"
check "an archive name taken by a directory fails" test $? -ne 0
check "the finished temporary is removed" test -z "$(ls "$T" | grep -i '\.tmp')"
check "nothing was deleted" test -f "$P/temp/UNIT1.PAS"

# Files of the user's under the names the archiver's temporary would take
# (exec keeps the shell's process number): packed around, never touched.
mkdir "$T/alike"
bash -c 'for n in "" -1 -2; do echo mine > "$1/LIKE.ZIP.$$$n.tmp"; done; exec "$2" -ex "$1/LIKE.ZIP" "$3"' \
    - "$T/alike" "$P/PKZIP.EXE" "$P/temp/*.*" 2> "$T/err"
check "look-alike temporaries: the archive is made" unzip -tqq "$T/alike/LIKE.ZIP"
check "look-alike temporaries: each left as it was" \
    test "$(cat "$T/alike/"*.tmp | tr '\n' ' ')" = "mine mine mine "

"$P/PKZIP.EXE" -m -ex "$T/NONE.ZIP" "$P/temp/*.xyz" 2> "$T/err"
check "no matching files fails clearly" grep -q "no files match" "$T/err"
check "and makes no archive" test ! -e "$T/NONE.ZIP"

"$P/PKZIP.EXE" -m 2> "$T/err"
check "a bad command line exits 2" test $? -eq 2

# --- files spread over the staging directory's folders --------------------------
# Told so, the archiver packs the files of the folders one level down as the
# directory's own, with its own, by their bare names in name order (the
# folders' names interleaved, none after another's); deeper folders stay
# out, -m deletes exactly what it packed, and one name in two folders is
# refused before anything is written.
rm -rf "$P/temp" "$T/orig" && mkdir -p "$P/temp/0/Deeper" "$P/temp/1" "$T/orig"
printf 'a\n' > "$P/temp/0/B -x \$(y).PAS"
seq 1 5000 > "$P/temp/1/a b.pas"
printf 'c\n' > "$P/temp/0/C.DFM"
printf 'e\n' > "$P/temp/1/e.pas"
printf 'top\n' > "$P/temp/D top.PAS"
printf 'deep\n' > "$P/temp/0/Deeper/D.PAS"
cp "$P/temp/0/"*.* "$P/temp/1/"* "$P/temp/"*.PAS "$T/orig/"
PKZIP_SPREAD_FOLDERS=1 "$P/PKZ.BAT" -m -ei "$T/SPREAD.ZIP" "$P/temp/*.*" 2> "$T/err"
check "spread: exits 0" test $? -eq 0
check "spread: the folders' files by their bare names, in name order" \
    test "$(names "$T/SPREAD.ZIP")" = 'a b.pas B -x $(y).PAS C.DFM D top.PAS e.pas '
rm -rf "$T/out" && mkdir "$T/out" && unzip -q "$T/SPREAD.ZIP" -d "$T/out"
check "spread: contents round-trip" diff -r "$T/orig" "$T/out"
check "spread: -m deleted what it packed, and only that" \
    test "$(find "$P/temp" -type f)" = "$P/temp/0/Deeper/D.PAS"
printf 'one\n' > "$P/temp/0/SAME.PAS" && printf 'two\n' > "$P/temp/1/SAME.PAS"
PKZIP_SPREAD_FOLDERS=1 "$P/PKZ.BAT" -m -ei "$T/TWICE.ZIP" "$P/temp/*.*" 2> "$T/err"
check "spread: one name in two folders fails" test $? -eq 1
check "spread: naming it" grep -q "two files are named SAME.PAS" "$T/err"
check "spread: with no archive and nothing deleted" \
    test ! -e "$T/TWICE.ZIP" -a -f "$P/temp/0/SAME.PAS" -a -f "$P/temp/1/SAME.PAS"
