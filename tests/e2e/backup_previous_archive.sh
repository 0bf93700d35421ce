#!/bin/bash
# A ZIP backup never costs the archive that was there before: an archiver
# that deletes it, writes garbage into it, damages its data or fails after
# writing leaves it byte for byte as it was, and the run fails saying why; a
# signal ends the run as Cancel does; a second run on one archive waits for
# the first; verify reads every member's data.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/proj" "$T/d/save" "$HOME"
printf "program P;\r\nuses\r\n  Unit1 in 'UNIT1.PAS',\r\n  Unit2 in 'UNIT2.PAS';\r\n" > "$T/c/proj/MYAPP.DPR"
printf 'unit Unit1;' > "$T/c/proj/UNIT1.PAS"
head -c 300000 /dev/urandom | base64 > "$T/c/proj/UNIT2.PAS"
(cd "$T/c/proj" && zip -q "$T/previous.zip" UNIT1.PAS)
previous() { cp "$T/previous.zip" "$T/d/save/MYAPP.ZIP"; }
unchanged() { cmp -s "$T/previous.zip" "$T/d/save/MYAPP.ZIP"; }
nothing_left() { [ "$(ls -A "$T/d/save")" = MYAPP.ZIP ] && [ -z "$(ls -A "$1/Temp" 2> /dev/null)" ]; }

# --- archivers that do not do their job -------------------------------------------------
# PKZ.BAT -m OPTION ARCHIVE PATTERN. Some damage what the real archiver made,
# keeping its headers as written; some write into the archive in place.
program_dir "$T/fake"
cat > "$T/fake/PKZ.BAT" <<'EOF'
#!/bin/sh
real="$(dirname -- "$0")/PKZIP.EXE"
case $FAKE in
deletes) rm -f -- "$3"; exit 0 ;;
garbage) printf 'garbage written in place' > "$3"; exit 0 ;;
killed) kill -KILL $$ ;;
noisy) printf 'PKZIP: \033]0;PWNED\007 cannot go on\n' >&2; exit 1 ;;
slow) sleep 1; exit 1 ;;
esac
"$real" "$@" || exit
case $FAKE in
exit1) exit 1 ;;
flip|zeros) exec python3 - "$3" "$FAKE" <<'PY'
import struct, sys, zipfile
archive, how = sys.argv[1:]
info = max(zipfile.ZipFile(archive).infolist(), key=lambda i: i.compress_size)
with open(archive, "r+b") as f:
    f.seek(info.header_offset)
    head = f.read(30)
    start = info.header_offset + 30 + struct.unpack("<H", head[26:28])[0] + struct.unpack("<H", head[28:30])[0]
    if how == "flip":
        f.seek(start + info.compress_size // 2)
        b = f.read(1)
        f.seek(start + info.compress_size // 2)
        f.write(bytes([b[0] ^ 1]))
    else:
        f.seek(start)
        f.write(bytes(info.compress_size))
PY
;;
lies) exec python3 - "$3" <<'PY'
import sys, zipfile
archive = sys.argv[1]
names = [(i.filename, i.file_size) for i in zipfile.ZipFile(archive).infolist()]
with zipfile.ZipFile(archive, "w") as z:   # right-sized zeros, under CRCs that match them
    for n, size in names: z.writestr(n, bytes(size))
PY
;;
esac
EOF
chmod +x "$T/fake/PKZ.BAT"
prog="$T/prog/pelbury"   # `run` keeps the real archiver
fake() {   # fake HOW ARGS...: the backup command with the fake archiver
    if FAKE=$1 "$T/fake/pelbury" "${@:2}" > "$T/out" 2> "$T/err" < /dev/null; then rc=0; else rc=$?; fi
}
while read -r how said; do
    previous
    fake "$how" backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes
    check "archiver that $how: the run fails" test "$rc" -eq 1
    check "archiver that $how: saying so" grep -qF "$said" "$T/err"
    check "archiver that $how: the previous archive is byte for byte as it was" unchanged
    check "archiver that $how: nothing else is left" nothing_left "$T/fake"
done <<'TABLE'
deletes The archiver made no archive D:\save\MYAPP.ZIP.
garbage does not hold the backup list: it cannot be read as a ZIP archive
exit1 The archiver failed with exit code 1 making D:\save\MYAPP.ZIP
flip does not hold the backup list: its member UNIT2.PAS
zeros does not hold the backup list: its member UNIT2.PAS
lies does not hold the backup list: its member UNIT1.PAS does not hold the bytes staged
killed The archiver was ended by signal 9 (Killed) while it made D:\save\MYAPP.ZIP
noisy The archiver failed with exit code 1 making D:\save\MYAPP.ZIP: PKZIP:
TABLE
# Started with SIGCHLD ignored (as some launchers pass it on), the run still
# learns how its archiver ended: a new archive, read back whole.
previous
if python3 -c 'import os, signal, sys; signal.signal(signal.SIGCHLD, signal.SIG_IGN); os.execv(sys.argv[1], sys.argv[1:])' \
    "$prog" backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes > "$T/out" 2> "$T/err" < /dev/null; then rc=0; else rc=$?; fi
check "started with SIGCHLD ignored: the run succeeds" test "$rc" -eq 0
check "started with SIGCHLD ignored: a new archive" sh -c '! cmp -s "$1" "$2"' - "$T/previous.zip" "$T/d/save/MYAPP.ZIP"
check "started with SIGCHLD ignored: nothing else is left" nothing_left "$T/prog"
rm "$T/d/save/MYAPP.ZIP"
fake garbage backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes
check "a doubtful first archive does not stay" test "$rc" -eq 1 -a -z "$(ls -A "$T/d/save")"

# The archiver's own words reach a terminal escaped, like any name.
previous
script -qec "FAKE=noisy '$T/fake/pelbury' backup 'C:\\PROJ\\MYAPP.DPR' --to 'D:\\save' --zip --yes" /dev/null \
    < /dev/null > "$T/tty" 2>&1
check "on a terminal the archiver's escape is shown as \\x1b" grep -qF 'PKZIP: \x1b]0;PWNED\x07 cannot go on' "$T/tty"
check "and not sent" bash -c "! grep -q $'\\e\\]0' '$T/tty'"

# --- options the archiver does not know, and an empty list --------------------------------
mkdir -p "$XDG_CONFIG_HOME/pelbury"
for option in - -zz 'X.ZIP' '-ex -m'; do
    printf '[Zip Options]\nZipCompression=%s\n' "$option" > "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"
    previous
    run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes
    check "option [$option]: refused" test "$rc" -eq 1
    check "option [$option]: naming the value and the settings file" \
        grep -qF "The archiver option $option (ZipCompression in PELBURY.INI) is not one the archiver knows" "$T/err"
    check "option [$option]: nothing staged, the archive as it was" nothing_left "$T/prog"
    check "option [$option]: byte for byte" unchanged
done
rm "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"
mkdir -p "$T/c/empty" && printf 'program MyApp;\r\nbegin\r\nend.\r\n' > "$T/c/empty/MYAPP.DPR"
run backup 'C:\EMPTY\MYAPP.DPR' --to 'D:\save' --zip --yes --no-complete
check "an empty list fails, saying so" grep -qF 'The backup list is empty: there is nothing to pack into D:\save\MYAPP.ZIP.' "$T/err"
check "and leaves the archive" unchanged

# --- signals end a run as Cancel does -----------------------------------------------------
head -c 60000000 /dev/urandom | base64 -w 76 > "$T/noise"
for i in $(seq 1 300); do tail -c +$((i * 250000)) "$T/noise" | head -c 250000 > "$T/c/proj/BIG$i.RES"; done
{ printf 'Big\r\nC:\\PROJ\\MYAPP.DPR\r\n1/2/24\r\n'; for f in "$T/c/proj"/*; do printf 'C:\\PROJ\\%s\r\n' "$(basename "$f")"; done; } > "$T/c/BIG.DBB"
printf '[Zip Options]\nZipCompression=-ex\n' > "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"
staging() { local f; for f in "$T/prog/Temp"/~PB*/*; do [ -e "$f" ] && return 0; done; return 1; }
archiving() { pgrep -P "$pid" > /dev/null; }
for when in "TERM staging" "HUP staging" "TERM archiving" "INT archiving"; do
    set -- $when
    previous
    "$prog" backup 'C:\BIG.DBB' --to 'D:\save' --zip --yes > /dev/null 2> "$T/err" < /dev/null & pid=$!
    while kill -0 "$pid" 2> /dev/null && ! $2; do :; done
    archiver=$(pgrep -P "$pid")
    kill -"$1" "$pid"
    wait "$pid"; rc=$?
    check "SIG$1 while $2: the run ends with 128 + the signal" test "$rc" -eq "$((128 + $(kill -l "$1")))"
    check "SIG$1 while $2: no staging and no temporary file is left" nothing_left "$T/prog"
    check "SIG$1 while $2: the previous archive is back" unchanged
    [ -n "$archiver" ] && check "SIG$1 while $2: the archiver was stopped" bash -c "! kill -0 $archiver 2> /dev/null"
done
rm -rf "$T/d/copy" && mkdir -p "$T/d/copy"
"$prog" backup 'C:\BIG.DBB' --to 'D:\copy' > /dev/null 2>&1 < /dev/null & pid=$!
while kill -0 "$pid" 2> /dev/null && [ "$(ls "$T/d/copy" | wc -l)" -lt 5 ]; do :; done
kill -TERM "$pid"; wait "$pid"; rc=$?
check "SIGTERM during a copy run ends it with 143" test "$rc" -eq 143
check "leaving only whole copies" bash -c "cd '$T/d/copy' && for f in *; do cmp -s \"\$f\" '$T/c/proj/'\"\$f\" || exit 1; done"
check "and no temporary file" test -z "$(ls -A "$T/d/copy" | grep '^~PB')" -a -z "$(ls -A "$T/prog/Temp")"
rm "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"

# --- two runs on one archive name, the first failing -------------------------------------
previous
FAKE=slow "$T/fake/pelbury" backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes > /dev/null 2> "$T/err.a" < /dev/null & a=$!
while ! pgrep -P "$a" > /dev/null; do :; done
FAKE=real "$T/fake/pelbury" backup 'C:\BIG.DBB' --to 'D:\save' --zip --yes > /dev/null 2> "$T/err.b" < /dev/null & b=$!
wait "$a"; ra=$?; wait "$b"; rb=$?
check "two runs on one archive: the first fails" test "$ra" -eq 1
check "two runs on one archive: the second waits for it, saying so" grep -qF 'Waiting for another backup into D:\save\MYAPP.ZIP to end' "$T/err.b"
check "two runs on one archive: and passes" test "$rb" -eq 0
check "two runs on one archive: leaving its own archive" \
    test "$(members "$T/d/save/MYAPP.ZIP" | tr '\n' ' ')" = "$(ls "$T/c/proj" | LC_ALL=C sort | tr '\n' ' ')"
check "two runs on one archive: nothing else" test "$(ls -A "$T/d/save")" = MYAPP.ZIP -a -z "$(ls -A "$T/fake/Temp")"

# --- verify reads every member's data --------------------------------------------------
printf 'Units\r\nC:\\PROJ\\MYAPP.DPR\r\n1/2/24\r\nC:\\PROJ\\UNIT1.PAS\r\nC:\\PROJ\\UNIT2.PAS\r\n' > "$T/c/UNITS.DBB"
run backup 'C:\UNITS.DBB' --to 'D:\save' --zip --yes
run verify 'C:\UNITS.DBB' --against 'D:\save\MYAPP.ZIP'
check "verify of a fresh archive passes" test "$rc" -eq 0
mkdir -p "$T/staged" && cp "$T/c/proj/UNIT1.PAS" "$T/c/proj/UNIT2.PAS" "$T/staged/"
FAKE=flip "$T/fake/PKZ.BAT" -m -ei "$T/d/save/FLIPPED.ZIP" "$T/staged/*.*" 2> /dev/null
run verify 'C:\UNITS.DBB' --against 'D:\save\FLIPPED.ZIP'
check "verify of an archive with one damaged member exits 3" test "$rc" -eq 3
check "naming it damaged" grep -qF 'damaged:   C:\PROJ\UNIT2.PAS (UNIT2.PAS)' "$T/out"
check "and only it" test "$(grep -c '^damaged\|^different\|^missing' "$T/out")" -eq 1
