#!/bin/bash
# The way back and the daily runs: pelbury restore from each kind of backup,
# dated backups that prune themselves, pelbury backups, and --update runs that
# copy only what changed.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"

export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/proj" "$T/c/lib" "$T/d" "$HOME"
printf 'program MyApp;\r\nuses\r\n  Unit1 in '"'"'UNIT1.PAS'"'"' {Form1},\r\n  Unit2 in '"'"'..\\lib\\unit2.pas'"'"';\r\n' \
    > "$T/c/proj/MYAPP.DPR"
seq 1 3000 > "$T/c/proj/UNIT1.PAS"
printf 'object Form1\nend\n' > "$T/c/proj/UNIT1.DFM"
printf 'unit Unit2;' > "$T/c/lib/UNIT2.PAS"
head -c 5000 /dev/urandom > "$T/c/proj/MYAPP.RES"
LISTED="proj/UNIT1.PAS proj/UNIT1.DFM proj/MYAPP.RES lib/UNIT2.PAS"
# Even seconds, which an archive's times can hold.
for f in $LISTED; do touch -d '2024-03-04 05:06:08' "$T/c/$f"; done

# Every listed file below $1 in its folder, byte for byte, with its time.
same_tree() {
    local f
    for f in $LISTED; do
        cmp -s "$T/c/$f" "$1/$f" || return 1
        [ "$(stat -c %Y "$T/c/$f")" = "$(stat -c %Y "$1/$f")" ] || return 1
    done
}

# --- restore into an empty directory, from each kind of backup ----------------------
for kind in flat-copy folders-copy flat-zip folders-zip; do
    b="$T/d/$kind"
    mkdir -p "$b"
    opts=(--keep-dates --yes)
    [[ $kind == folders-* ]] && opts+=(--keep-folders)
    [[ $kind == *-zip ]] && opts+=(--zip)
    run backup 'C:\PROJ\MYAPP.DPR' --to "$b" "${opts[@]}"
    [ "$rc" -eq 0 ] || fail "$kind: the backup to restore from is made ($err)"
    from=$b
    [[ $kind == *-zip ]] && from="$b/MYAPP.ZIP"
    run restore 'C:\PROJ\MYAPP.DPR' --from "$from" --to "$T/r-$kind"
    check "$kind: restore exits 0" test "$rc" -eq 0
    check "$kind: the tree below DIR is the sources', times and all" same_tree "$T/r-$kind"
    check "$kind: the summary counts them" grep -q 'Restored 4 files from .*, 0 already as in the backup' "$T/out"
    run restore 'C:\PROJ\MYAPP.DPR' --from "$from" --to "$T/r-$kind"
    check "$kind: a second restore finds every file as in the backup" \
        grep -q 'Restored 0 files from .*, 4 already as in the backup' "$T/out"
done

# --- over a changed file, in the entries' own places -------------------------------
echo changed > "$T/c/proj/UNIT1.PAS"
run restore 'C:\PROJ\MYAPP.DPR' --from "$T/d/folders-zip/MYAPP.ZIP"
check "a file that differs is left alone: exit 3" test "$rc" -eq 3
check "and named" grep -q 'differs, left alone: C:\\PROJ\\UNIT1.PAS' "$T/err"
check "and as it was" test "$(cat "$T/c/proj/UNIT1.PAS")" = changed
check "the others are counted as equal" grep -q 'Restored 0 files .*, 3 already' "$T/out"
run restore 'C:\PROJ\MYAPP.DPR' --from "$T/d/flat-copy" --overwrite
check "--overwrite replaces it: exit 0" test "$rc" -eq 0
check "with the backup's copy and time" same_tree "$T/c"

# --- a backup lacking a file; a dry run ---------------------------------------------
rm "$T/d/flat-copy/UNIT1.DFM"
run restore 'C:\PROJ\MYAPP.DPR' --from "$T/d/flat-copy" --to "$T/r-lacking"
check "a backup lacking a file: exit 3" test "$rc" -eq 3
check "naming it" grep -q 'missing from the backup: .*UNIT1.DFM' "$T/err"
check "the rest is restored" test -f "$T/r-lacking/proj/UNIT1.PAS" -a ! -e "$T/r-lacking/proj/UNIT1.DFM"
echo again > "$T/r-lacking/proj/UNIT1.PAS"
run restore 'C:\PROJ\MYAPP.DPR' --from "$T/d/folders-copy" --to "$T/r-lacking" --dry-run
check "--dry-run names what it would do" \
    test "$(cut -d: -f1 "$T/out" | head -2 | tr '\n' ,)" = "restore,differs, left alone,"
check "--dry-run exits as the run would" test "$rc" -eq 3
check "--dry-run writes nothing" test "$(cat "$T/r-lacking/proj/UNIT1.PAS")" = again -a ! -e "$T/r-lacking/proj/UNIT1.DFM"

# --- every file of a backup, without SOURCE -----------------------------------------
run restore --from "$T/d/folders-zip/MYAPP.ZIP" --to "$T/r-all"
check "without SOURCE every member is restored below DIR" same_tree "$T/r-all"
run restore --from "$T/d/folders-zip/MYAPP.ZIP"
check "without SOURCE, --to is needed (exit 2)" test "$rc" -eq 2
# Members whose names climb out of DIR, or no DOS path can hold, are named and left.
python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in ["../up.txt", "sub/../../up2.txt", "q\"uote $(touch pwned).pas", "ok/-x.pas"]: z.writestr(name, "x")
' "$T/d/hostile.zip"
run restore --from "$T/d/hostile.zip" --to "$T/r-hostile"
check "a hostile archive: only what stays below DIR is restored" \
    test "$rc" -eq 3 -a "$(cd "$T/r-hostile" && find . -type f)" = "./ok/-x.pas" -a ! -e "$T/d/up.txt" -a ! -e "$T/up2.txt"
check "and what is not is named" test "$(grep -c 'no path below the directory can hold its name' "$T/err")" -eq 3

# --- dated backups that prune themselves --------------------------------------------
G="$T/d/gen"
mkdir -p "$G/MYAPP-20000101-000000"
echo mine > "$G/MYAPP-20000101-000000/NOTES.TXT"
echo "not an archive" > "$G/MYAPP-20000101-000001.ZIP"
for n in 1 2 3 4; do
    run backup 'C:\PROJ\MYAPP.DPR' --to "$G" --dated --keep 2
    check "dated run $n exits 0" test "$rc" -eq 0
done
dated=$(ls "$G" | grep -E '^MYAPP-[0-9]{8}-[0-9]{6}$' | grep -v 20000101)
check "--keep 2 leaves the two newest of four" test "$(echo "$dated" | wc -l)" -eq 2
check "the look-alikes the user made survive" \
    test -f "$G/MYAPP-20000101-000000/NOTES.TXT" -a -f "$G/MYAPP-20000101-000001.ZIP"
check "the removed ones are named" test "$(grep -c 'removed the older backup' "$T/err")" -eq 1
newest=$(echo "$dated" | tail -1)
check "a dated folder holds the list" test -f "$G/$newest/UNIT1.PAS"
run restore --from "$G/$newest" --to "$T/r-dated"
check "restoring a whole dated folder leaves its manifest behind" \
    test "$rc" -eq 0 -a "$(ls "$T/r-dated" | tr '\n' ' ')" = "MYAPP.RES UNIT1.DFM UNIT1.PAS UNIT2.PAS "
run backup 'C:\PROJ\MYAPP.DPR' --to "$G" --dated --zip --yes
zipname=$(ls "$G" | grep -E '^MYAPP-[0-9]{8}-[0-9]{6}\.ZIP$' | grep -v 20000101)
check "a dated archive is PROJECT-YYYYMMDD-HHMMSS.ZIP" test -n "$zipname" -a "$rc" -eq 0

run backups 'C:\PROJ\MYAPP.DPR' --in "$G" --verify
check "backups lists the three dated backups, newest first" test "$(wc -l < "$T/out")" -eq 3
check "with date, files, bytes and whether each verifies" \
    grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}  4 files  [0-9,]+ bytes  verifies  .*\.ZIP$' <(head -1 "$T/out")
check "the look-alikes are no backups of ours" bash -c "! grep -q 20000101 '$T/out'"

echo changed > "$T/c/proj/UNIT1.PAS"
run verify 'C:\PROJ\MYAPP.DPR' --against "$G"
check "verify --against a directory of dated backups takes the newest" grep -q "newest dated backup .*$zipname" "$T/err"
run restore 'C:\PROJ\MYAPP.DPR' --from "$G" --overwrite
check "and so does restore" test "$rc" -eq 0 -a "$(head -1 "$T/c/proj/UNIT1.PAS")" = 1
run backup 'C:\PROJ\MYAPP.DPR' --to "$G" --dated --zip --yes --keep 1
run backups 'C:\PROJ\MYAPP.DPR' --in "$G"
check "--keep 1 after an archive run leaves it alone, folders and archives pruned alike" \
    test "$(wc -l < "$T/out")" -eq 1 -a "$(ls "$G" | grep -v 20000101 | grep -c '^MYAPP-')" -eq 1
check "and the look-alikes still survive" \
    test -f "$G/MYAPP-20000101-000000/NOTES.TXT" -a -f "$G/MYAPP-20000101-000001.ZIP"

# --- runs that copy only what changed ------------------------------------------------
U="$T/d/update"
mkdir -p "$U"
run backup 'C:\PROJ\MYAPP.DPR' --to "$U" --update
check "a first --update copies every file" test "$rc" -eq 0 && grep -q '4 files copied, 0 up to date' "$T/err"
run backup 'C:\PROJ\MYAPP.DPR' --to "$U" --update
check "a second copies nothing and exits 0" test "$rc" -eq 0 && grep -q '0 files copied, 4 up to date' "$T/err"
check "without a line per file" bash -c "! grep -q 'UNIT\|MYAPP.RES' '$T/err'"
touch "$T/c/proj/UNIT1.PAS"
run backup 'C:\PROJ\MYAPP.DPR' --to "$U" --update
check "after touching one, one is copied" grep -q '1 file copied, 3 up to date' "$T/err"
check "carrying its source's time" test "$(stat -c %Y "$T/c/proj/UNIT1.PAS")" = "$(stat -c %Y "$U/UNIT1.PAS")"
for other in --zip --dated; do
    run backup 'C:\PROJ\MYAPP.DPR' --to "$U" --update $other
    check "--update with $other is bad usage" test "$rc" -eq 2 && grep -q -- "--update" "$T/err"
done
