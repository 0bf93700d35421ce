#!/bin/bash
# What pelbury backup says and how it ends when the backup is not whole:
# units the project names that are missing, entries that are no files, files
# left alone before a failure, a file that cannot be created, and names that
# would drive a terminal.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/proj" "$T/d/save" "$HOME"
printf "program P;\r\nuses\r\n  Unit1 in 'UNIT1.PAS',\r\n  Gone in 'GONE.PAS',\r\n  Pipe in 'PIPE.PAS';\r\n" > "$T/c/proj/P.DPR"
printf 'unit Unit1;' > "$T/c/proj/UNIT1.PAS"
mkfifo "$T/c/proj/PIPE.PAS"

# --- a project with missing units backs up incompletely ------------------------------
for zip in "" --zip; do
    rm -rf "$T/d/save"/*
    run backup 'C:\PROJ\P.DPR' --to 'D:\save' $zip --yes
    check "missing units ${zip:-copy}: exit 3" test "$rc" -eq 3
    check "missing units ${zip:-copy}: each one warned about" \
        test "$(grep -c 'does not exists!' "$T/err")" -eq 2
    check "missing units ${zip:-copy}: a FIFO counts as missing" grep -q 'C:\\PROJ\\PIPE.PAS does not exists!' "$T/err"
    check "missing units ${zip:-copy}: one closing line says so" \
        test "$(tail -1 "$T/err")" = "pelbury: 2 files of the project are missing: the backup is incomplete"
    check "missing units ${zip:-copy}: what is there is backed up" test -n "$(ls "$T/d/save")"
done

# --- a listed entry that is no file is refused by name, without hanging ---------------
printf 'S\r\nC:\\PROJ\\P.DPR\r\n1/2/24\r\nC:\\PROJ\\UNIT1.PAS\r\nC:\\PROJ\\PIPE.PAS\r\n' > "$T/c/PIPE.DBB"
"$prog" backup 'C:\PIPE.DBB' --to 'D:\save' --overwrite > /dev/null 2> "$T/err" < /dev/null & pid=$!
for _ in $(seq 1 100); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
check "a FIFO in a set does not hang the run" bash -c "! kill -0 $pid 2> /dev/null"
kill -9 $pid 2> /dev/null; wait $pid; rc=$?
check "and fails naming it" test "$rc" -eq 1 -a "$(tail -1 "$T/err")" = 'pelbury: Cannot open file C:\PROJ\PIPE.PAS'

# --- files left alone are named, also when a later entry fails --------------------------
printf 'S\r\nC:\\PROJ\\P.DPR\r\n1/2/24\r\nC:\\PROJ\\UNIT1.PAS\r\nC:\\PROJ\\ZGONE.PAS\r\n' > "$T/c/GONE.DBB"
printf 'older' > "$T/d/save/UNIT1.PAS"
run backup 'C:\GONE.DBB' --to 'D:\save'
check "a failure after a file left alone exits 1" test "$rc" -eq 1
check "naming the file left alone" grep -qx 'pelbury: already there, left alone: D:\\SAVE\\UNIT1.PAS' "$T/err"
check "and the failure" grep -qx 'pelbury: Cannot open file C:\\PROJ\\ZGONE.PAS' "$T/err"

# --- a file that cannot be created: the window's message, then the file ------------------
printf 'S\r\nC:\\PROJ\\P.DPR\r\n1/2/24\r\nC:\\PROJ\\UNIT1.PAS\r\n' > "$T/c/SELF.DBB"
run backup 'C:\SELF.DBB' --to 'C:\PROJ' --overwrite
check "a copy onto its own source exits 1" test "$rc" -eq 1
check "with message 1021 first" \
    test "$(head -1 "$T/err")" = "pelbury: An error occured while trying to copy the specified file, Make sure you backing up to a different directory."
check "then the file's name" test "$(tail -1 "$T/err")" = 'pelbury: Cannot create file C:\PROJ\UNIT1.PAS'
check "and the source is untouched" test "$(cat "$T/c/proj/UNIT1.PAS")" = 'unit Unit1;'

# --- names on a terminal cannot drive it --------------------------------------------
# A listed name with an escape sequence; no DOS path holds it, so its copy
# is refused, naming it.
esc=$'\e[31mRed.pas'
printf 'S\r\nC:\\PROJ\\P.DPR\r\n1/2/24\r\nC:\\PROJ\\%s\r\n' "$esc" > "$T/c/ESC.DBB"
run backup 'C:\ESC.DBB' --to 'D:\save' --overwrite
check "to a pipe the bytes stay as they are" grep -qF "Cannot create file D:\\SAVE\\${esc^^}" "$T/err"
script -qec "'$prog' backup 'C:\\ESC.DBB' --to 'D:\\save' --overwrite" /dev/null < /dev/null > "$T/tty" 2>&1
check "on a terminal the escape is shown as \\x1b" grep -qF 'Cannot create file D:\SAVE\\x1b[31MRED.PAS' "$T/tty"
check "and not sent" bash -c "! grep -q $'\\e\\[31' '$T/tty'"

# --- progress on a terminal, and only there ------------------------------------------
for i in $(seq 1 200); do printf 'unit U%d;' "$i" > "$T/c/proj/U$i.PAS"; done
{ printf 'Many\r\nC:\\PROJ\\P.DPR\r\n1/2/24\r\n'; for i in $(seq 1 200); do printf 'C:\\PROJ\\U%d.PAS\r\n' "$i"; done; } > "$T/c/MANY.DBB"
on_tty() { script -qec "$1" /dev/null < /dev/null > "$T/tty" 2>&1; tr '\r' '\n' < "$T/tty"; }
shown=$(on_tty "'$prog' backup 'C:\\MANY.DBB' --to 'D:\\tty' --mkdir")
check "on a terminal the copy run shows files, bytes and the meter" \
    grep -qE '^.\[K[0-9]+/200 files, [0-9,]+/[0-9,]+ bytes, [0-9]+% D:\\TTY\\U[0-9]+\.PAS' <<< "$shown"
check "and clears its line at the end" test -z "$(tail -1 <<< "$shown" | tr -d '\033[K')"
shown=$(on_tty "'$prog' backup 'C:\\MANY.DBB' --to 'D:\\tty' --zip --yes")
check "ZIP packaging shows its staging" grep -qE 'staging [0-9]+/200 files' <<< "$shown"
check "and its archiving, as the archiver tells it" grep -qE 'archiving [0-9]+/200 files, [0-9,/]+ bytes, [0-9]+%' <<< "$shown"
shown=$(on_tty "'$prog' backup 'C:\\MANY.DBB' --to 'D:\\tty' --overwrite --quiet")
check "--quiet shows none" test -z "$shown"
run backup 'C:\MANY.DBB' --to 'D:\tty' --overwrite
check "nor does a run whose standard error is no terminal" test "$rc" -eq 0 -a -z "$err"

# --- --mkdir ---------------------------------------------------------------------------
run backup 'C:\MANY.DBB' --to 'D:\new\deep\dir'
check "a missing destination is an error" test "$rc" -eq 1 -a ! -e "$T/d/new"
check "naming it" grep -q 'no such directory D:\\new\\deep\\dir' "$T/err"
run backup 'C:\MANY.DBB' --to 'D:\new\deep\dir' --mkdir
check "--mkdir makes it and its parents" test "$rc" -eq 0 -a "$(ls "$T/d/new/deep/dir" | wc -l)" -eq 200
printf 'x' > "$T/d/afile"
run backup 'C:\MANY.DBB' --to 'D:\afile\sub' --mkdir
check "--mkdir where a file is in the way fails" test "$rc" -eq 1
check "naming the directory" grep -q 'cannot create directory D:\\afile\\sub' "$T/err"
