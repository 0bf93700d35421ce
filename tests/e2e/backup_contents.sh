#!/bin/bash
# What a backup holds and how it lands: folders and letter case kept (copy and
# ZIP, a unit outside the project's folder included) so that the backup builds
# again, file dates kept, the options of the settings file against the flags,
# and pelbury check and verify on the result.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/work/app" "$T/c/work/lib" "$T/d" "$HOME" "$XDG_CONFIG_HOME/pelbury"

# A small Free Pascal program: its unit one folder over, its version in an
# include file; names in lower case, as the compiler looks them up.
cat > "$T/c/work/app/demo.dpr" <<'EOF'
program Demo;
uses
  Greet in '..\lib\greet.pas';
{$I version.inc}
begin
  Hello(Version);
end.
EOF
printf "const Version = '1.0';\n" > "$T/c/work/app/version.inc"
cat > "$T/c/work/lib/greet.pas" <<'EOF'
unit Greet;
interface
procedure Hello(const V: string);
implementation
procedure Hello(const V: string);
begin
  WriteLn('demo ', V);
end;
end.
EOF
touch -d '2001-02-03 04:05:06' "$T/c/work/app/demo.dpr" "$T/c/work/app/version.inc" "$T/c/work/lib/greet.pas"
set_of() {   # set_of FILE ENTRY...: a backup set of the demo project
    { printf 'Demo\r\nC:\\WORK\\APP\\DEMO.DPR\r\n01/01/2026 00:00:00\r\n'; shift_entries "${@:2}"; } > "$1"
}
shift_entries() { for e in "$@"; do printf '%s\r\n' "$e"; done; }
all=('C:\WORK\APP\DEMO.DPR' 'C:\WORK\APP\VERSION.INC' 'C:\WORK\LIB\GREET.PAS')
set_of "$T/c/DEMO.DBB" "${all[@]}"

builds() {   # builds DIR: the backup in DIR compiles and runs
    if ! command -v fpc > /dev/null; then
        echo "skip: no Free Pascal compiler (fp-compiler) here to build the backup with"
        return 0
    fi
    mkdir -p "$T/fpc" && rm -rf "$T/fpc"/*
    (cd "$1/app" 2> /dev/null && fpc -Mdelphi -FE"$T/fpc" -FU"$T/fpc" demo.dpr > "$T/fpc.log" 2>&1) && [ "$("$T/fpc/demo")" = "demo 1.0" ]
}

# --- a copy that keeps folders and letter case ------------------------------------------
run backup 'C:\DEMO.DBB' --to 'D:\tree' --mkdir --keep-folders
check "a keep-folders copy passes" test "$rc" -eq 0
check "each file under its path below the shared folder, in its own case" \
    test "$(cd "$T/d/tree" && find . -type f | LC_ALL=C sort | tr '\n' ' ')" = "./app/demo.dpr ./app/version.inc ./lib/greet.pas "
check "the copy builds again" builds "$T/d/tree"
check "without --keep-dates the copies are new" \
    test "$(stat -c %Y "$T/d/tree/app/demo.dpr")" -gt "$(stat -c %Y "$T/c/work/app/demo.dpr")"
run backup 'C:\DEMO.DBB' --to 'D:\flat' --mkdir
check "a flat copy lands in capitals" test "$(ls "$T/d/flat" | tr '\n' ' ')" = "DEMO.DPR GREET.PAS VERSION.INC "
does_not_build() { command -v fpc > /dev/null || return 0; ! builds "$1"; }
check "and no longer builds here" does_not_build "$T/d/flat"

# --- dates ---------------------------------------------------------------------------------
run backup 'C:\DEMO.DBB' --to 'D:\dated' --mkdir --keep-folders --keep-dates
check "--keep-dates gives copies their sources' times" \
    test "$(stat -c %Y "$T/d/dated/lib/greet.pas")" = "$(stat -c %Y "$T/c/work/lib/greet.pas")"

# --- ZIP ------------------------------------------------------------------------------------
run backup 'C:\DEMO.DBB' --to 'D:\zip' --mkdir --zip --yes --keep-folders --keep-dates
check "a keep-folders archive is made" test "$rc" -eq 0
check "its members are the paths, with forward slashes" \
    test "$(members "$T/d/zip/DEMO.ZIP" | tr '\n' ' ')" = "app/demo.dpr app/version.inc lib/greet.pas "
check "it passes unzip -t" unzip -tqq "$T/d/zip/DEMO.ZIP"
if command -v 7zz > /dev/null; then check "and 7-Zip's test" 7zz t -bso0 -bsp0 "$T/d/zip/DEMO.ZIP"; fi
check "the members carry their sources' dates" python3 -c '
import sys, zipfile
sys.exit(any(i.date_time[:3] != (2001, 2, 3) for i in zipfile.ZipFile(sys.argv[1]).infolist()))' "$T/d/zip/DEMO.ZIP"
mkdir -p "$T/unzipped" && (cd "$T/unzipped" && unzip -q "$T/d/zip/DEMO.ZIP")
check "the unpacked archive builds again" builds "$T/unzipped"
check "no staging is left" test -z "$(ls -A "$T/prog/Temp")"

# --- the settings file, and flags that win over it ---------------------------------------
printf '[Settings]\nKeepFolders=1\nKeepDates=1\n' > "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"
run backup 'C:\DEMO.DBB' --to 'D:\set' --mkdir
check "KeepFolders=1 in the settings file keeps folders" test -f "$T/d/set/lib/greet.pas"
check "KeepDates=1 keeps dates" test "$(stat -c %Y "$T/d/set/lib/greet.pas")" = "$(stat -c %Y "$T/c/work/lib/greet.pas")"
run backup 'C:\DEMO.DBB' --to 'D:\noset' --mkdir --no-keep-folders --no-keep-dates
check "--no-keep-folders wins over the file" test -f "$T/d/noset/GREET.PAS"
check "--no-keep-dates too" test "$(stat -c %Y "$T/d/noset/GREET.PAS")" -gt "$(stat -c %Y "$T/c/work/lib/greet.pas")"
rm "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"

# --- a folder that cannot be made ------------------------------------------------------
mkdir -p "$T/d/blocked" && printf 'in the way' > "$T/d/blocked/app"
run backup 'C:\DEMO.DBB' --to 'D:\blocked' --keep-folders
check "a folder that cannot be made stops the run" test "$rc" -eq 1
check "with the message for a file that cannot be created" grep -q 'Make sure you backing up to a different directory' "$T/err"
check "and the file named" grep -qi 'Cannot create file D:\\blocked\\app\\demo.dpr' "$T/err"

# --- verify ------------------------------------------------------------------------------------
run verify 'C:\DEMO.DBB' --against 'D:\tree' --keep-folders
check "verify of a matching copy exits 0" test "$rc" -eq 0
run verify 'C:\DEMO.DBB' --against 'D:\flat'
check "a flat one too" test "$rc" -eq 0
printf 'changed' > "$T/d/flat/VERSION.INC" && rm "$T/d/flat/GREET.PAS"
run verify 'C:\DEMO.DBB' --against 'D:\flat'
check "a changed and a missing copy exit 3" test "$rc" -eq 3
check "naming the changed one" grep -q '^different: C:\\WORK\\APP\\VERSION.INC' "$T/out"
check "and the missing one" grep -q '^missing:   C:\\WORK\\LIB\\GREET.PAS' "$T/out"
run verify 'C:\DEMO.DBB' --against 'D:\zip\DEMO.ZIP' --keep-folders
check "verify of a matching archive exits 0" test "$rc" -eq 0
python3 - "$T/d/zip/DEMO.ZIP" <<'EOF'
import sys, zipfile
src = zipfile.ZipFile(sys.argv[1])
items = [(i, src.read(i)) for i in src.infolist()]
with zipfile.ZipFile(sys.argv[1] + ".new", "w") as out:
    for info, data in items:
        out.writestr(info, b"const Version = '2.0';\n" if info.filename == "app/version.inc" else data)
EOF
mv "$T/d/zip/DEMO.ZIP.new" "$T/d/zip/DEMO.ZIP"
run verify 'C:\DEMO.DBB' --against 'D:\zip\DEMO.ZIP' --keep-folders
check "an archive with a changed member exits 3" test "$rc" -eq 3
check "naming it" grep -q '^different: C:\\WORK\\APP\\VERSION.INC (app/version.inc)' "$T/out"
run verify 'C:\DEMO.DBB' --against 'D:\zip\DEMO.ZIP'
check "looked for flat, every member is missing" test "$rc" -eq 3 -a "$(grep -c '^missing' "$T/out")" -eq 3

# --- check -------------------------------------------------------------------------------------
set_of "$T/c/OLD.DBB" 'C:\WORK\APP\DEMO.DPR'
run check 'C:\OLD.DBB'
check "check of a set that lacks a unit exits 3" test "$rc" -eq 3
check "naming the unit it lacks" grep -qx 'C:\\WORK\\LIB\\GREET.PAS' "$T/out"
run check 'C:\DEMO.DBB'
check "check of a whole set exits 0" test "$rc" -eq 0
check "saying so" grep -q 'The list holds every file the compiler reads.' "$T/out"

# --- a long flat list --------------------------------------------------------------------------
# Staged over several folders, it is packed as a short one is: every file once
# by its own name (blanks, quotes, `$()`, a leading '-'), with its own date,
# and the staging goes.
mkdir -p "$T/c/long"
odd=('-lead.pas' 'a b.pas' '$(x) `y`.pas' "it's.pas")
for i in $(seq 1 700); do printf 'unit U%d;\n' "$i" > "$T/c/long/U$i.PAS"; done
for n in "${odd[@]}"; do printf 'odd\n' > "$T/c/long/$n"; done
for i in $(seq 1 7); do touch -d "2024-0$i-1$i 1$i:2$i:0$((i * 2))" "$T/c/long/U$i.PAS"; done
{ printf 'Long\r\nC:\\LONG\\LONG.DPR\r\n01/01/2026 00:00:00\r\n'
  for f in "$T/c/long"/*; do printf 'C:\\LONG\\%s\r\n' "$(basename "$f")"; done; } > "$T/c/LONG.DBB"
printf '[Settings]\nKeepFolders=0\nKeepDates=1\n' > "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"
rm -rf "$T/d/long" && mkdir -p "$T/d/long"
run backup 'C:\LONG.DBB' --to 'D:\long' --zip --yes
check "a long flat list is packed" test "$rc" -eq 0
check "every file once, by its own name" test "$(members "$T/d/long/LONG.ZIP")" = "$(ls "$T/c/long" | LC_ALL=C sort)"
check "with its own date" test "$(unzip -ZT "$T/d/long/LONG.ZIP" | awk '$NF == "U3.PAS" { print $(NF-1) }')" = 20240313.132306
check "which 7-Zip reads back" 7zz t -bso0 -bsp0 "$T/d/long/LONG.ZIP"
check "and the staging is gone" test -z "$(ls -A "$P/Temp" 2> /dev/null)"
