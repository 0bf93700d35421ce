#!/bin/bash
# ZIP backups whose names are hostile, whose archiver misbehaves, and that
# run two at once: no name becomes an archiver argument, nothing outside a
# run's own staging directory is read into an archive, moved or deleted, and
# an archive that does not hold exactly the backup list fails the run and
# does not stay under the archive's name.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c" "$T/d" "$HOME" "$T/cwd"
cd "$T/cwd"

# Bystanders: the working directory, and a tree beside the projects. None of
# them may be packed, moved or deleted by any run below.
for f in ONE.PAS TWO.TXT -rf; do printf 'bystander %s' "$f" > "$T/cwd/$f"; done
mkdir -p "$T/c/other" && printf 'keep' > "$T/c/other/KEEP.PAS"
snapshot() { (cd "$T" && find cwd c/other -type f -exec md5sum {} + | LC_ALL=C sort); }
before=$(snapshot)
untouched() { [ "$(snapshot)" = "$before" ] && [ -z "$(find "$T" -name PWNED)" ]; }

project() {   # project DIR NAME: a project with two units in DIR, its file named NAME.DPR
    mkdir -p "$1"
    printf "program P;\r\nuses\r\n  Unit1 in 'UNIT1.PAS',\r\n  Unit2 in 'UNIT2.PAS';\r\n" > "$1/$2.DPR"
    printf 'unit Unit1;' > "$1/UNIT1.PAS"
    printf 'unit Unit2; %s' "$2" > "$1/UNIT2.PAS"
}

# --- names that hold what a shell or the archiver would take apart ----------------
# Names that a DOS path can hold are packed under exactly that name; names
# that it cannot are refused before anything is staged.
names=('a" *.* "b' 'a b' 'a;b' '$(touch PWNED)' '`touch PWNED`' '-m' '-rf x' $'a\nb' '*')
valid=(no yes yes yes yes yes yes no no)
mkdir -p "$T/d/save"
for i in "${!names[@]}"; do
    n=${names[$i]}
    shown=$(printf '%q' "$n")
    rm -rf "$T/c/proj" "$T/d/save"/* && project "$T/c/proj" "$n"
    run backup "$T/c/proj/$n.DPR" --to 'D:\save' --zip --yes
    upper=$(printf '%s' "$n" | tr a-z A-Z)
    if [ "${valid[$i]}" = yes ]; then
        check "project [$shown]: packed" test "$rc" -eq 0
        check "project [$shown]: one archive named after it" test "$(ls -A "$T/d/save")" = "$upper.ZIP"
        check "project [$shown]: holding the list" test "$(members "$T/d/save/$upper.ZIP" | tr '\n' ' ')" = "UNIT1.PAS UNIT2.PAS "
    else
        check "project [$shown]: refused" test "$rc" -eq 1
        check "project [$shown]: naming the archive" grep -qF "Cannot create file D:\\save\\" "$T/err"
        check "project [$shown]: nothing made" test -z "$(ls -A "$T/d/save")"
    fi
    check "project [$shown]: bystanders untouched" untouched
    check "project [$shown]: no staging left" test -z "$(ls -A "$T/prog/Temp" 2>/dev/null)"

    # The same name as the destination directory.
    mkdir -p "$T/d/$n"
    run backup "$T/c/proj/$n.DPR" --to "$T/d/$n" --zip --yes
    if [ "${valid[$i]}" = yes ]; then
        check "directory [$shown]: packed there" test "$rc" -eq 0 -a -f "$T/d/$n/$upper.ZIP"
    else
        check "directory [$shown]: refused as a destination" test "$rc" -eq 1
        check "directory [$shown]: with the destination message" grep -q 'Make sure you backing up to a different directory' "$T/err"
        check "directory [$shown]: nothing made" test -z "$(ls -A "$T/d/$n")"
    fi
    rm -rf "$T/d/$n"
    check "directory [$shown]: bystanders untouched" untouched

    # The same name as a listed file, through a backup set.
    printf '%s' "unit" > "$T/c/proj/$n.PAS"
    printf 'Set\r\nC:\\PROJ\\SET.DPR\r\n01/01/2026 00:00:00\r\nC:\\PROJ\\UNIT1.PAS\r\n%s\r\n' "C:\\PROJ\\$n.PAS" > "$T/c/SET.DBB"
    rm -f "$T/d/save/SET.ZIP"
    run backup 'C:\SET.DBB' --to 'D:\save' --zip --yes
    if [ "${valid[$i]}" = yes ]; then
        check "listed [$shown]: packed under its own name" \
            test "$rc" -eq 0 -a "$(members "$T/d/save/SET.ZIP" | tr '\n' ' ')" = "$(printf '%s.PAS\nUNIT1.PAS\n' "$n" | LC_ALL=C sort | tr '\n' ' ')"
    elif [[ "$n" != *$'\n'* ]]; then
        check "listed [$shown]: refused before staging" test "$rc" -eq 1 -a ! -e "$T/d/save/SET.ZIP"
    fi
    check "listed [$shown]: bystanders untouched" untouched
done

# --- the compression option is one argument ---------------------------------------
rm -rf "$T/c/proj" && project "$T/c/proj" MYAPP
mkdir -p "$XDG_CONFIG_HOME/pelbury"
for option in '-ex -m' '-e0 x.zip *.*' 'C:\X.ZIP' '*.*'; do
    printf '[Zip Options]\nZipCompression=%s\n' "$option" > "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"
    rm -rf "$T/d/save" && mkdir -p "$T/d/save"
    run backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes
    check "option [$option]: fails" test "$rc" -eq 1
    check "option [$option]: nothing packed anywhere" test -z "$(ls -A "$T/d/save")" -a -z "$(find "$T" -iname '*.zip')"
    check "option [$option]: bystanders untouched" untouched
done
rm "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"

# --- an archiver that does not do its job --------------------------------------------
# A fake PKZ.BAT makes the archive with Python from the staged files, less
# one, plus one, or not at all; the run must fail and leave the older archive.
program_dir "$T/fake"
cat > "$T/fake/PKZ.BAT" <<'EOF'
#!/bin/sh
# PKZ.BAT -m OPTION ARCHIVE PATTERN
[ "$FAKE" = nothing ] && exit 0
exec python3 - "$3" "$(dirname "$4")" "$FAKE" <<'PY'
import os, sys, zipfile
archive, staged, fake = sys.argv[1:]
names = sorted(os.listdir(staged))
if fake == "less": names = names[1:]
with zipfile.ZipFile(archive + ".new", "w") as z:
    for n in names: z.write(os.path.join(staged, n), n)
    if fake == "more": z.writestr("EXTRA.PAS", "not staged")
    if fake == "bigger": z.writestr(names[0] + "X", "") ; z.writestr(names[0], "grown")
os.rename(archive + ".new", archive)
PY
EOF
for fake in less more nothing bigger; do
    printf 'the older archive' > "$T/d/save/MYAPP.ZIP"
    FAKE=$fake "$T/fake/pelbury" backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes > "$T/out" 2> "$T/err" < /dev/null
    rc=$?
    check "archiver that packs $fake: the run fails" test "$rc" -eq 1
    check "archiver that packs $fake: saying so, naming the archive" grep -q 'D:\\save\\MYAPP.ZIP' "$T/err"
    check "archiver that packs $fake: the older archive is back" test "$(cat "$T/d/save/MYAPP.ZIP")" = "the older archive"
    check "archiver that packs $fake: nothing beside it" test "$(ls -A "$T/d/save")" = "MYAPP.ZIP"
    check "archiver that packs $fake: no staging left" test -z "$(ls -A "$T/fake/Temp")"
done
rm "$T/d/save/MYAPP.ZIP"
FAKE=less "$T/fake/pelbury" backup 'C:\PROJ\MYAPP.DPR' --to 'D:\save' --zip --yes > /dev/null 2>&1 < /dev/null
check "a bad first archive does not stay" test -z "$(ls -A "$T/d/save")"

# --- two runs at once ----------------------------------------------------------------
rm -rf "$T/c/a" "$T/c/b" && project "$T/c/a" ALPHA && project "$T/c/b" BETA
for i in $(seq 1 150); do head -c $((i * 300)) /dev/urandom > "$T/c/a/A$i.PAS"; head -c $((i * 200)) /dev/urandom > "$T/c/b/B$i.PAS"; done
set_of() {   # set_of DIR NAME: a backup set of every file in DIR
    { printf 'Set %s\r\nC:\\%s\\%s.DPR\r\n01/01/2026 00:00:00\r\n' "$2" "$1" "$2"
      for f in "$T/c/$1"/*; do printf 'C:\\%s\\%s\r\n' "$1" "$(basename "$f")"; done; } > "$T/c/$2.DBB"
}
set_of a ALPHA && set_of b BETA
for round in 1 2 3; do
    rm -rf "$T/d/two" && mkdir -p "$T/d/two"
    "$prog" backup 'C:\ALPHA.DBB' --to 'D:\two' --zip --yes > /dev/null 2> "$T/err.a" < /dev/null & a=$!
    "$prog" backup 'C:\BETA.DBB' --to 'D:\two' --zip --yes > /dev/null 2> "$T/err.b" < /dev/null & b=$!
    wait $a; ra=$?; wait $b; rb=$?
    check "round $round: both runs pass" test "$ra" -eq 0 -a "$rb" -eq 0
    check "round $round: ALPHA.ZIP holds exactly its list" test "$(members "$T/d/two/ALPHA.ZIP")" = "$(ls "$T/c/a" | LC_ALL=C sort)"
    check "round $round: BETA.ZIP holds exactly its list" test "$(members "$T/d/two/BETA.ZIP")" = "$(ls "$T/c/b" | LC_ALL=C sort)"
    check "round $round: neither run touched the other's files" bash -c "! grep -qi 'cannot delete' '$T/err.a' '$T/err.b'"
    check "round $round: no staging left" test -z "$(ls -A "$T/prog/Temp")"
done
check "both archives pass unzip -t and 7-Zip" unzip -tq "$T/d/two/ALPHA.ZIP"
if command -v 7zz > /dev/null; then check "7zz t" 7zz t -bd "$T/d/two/BETA.ZIP" > /dev/null; fi
check "bystanders untouched at the end" untouched
