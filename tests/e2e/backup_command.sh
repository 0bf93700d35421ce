#!/bin/bash
# pelbury backup from a terminal: the copy run into a directory, existing files
# left alone unless --overwrite, backup sets as sources, the ZIP packaging with
# the real archiver, the free-space warning, and the exit codes.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
# A program directory of our own, with a blank in its name.
program_dir "$T/My Prog"

export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d;P=/proc"
mkdir -p "$T/c/proj" "$T/c/lib" "$T/d/save" "$HOME"
printf 'program MyApp;\r\nuses\r\n  Unit1 in '"'"'UNIT1.PAS'"'"' {Form1},\r\n  Unit2 in '"'"'..\\lib\\unit2.pas'"'"';\r\n' \
    > "$T/c/proj/MYAPP.DPR"
seq 1 5000 > "$T/c/proj/UNIT1.PAS"
printf 'object Form1\nend\n' > "$T/c/proj/UNIT1.DFM"
printf 'unit Unit2;' > "$T/c/lib/UNIT2.PAS"
head -c 3000 /dev/urandom > "$T/c/proj/MYAPP.RES"

# --- the copy run -------------------------------------------------------------------
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save'
check "a first backup exits 0" test "$rc" -eq 0
check "every file of the list lands directly in the directory, in capitals" \
    test "$(ls "$T/d/save" | tr '\n' ' ')" = "MYAPP.RES UNIT1.DFM UNIT1.PAS UNIT2.PAS "
check "the copies are identical" cmp -s "$T/c/proj/MYAPP.RES" "$T/d/save/MYAPP.RES"
check "nothing on standard output" test -z "$out"

echo "changed" > "$T/c/proj/UNIT1.PAS"
run backup "$T/c/proj/MYAPP.DPR" --to "$T/d/save"
check "existing files without --overwrite exit 3" test "$rc" -eq 3
check "each file left alone is named" grep -q 'D:\\SAVE\\UNIT1.PAS' "$T/err"
check "and left as it was" test "$(head -1 "$T/d/save/UNIT1.PAS")" = "1"
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\SAVE' --overwrite
check "--overwrite replaces them and exits 0" test "$rc" -eq 0 -a "$(cat "$T/d/save/UNIT1.PAS")" = "changed"

# --- a backup set as the source, two names alike ------------------------------------
printf 'Two Units\r\nC:\\PROJ\\MYAPP.DPR\r\n01/02/2024 10:00:00\r\nC:\\PROJ\\UNIT2.PAS\r\nC:\\LIB\\UNIT2.PAS\r\nC:\\PROJ\\UNIT1.PAS\r\n' \
    > "$T/c/TWO.DBB"
mkdir -p "$T/d/set"
printf 'x' > "$T/c/proj/unit2.pas"
run backup 'C:\TWO.DBB' --to 'D:\SET'
check "a .DBB source is read as a set" test "$(ls "$T/d/set" | tr '\n' ' ')" = "UNIT1.PAS UNIT2.PAS "
# Of two names alike only the one the warning keeps is copied, with or
# without --overwrite, and the fresh backup verifies.
for overwrite in "" --overwrite; do
    rm -rf "$T/d/set" && mkdir -p "$T/d/set"
    run backup 'C:\TWO.DBB' --to 'D:\SET' $overwrite
    check "names alike ${overwrite:-without --overwrite}: the kept one is copied" \
        test "$(cat "$T/d/set/UNIT2.PAS")" = "x" -a "$(ls "$T/d/set" | tr '\n' ' ')" = "UNIT1.PAS UNIT2.PAS "
    check "names alike ${overwrite:-without --overwrite}: saying which is kept" \
        grep -q 'same name UNIT2.PAS: C:\\PROJ\\UNIT2.PAS is kept, not C:\\LIB\\UNIT2.PAS' "$T/err"
    check "names alike ${overwrite:-without --overwrite}: none is 'already there'" bash -c "! grep -q 'already there' '$T/err'"
    check "names alike ${overwrite:-without --overwrite}: ending with 3, as only one could be kept" test "$rc" -eq 3
    run verify 'C:\TWO.DBB' --against 'D:\SET'
    check "names alike ${overwrite:-without --overwrite}: the backup verifies" test "$rc" -eq 0
done
printf 'Gone\r\nC:\\PROJ\\MYAPP.DPR\r\n1/2/24\r\nC:\\LIB\\UNIT2.PAS\r\nC:\\PROJ\\ZGONE.PAS\r\n' > "$T/c/gone.dbb"
run backup 'C:\gone.dbb' --to 'D:\SET' --overwrite
check "a listed file that is gone fails with its name" test "$rc" -eq 1
check "and the message names it" grep -q 'Cannot open file C:\\PROJ\\ZGONE.PAS' "$T/err"

# --- the free-space warning: drive P (/proc) has nothing free --------------------------
run backup 'C:\PROJ\MYAPP.DPR' --to 'P:\'
check "a shortfall without --yes and without a terminal counts as Cancel" test "$rc" -eq 3
check "with the warning text" grep -q '^There is only 0 Bytes Free on the target disk' "$T/err"
check "and why it is Cancel" grep -qx "pelbury: answered Cancel: no terminal to ask (--yes answers OK)" "$T/err"
run backup 'C:\PROJ\MYAPP.DPR' --to 'P:\' --yes
check "--yes goes on, and a file that cannot be created fails" test "$rc" -eq 1
check "naming the file" grep -q 'Cannot create file P:\\' "$T/err"

# --- ZIP packaging ---------------------------------------------------------------------
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip
check "the ZIP confirmation without a terminal counts as Cancel" test "$rc" -eq 3
check "and nothing was staged" test -z "$(ls -A "$P/Temp" 2> /dev/null)" -a ! -e "$T/d/save/MYAPP.ZIP"
check "saying why it is Cancel" grep -qx "pelbury: answered Cancel: no terminal to ask (--yes answers OK)" "$T/err"
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes
check "--zip --yes exits 0" test "$rc" -eq 0
check "the confirmation names the archive" grep -q '^D:\\SAVE\\MYAPP.ZIP$' "$T/err"
check "unzip -t passes" unzip -tq "$T/d/save/MYAPP.ZIP"
check "the archive holds the list" \
    test "$(unzip -Z1 "$T/d/save/MYAPP.ZIP" | tr '\n' ' ')" = "MYAPP.RES UNIT1.DFM UNIT1.PAS UNIT2.PAS "
check "the staged copies were moved into it" test -d "$P/Temp" -a -z "$(ls -A "$P/Temp")"

# --- quiet means quiet: only errors reach standard error ------------------------------
mkdir -p "$T/d/quiet"
for c in "--quiet" "--quiet|--overwrite" "--zip|--yes|--quiet" "-zyq" "-q|--complete|--keep-folders"; do
    IFS='|' read -r -a args <<<"$c"
    run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\quiet' "${args[@]}"
    check "backup ${args[*]}: exit 0, nothing said" test "$rc" -eq 0 -a -z "$out$err"
done
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\quiet' -q
check "a quiet run still names what it leaves alone (exit 3)" \
    test "$rc" -eq 3 -a "$(grep -c '^pelbury: already there, left alone: ' <<<"$err")" -eq 4
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\NOWHERE' -q
check "and its errors" test "$rc" -eq 1 -a "$err" = 'pelbury: no such directory D:\NOWHERE'

mkdir -p "$T/bare"
cp "$BUILT/pelbury" "$T/bare/"
"$T/bare/pelbury" backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes > /dev/null 2> "$T/err" < /dev/null
rc=$?
check "no archiver beside the program fails" test "$rc" -eq 1
check "with message 1009" grep -q 'Cannot find the files PKZ.BAT and/or PKZIP.EXE' "$T/err"

# --- usage -------------------------------------------------------------------------------
run backup 'C:\PROJ\MYAPP.DPR'
check "no --to is bad usage" test "$rc" -eq 2
run backup --to 'D:\save'
check "no source is bad usage" test "$rc" -eq 2
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --fast
check "an unknown option is bad usage" test "$rc" -eq 2
run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\NOWHERE'
check "a missing destination directory fails" test "$rc" -eq 1 -a ! -e "$T/d/NOWHERE"
run backup 'C:\PROJ\NONE.DPR' --to 'D:\save'
check "a missing project fails" test "$rc" -eq 1
run --help
check "--help describes backup" grep -q -- 'backup SOURCE --to DIR' "$T/out"
