#!/bin/bash
# What a backup takes and what it touches: nothing it did not make is
# removed, whatever it is named; names differing only in case are two files
# with folders kept; a source that changes while copied is named; a file
# listed many times costs one copy; a refused destination makes nothing; and
# names reach a terminal escaped.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/proj" "$T/d" "$HOME"
printf "program P;\r\nuses\r\n  Unit1 in 'UNIT1.PAS';\r\n" > "$T/c/proj/MYAPP.DPR"
printf 'unit Unit1;' > "$T/c/proj/UNIT1.PAS"
set_of() {   # set_of NAME ENTRY...: a backup set C:\NAME.DBB of the entries
    { printf '%s\r\nC:\\PROJ\\MYAPP.DPR\r\n1/2/24\r\n' "$1"; shift; printf '%s\r\n' "$@"; } > "$T/c/$1.DBB"
}

# --- only what a run made is ever removed -----------------------------------------------
mkdir -p "$T/d/mixed/~PB4000000-photos/2026" "$T/prog/Temp/~PB4000002-photos"
printf 'a photo' > "$T/d/mixed/~PB4000000-photos/2026/IMG1.JPG"
printf 'keep me' > "$T/d/mixed/~PB4000001-keep.txt"
printf 'another photo' > "$T/prog/Temp/~PB4000002-photos/IMG2.JPG"
mkdir -p "$T/c/odd" && printf 'program X;' > "$T/c/odd/~PB3999999-1.DPR"
printf 'Odd\r\nC:\\ODD\\~PB3999999-1.DPR\r\n1/2/24\r\nC:\\ODD\\~PB3999999-1.DPR\r\n' > "$T/c/ODD.DBB"
run backup 'C:\ODD.DBB' --to 'D:\mixed' --zip --yes
check "a project named like a temporary name is packed" test "$rc" -eq 0 -a -f "$T/d/mixed/~PB3999999-1.ZIP"
check "a folder in the staging root nothing proves ours is named" grep -qF '~PB4000002-photos' "$T/err"
for how in "" --zip; do
    run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\mixed' --overwrite $how --yes
    check "look-alikes after a ${how:-copy} run: the run passes" test "$rc" -eq 0
    check "look-alikes after a ${how:-copy} run: the user's folder and file stay" \
        test "$(cat "$T/d/mixed/~PB4000000-photos/2026/IMG1.JPG")" = "a photo" -a "$(cat "$T/d/mixed/~PB4000001-keep.txt")" = "keep me"
    check "look-alikes after a ${how:-copy} run: another project's archive stays" test -f "$T/d/mixed/~PB3999999-1.ZIP"
    check "look-alikes after a ${how:-copy} run: and the staging root's folder" \
        test "$(cat "$T/prog/Temp/~PB4000002-photos/IMG2.JPG")" = "another photo"
done
rm -rf "$T/prog/Temp/~PB4000002-photos"

# --- names that differ only in letter case, folders kept ----------------------------------
mkdir -p "$T/c/cs/src" "$T/c/cs/SRC" "$T/c/cs/h"
printf 'lower src' > "$T/c/cs/src/u.pas"
printf 'upper SRC' > "$T/c/cs/SRC/u.pas"
printf 'mixed' > "$T/c/cs/h/Dup.pas"
printf 'capitals' > "$T/c/cs/h/DUP.PAS"
set_of CASE 'C:\cs\src\u.pas' 'C:\cs\SRC\u.pas' 'C:\cs\h\Dup.pas' 'C:\cs\h\DUP.PAS'
run backup 'C:\CASE.DBB' --to 'D:\case' --mkdir --keep-folders --zip --yes
check "case-only names, folders kept, zip: packed" test "$rc" -eq 0
check "as four members of their own spelling" \
    test "$(members "$T/d/case/MYAPP.ZIP" | tr '\n' ' ')" = "SRC/u.pas h/DUP.PAS h/Dup.pas src/u.pas "
check "each with its own bytes" \
    test "$(unzip -p "$T/d/case/MYAPP.ZIP" src/u.pas)/$(unzip -p "$T/d/case/MYAPP.ZIP" h/DUP.PAS)" = "lower src/capitals"
run verify 'C:\CASE.DBB' --against 'D:\case\MYAPP.ZIP' --keep-folders
check "and the archive verifies" test "$rc" -eq 0
run backup 'C:\CASE.DBB' --to 'D:\case' --keep-folders
check "case-only names, folders kept, copy: all four kept" test "$rc" -eq 0 -a -z "$err"
check "each with its own bytes" \
    test "$(cat "$T/d/case/src/u.pas")/$(cat "$T/d/case/SRC/u.pas")/$(cat "$T/d/case/h/Dup.pas")" = "lower src/upper SRC/mixed"
run verify 'C:\CASE.DBB' --against 'D:\case' --keep-folders
check "and the copy verifies" test "$rc" -eq 0

# --- a source that changes while it is copied -------------------------------------------
head -c 400000000 /dev/zero > "$T/c/proj/GROW.RES"
set_of GROW 'C:\PROJ\UNIT1.PAS' 'C:\PROJ\GROW.RES'
grow() { while :; do printf 'more' >> "$T/c/proj/GROW.RES"; done; }
for how in copy zip; do
    rm -rf "$T/d/grow" && mkdir -p "$T/d/grow" && printf 'previous' > "$T/d/grow/MYAPP.ZIP"
    grow & writer=$!
    sleep 0.2
    [ "$how" = zip ] && extra=(--zip --yes) || extra=()
    run backup 'C:\GROW.DBB' --to 'D:\grow' "${extra[@]}"
    kill "$writer"; wait "$writer" 2> /dev/null
    if [ "$how" = copy ]; then
        check "growing source, copy: the warning said once, the name below it" \
            test "$(grep -F -A1 'changed while' "$T/err")" = $'pelbury: These files changed while they were copied; their copies may not be whole:\n  C:\\PROJ\\GROW.RES'
        check "growing source, copy: the run exits 3" test "$rc" -eq 3
        check "growing source, copy: copied no further than the file was" \
            test "$(stat -c %s "$T/d/grow/GROW.RES")" -lt "$(stat -c %s "$T/c/proj/GROW.RES")"
        check "growing source, copy: and as it was then" \
            cmp -s -n "$(stat -c %s "$T/d/grow/GROW.RES")" "$T/d/grow/GROW.RES" "$T/c/proj/GROW.RES"
    else
        check "growing source, zip: named as changed while it was copied" \
            grep -qF 'C:\PROJ\GROW.RES changed while it was copied' "$T/err"
        check "growing source, zip: the run fails, the archive as it was" \
            test "$rc" -eq 1 -a "$(cat "$T/d/grow/MYAPP.ZIP")" = previous
        check "growing source, zip: blaming the source, not the archive" bash -c "! grep -q 'does not hold' '$T/err'"
    fi
done
rm "$T/c/proj/GROW.RES"

# --- a file listed a hundred thousand times ---------------------------------------------
{ printf 'Repeats\r\nC:\\PROJ\\MYAPP.DPR\r\n1/2/24\r\n'; for _ in $(seq 1 100000); do printf 'C:\\PROJ\\UNIT1.PAS\r\n'; done; } > "$T/c/REPEAT.DBB"
for how in "" --zip; do
    rm -rf "$T/d/rep" && mkdir -p "$T/d/rep"
    run backup 'C:\REPEAT.DBB' --to 'D:\rep' $how --yes
    check "a hundred thousand repeats, ${how:-copy}: one file, no clash" test "$rc" -eq 0
    check "a hundred thousand repeats, ${how:-copy}: nothing said of names" bash -c "! grep -q 'same name\|already there' '$T/err'"
done
check "a hundred thousand repeats: the archive holds it once" test "$(members "$T/d/rep/MYAPP.ZIP")" = UNIT1.PAS

# --- a destination refused is refused before anything is made -----------------------------
long='D:'
for _ in $(seq 1 28); do long="$long\abcdefghij"; done   # 310 characters
for dir in 'D:\new\a"b' "$long"; do
    for how in "" --zip; do
        run backup 'C:\PROJ\MYAPP.DPR' --to "$dir" --mkdir $how --yes
        check "refused destination ${dir:0:12}..., ${how:-copy}: fails" test "$rc" -eq 1
        check "refused destination ${dir:0:12}..., ${how:-copy}: nothing made" test -z "$(ls -A "$T/d" | grep -v '^case$\|^grow$\|^mixed$\|^rep$')"
    done
done
check "with the destination's message" grep -q 'Make sure you backing up to a different directory' "$T/err"

# --- a listed file that no staged name can hold names the file ----------------------------
printf 'odd' > "$T/c/proj/A\"B.PAS"
set_of QUOTE 'C:\PROJ\UNIT1.PAS' 'C:\PROJ\A"B.PAS'
run backup 'C:\QUOTE.DBB' --to 'D:\mixed' --zip --yes
check "a name no staged copy can hold fails the run" test "$rc" -eq 1
check "naming the listed file" grep -qF 'C:\PROJ\A"B.PAS' "$T/err"
check "not the staging path" bash -c "! grep -qi 'temp' '$T/err'"

# --- C1 controls reach a terminal escaped ------------------------------------------------
# (\xf8 starts no UTF-8 character, so the C1 bytes after it are bytes of their own.)
set_of C1 "$(printf 'C:\\PROJ\\LONE\x9bX.PAS')" "$(printf 'C:\\PROJ\\UTF\xc2\x9bX.PAS')" 'C:\PROJ\CAF'$'\xc3\xa9''.PAS' \
    "$(printf 'C:\\PROJ\\BAD\xf8\x9b\x9bX.PAS')"
for command in "show 'C:\\C1.DBB'" "verify 'C:\\C1.DBB' --against 'D:\\mixed'"; do
    script -qec "'$prog' $command" /dev/null < /dev/null > "$T/tty" 2>&1
    check "${command%% *} on a terminal: a lone C1 byte is shown escaped" grep -qF 'LONE\x9bX.PAS' "$T/tty"
    check "${command%% *} on a terminal: a C1 character in UTF-8 too" grep -qF 'UTF\xc2\x9bX.PAS' "$T/tty"
    check "${command%% *} on a terminal: other UTF-8 stays as it is" grep -qF 'CAF'$'\xc3\xa9''.PAS' "$T/tty"
    check "${command%% *} on a terminal: no C1 byte is sent" bash -c "! LC_ALL=C grep -q $'\\x9b' '$T/tty'"
done
