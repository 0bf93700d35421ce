#!/bin/bash
# pelbury list and pelbury show on the example project, copied into a temp
# tree mapped as drive C, with the settings file in a private directory.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
export PELBURY_DRIVES="C=$T/c"
export XDG_CONFIG_HOME="$T/config"
mkdir -p "$T/c" "$T/config/pelbury"
cp -r "$PELBURY_SOURCE_DIR/examples" "$T/c/examples"
same() {    # same FILE EXPECTED-TEXT
    local want
    want=$(printf '%s\n' "${@:2}")
    if [ "$(cat "$1")" = "$want" ]; then return 0; fi
    echo "--- got:"; cat "$1"; echo "--- wanted:"; printf '%s\n' "$want"
    return 1
}

L='C:\EXAMPLES\LEDGER\'
S='C:\EXAMPLES\SHARED\'
ALL=("${L}ACCOUNTS.DFM" "${L}ACCOUNTS.PAS" "${L}ICONS.RES" "${L}LEDGER.OPT" "${L}LEDGER.RES" "${L}MAIN.DFM"
     "${L}MAIN.PAS" "${L}REPVIEW.DFM" "${L}REPVIEW.PAS" "${S}DATEUTIL.PAS")

# --- list ----------------------------------------------------------------------
"$prog" list 'C:\EXAMPLES\LEDGER\LEDGER.DPR' > "$T/out" 2> "$T/err"
check "list by DOS path exits 0" test $? -eq 0
check "list prints every entry in list order, nothing else" same "$T/out" "${ALL[@]}"
check "without a terminal, list says nothing on standard error" test ! -s "$T/err"
cp "$T/out" "$T/first"
# The project file is what the list lacks of all the compiler reads.
run_tty list 'C:\EXAMPLES\LEDGER\LEDGER.DPR'
check "on a terminal, list writes one hint to standard error" \
    test "$err" = "1 file the compiler reads is not in this list: --complete adds it"
run_tty list 'C:\EXAMPLES\LEDGER\LEDGER.DPR' --include-dpr
check "a list that lacks nothing has no hint" test -z "$err"

(cd "$T/c/examples" && "$prog" list ledger/ledger.dpr) > "$T/out2" 2> /dev/null
check "a relative host path gives the same list" cmp -s "$T/first" "$T/out2"

"$prog" list "$T/c/examples/ledger/ledger.dpr" --include-dpr --totals > "$T/out" 2> "$T/err"
check "--include-dpr adds the project in its own case" grep -qx 'C:\\examples\\ledger\\ledger.dpr' "$T/out"
bytes=$(cat "$T"/c/examples/ledger/* "$T"/c/examples/shared/* | wc -c)
check "--totals adds the totals line" grep -qx "11 Files in Project, [0-9,.]* Bytes in Project" "$T/out"
check "the totals count the bytes" \
    test "$(tail -n 1 "$T/out" | sed -n 's/.*, \([0-9,.]*\) Bytes in Project$/\1/p' | tr -dc 0-9)" = "$bytes"

# The settings file's masks and include setting are honoured; --mask replaces the masks.
printf '[Settings]\r\nIncMak=1\r\n[Masks]\r\nMask1=.dfm\r\nMask2=\r\nMask3=.RES\r\n' > "$T/config/pelbury/PELBURY.INI"
"$prog" list 'C:\EXAMPLES\LEDGER\LEDGER.DPR' > "$T/out"
check "masks and IncMak from PELBURY.INI" same "$T/out" "${L}ACCOUNTS.PAS" 'C:\EXAMPLES\LEDGER\LEDGER.DPR' \
    "${L}LEDGER.OPT" "${L}MAIN.PAS" "${L}REPVIEW.PAS" "${S}DATEUTIL.PAS"
"$prog" list 'C:\EXAMPLES\LEDGER\LEDGER.DPR' --no-include-dpr --mask .pas --mask .opt > "$T/out"
check "--mask replaces the stored masks, --no-include-dpr the stored setting" same "$T/out" \
    "${L}ACCOUNTS.DFM" "${L}ICONS.RES" "${L}LEDGER.RES" "${L}MAIN.DFM" "${L}REPVIEW.DFM"
rm "$T/config/pelbury/PELBURY.INI"

# A project saved with line feeds alone, naming a unit that does not exist.
printf "program Lf;\nuses\n  Main in 'main.pas',\n  Lost in 'lost.pas',\n  Accounts in 'accounts.pas';\n" \
    > "$T/c/examples/ledger/lf.dpr"
run_tty list 'C:\EXAMPLES\LEDGER\LF.DPR' --mask .res --mask .opt
echo "$out" > "$T/out" && echo "$err" > "$T/err"
check "a missing unit still exits 0" test "$rc" -eq 0
check "every unit of an LF-only project is found" same "$T/out" "${L}ACCOUNTS.DFM" "${L}ACCOUNTS.PAS" \
    "${L}MAIN.DFM" "${L}MAIN.PAS"
check "the missing unit's warning goes to standard error, the hint after it" same "$T/err" \
    "The file ${L}LOST.PAS does not exists! Will remove it from the backup list." \
    "3 files the compiler reads are not in this list: --complete adds them"

"$prog" list 'C:\EXAMPLES\NONE.DPR' > "$T/out" 2> "$T/err"
check "an unreadable project exits 1" test $? -eq 1
check "its message names the file" grep -qF 'C:\EXAMPLES\NONE.DPR' "$T/err"
check "and nothing is listed" test ! -s "$T/out"

for bad in "list" "list a.dpr b.dpr" "list a.dpr --mask" "list a.dpr --mask .html" "list a.dpr --frobnicate" \
           "list a.dpr --mask .a --mask .b --mask .c --mask .d --mask .e --mask .f" "show" "show a.dbb b.dbb"; do
    # shellcheck disable=SC2086
    "$prog" $bad > /dev/null 2>&1
    check "'$bad' is bad usage (2)" test $? -eq 2
done

# --- show ----------------------------------------------------------------------
printf 'Weekly\r\nC:\\EXAMPLES\\LEDGER\\LEDGER.DPR\r\n3/9/24 10:15:00\r\nC:\\B.PAS\r\nc:\\a.pas\r\n\r\n' \
    > "$T/c/week.dbb"
"$prog" show 'c:\week.dbb' > "$T/out"
check "show by DOS path exits 0" test $? -eq 0
check "show prints the header and the entries in list order" same "$T/out" "Set Name: Weekly" \
    'Project Name: C:\EXAMPLES\LEDGER\LEDGER.DPR' "Modified Date/Time: 3/9/24 10:15:00" "File List:" "" \
    'c:\a.pas' 'C:\B.PAS'
"$prog" show "$T/c/week.dbb" > "$T/out2"
check "show by host path gives the same" cmp -s "$T/out" "$T/out2"

printf 'Name\nC:\\P.DPR\n3/9/24\nC:\\B.PAS\n' > "$T/c/lf.dbb"
"$prog" show 'C:\LF.DBB' > "$T/out"
check "a set written with line feeds alone reads as one with CR LF" same "$T/out" "Set Name: Name" \
    'Project Name: C:\P.DPR' "Modified Date/Time: 3/9/24" "File List:" 'C:\B.PAS'

"$prog" show 'C:\MISSING.DBB' > "$T/out" 2> "$T/err"
check "an unreadable set exits 1" test $? -eq 1
check "with message 1012, a blank and the name" grep -qxF 'pelbury: There was an error reading the file C:\MISSING.DBB' "$T/err"

"$prog" --help > "$T/out"
check "--help names list" grep -q "list PROJECT" "$T/out"
check "--help names show" grep -q "show SET" "$T/out"
