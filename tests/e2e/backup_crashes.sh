#!/bin/bash
# Backups killed with SIGKILL part-way, the copy run and ZIP packaging (while
# staging and while the archiver runs): every file under its final name is
# byte-identical to its source, the archiver dies with the program, and the
# next run finishes the copy or packs exactly its own list.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/big" "$T/c/small" "$T/d" "$HOME" "$XDG_CONFIG_HOME/pelbury"
# The slowest method, so that a kill can land while the archiver works.
printf '[Zip Options]\nZipCompression=-ex\n' > "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"

# Mixed sizes, text-like so that deflating takes its time.
words() { base64 -w 76 < /dev/urandom | head -c "$1"; }
for i in $(seq 1 300); do words $((1000 + i * 197)) > "$T/c/big/S$i.PAS"; done
for i in $(seq 1 40); do words $((1 << 20)) > "$T/c/big/M$i.DFM"; done
for i in 1 2 3; do words $((16 << 20)) > "$T/c/big/L$i.RES"; done
for i in $(seq 1 20); do words 5000 > "$T/c/small/O$i.PAS"; done
set_of() {   # set_of DIR NAME: a backup set of every file in c/DIR
    { printf '%s\r\nC:\\%s\\%s.DPR\r\n01/01/2026 00:00:00\r\n' "$2" "$1" "$2"
      for f in "$T/c/$1"/*; do printf 'C:\\%s\\%s\r\n' "$1" "$(basename "$f")"; done; } > "$T/c/$2.DBB"
}
set_of big ALL && set_of small OTHER
total=$(ls "$T/c/big" | wc -l)

# Every file under its final name in DIR is its source, byte for byte.
whole() {   # whole DIR
    local f
    for f in "$1"/*; do
        [ -e "$f" ] || continue
        case $(basename "$f") in '~PB'*) continue ;; esac
        cmp -s "$f" "$T/c/big/$(basename "$f")" || { echo "  not whole: $f"; return 1; }
    done
}
killed_when() {   # killed_when CONDITION...: waits for it (or the run's end), then SIGKILL
    while kill -0 "$pid" 2> /dev/null && ! "$@"; do :; done
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
}
holds() { [ "$(ls "$1" 2> /dev/null | wc -l)" -ge "$2" ]; }

# --- the copy run ----------------------------------------------------------------------
midway=0
for k in 1 20 150 300 330; do
    rm -rf "$T/d/out" && mkdir -p "$T/d/out"
    "$prog" backup 'C:\ALL.DBB' --to 'D:\out' --overwrite > /dev/null 2>&1 < /dev/null & pid=$!
    killed_when holds "$T/d/out" "$k"
    named=$(ls "$T/d/out" | grep -vc '^~PB')
    [ "$named" -lt "$total" ] && midway=$((midway + 1))
    check "copy killed at $named of $total files: every named file is whole" whole "$T/d/out"
    run backup 'C:\ALL.DBB' --to 'D:\out'
    check "copy killed at $named: the next run finishes it" test "$rc" -eq 0 -o "$rc" -eq 3
    check "copy killed at $named: and every file is there and whole" \
        test "$(ls "$T/d/out" | wc -l)" -eq "$total" -a "$(whole "$T/d/out"; echo $?)" = 0
done
check "kills landed part-way through copy runs" test "$midway" -ge 3

# --- ZIP packaging --------------------------------------------------------------------
archiving() { pgrep -P "$pid" > /dev/null; }
staged() { local d; for d in "$T/prog/Temp"/~PB*; do holds "$d" "$1" && return 0; done; return 1; }
zip_midway=0 staging_midway=0
for when in "staged 1" "staged 100" "staged 340" archiving; do
    rm -rf "$T/d/zip" && mkdir -p "$T/d/zip"
    cp "$T/c/small/O1.PAS" "$T/d/zip/OLD.PAS" && (cd "$T/d/zip" && zip -qm ALL.ZIP OLD.PAS)
    "$prog" backup 'C:\ALL.DBB' --to 'D:\zip' --zip --yes > /dev/null 2>&1 < /dev/null & pid=$!
    while kill -0 "$pid" 2> /dev/null && ! $when; do :; done
    archiver=$(pgrep -P "$pid")
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    [ -z "$archiver" ] && staging_midway=$((staging_midway + 1))
    if [ -n "$archiver" ]; then
        zip_midway=$((zip_midway + 1))
        for _ in $(seq 1 100); do kill -0 "$archiver" 2> /dev/null || break; sleep 0.05; done
        check "zip killed ($when): the archiver ended with it" bash -c "! kill -0 $archiver 2> /dev/null"
    fi
    check "zip killed ($when): the archive is the older one or the whole new one" \
        bash -c "[ \"\$(unzip -Z1 '$T/d/zip/ALL.ZIP')\" = OLD.PAS ] || [ \"\$(unzip -Z1 '$T/d/zip/ALL.ZIP' | wc -l)\" -eq $total ]"
    check "zip killed ($when): which passes unzip -t" unzip -tqq "$T/d/zip/ALL.ZIP"
    [ -n "$archiver" ] && check "zip killed ($when): the archiver left no temporary archive" \
        test -z "$(ls "$T/d/zip" | grep -v '^ALL.ZIP$' | grep -v '^~PB')"
    run backup 'C:\OTHER.DBB' --to 'D:\zip' --zip --yes
    check "zip killed ($when): the next run of another set passes" test "$rc" -eq 0
    check "zip killed ($when): and packs exactly its own list" \
        test "$(members "$T/d/zip/OTHER.ZIP")" = "$(ls "$T/c/small" | LC_ALL=C sort)"
    check "zip killed ($when): the killed run's staging is gone" test -z "$(ls -A "$T/prog/Temp")"
    check "zip killed ($when): nothing but the archives is left" \
        test "$(ls "$T/d/zip" | tr '\n' ' ')" = "ALL.ZIP OTHER.ZIP "
done
check "kills landed while staging and while the archiver ran" test "$staging_midway" -ge 1 -a "$zip_midway" -ge 1

# --- a destination that fills up ------------------------------------------------------
# A small tmpfs of our own where the machine lets us mount one.
mkdir -p "$T/full"
if mount -t tmpfs -o size=3m tmpfs "$T/full" 2> /dev/null; then
    at_end 'umount "$T/full" 2> /dev/null'
    export PELBURY_DRIVES="C=$T/c;D=$T/d;F=$T/full"
    run backup 'C:\ALL.DBB' --to 'F:\' --overwrite --yes
    check "a full disk fails the copy run" test "$rc" -eq 1
    check "saying so" grep -q 'the disk is full' "$T/err"
    check "every file it named is whole" whole "$T/full"
    check "and no copy without a name is left" test -z "$(ls "$T/full" | grep '^~PB')"
    rm -f "$T/full"/*
    head -c 100 /dev/urandom > "$T/c/tiny.bin" && (cd "$T/c" && zip -q "$T/full/ALL.ZIP" tiny.bin)
    old=$(md5sum < "$T/full/ALL.ZIP")
    run backup 'C:\ALL.DBB' --to 'F:\' --zip --yes
    check "a full disk fails the ZIP run" test "$rc" -eq 1
    check "leaving the older archive as it was" test "$(md5sum < "$T/full/ALL.ZIP")" = "$old"
    check "and nothing beside it" test "$(ls -A "$T/full")" = ALL.ZIP
else
    echo "skip a destination that fills up: no tmpfs can be mounted here"
fi
