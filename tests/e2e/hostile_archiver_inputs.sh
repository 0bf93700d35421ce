#!/bin/bash
# The archiver on staged files nobody plans for: one file reached twice (two
# patterns, a hard link), links pointing out of the staging directory, names
# that are not UTF-8, ten thousand files. Each file is packed once under its
# own bytes, moving deletes only what was staged (never a link's target), and
# nothing is left beside the archive.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
names() { python3 -c 'import sys, zipfile; print(b" ".join(i.orig_filename.encode("cp437") if not i.flag_bits & 0x800 else i.filename.encode() for i in zipfile.ZipFile(sys.argv[1]).infolist()).hex())' "$1"; }

S="$T/temp"
mkdir -p "$S" "$T/outside" "$T/out"
printf 'unit a' > "$S/A.PAS"
ln "$S/A.PAS" "$S/HARD.PAS"
printf 'keep me' > "$T/outside/VICTIM.PAS"
ln -s "$T/outside/VICTIM.PAS" "$S/LINK.PAS"
printf 'latin-1' > "$S/$(printf 'caf\xe9.pas')"
printf 'broken' > "$S/$(printf '\xff\xfe.pas')"

"$BUILT/PKZIP.EXE" -m -ei "$T/out/H.ZIP" "$S/*.*" "$S/A.*" 2> "$T/err"
check "packs and exits 0" test $? -eq 0
check "unzip -t passes" unzip -tq "$T/out/H.ZIP"
check "one entry per file: the linked pair once, the link's target once" \
    test "$(unzip -Z1 "$T/out/H.ZIP" | wc -l)" -eq 4
check "names keep their bytes" \
    test "$(names "$T/out/H.ZIP")" = "$(printf 'A.PAS caf\xe9.pas LINK.PAS \xff\xfe.pas' | od -An -tx1 | tr -d ' \n')"
check "the link's target outside is untouched" test "$(cat "$T/outside/VICTIM.PAS")" = "keep me"
check "moving removed the staged names" test -z "$(ls -A "$S" | grep -v HARD.PAS)"
check "nothing beside the archive" test "$(ls -A "$T/out")" = "H.ZIP"

# Ten thousand staged files, as a long list leaves them.
rm -rf "$S" && mkdir -p "$S"
(cd "$S" && seq -f 'UNIT%05g.PAS' 1 10000 | xargs touch)
"$BUILT/PKZIP.EXE" -m -es "$T/out/MANY.ZIP" "$S/*.*" 2> "$T/err"
check "ten thousand files pack" test $? -eq 0
check "all of them" test "$(unzip -Z1 "$T/out/MANY.ZIP" | wc -l)" -eq 10000
check "and all are moved" test -z "$(ls -A "$S")"
