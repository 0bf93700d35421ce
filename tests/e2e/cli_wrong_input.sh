#!/bin/bash
# What the command line makes of input it cannot use: a file that is no backup
# set or no project, a path on a drive the table does not map, a malformed
# drive table, the window without a display; and of input that is only written
# differently: a set with line feeds alone, a mask without its dot.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/proj" "$T/d" "$HOME"
printf "program P;\r\nuses\r\n  Unit1 in 'UNIT1.PAS';\r\n" > "$T/c/proj/P.DPR"
printf 'unit Unit1;' > "$T/c/proj/UNIT1.PAS"
printf 'object Form1: TForm1\r\nend\r\n' > "$T/c/proj/UNIT1.DFM"
printf 'root:x:0:0:root:/root:/bin/bash\nbin:x:2:2:bin:/bin:/usr/sbin/nologin\nsys:x:3:3:sys:/dev:/usr/sbin/nologin\n' \
    > "$T/c/passwd"
cp "$T/c/passwd" "$T/c/passwd.dbb"
printf 'web01\n' > "$T/c/hostname"
head -c 4096 "$prog" > "$T/c/binary.dbb"

# --- no backup set: every command that takes one refuses it by the name typed -------
bad_sets=("C:\\PROJ\\P.DPR" "$T/c/passwd" "c:\\passwd.dbb" "$T/c/binary.dbb")
for typed in "${bad_sets[@]}"; do
    run show "$typed"
    check "show $typed: exit 1, nothing printed" test "$rc" -eq 1 -a -z "$out"
    check "show $typed: named as typed" test "$err" = "pelbury: $typed is not a backup set"
done
refused_set() {   # refused_set COMMAND [OPTION...]: COMMAND c:\passwd.dbb OPTION...
    run "$1" 'c:\passwd.dbb' "${@:2}"
    check "$1 refuses a .dbb that is no set" test "$rc" -eq 1 -a "$err" = 'pelbury: c:\passwd.dbb is not a backup set'
}
refused_set backup --to 'D:\new' --mkdir
refused_set check
refused_set verify --against 'D:\'
refused_set report --pdf "$T/r.pdf"
check "and backup --mkdir made no directory for it" test ! -e "$T/d/new"
check "nor report a PDF" test ! -e "$T/r.pdf"

# --- no project: list, backup, check refuse it --------------------------------------
refused_project() {   # refused_project COMMAND TYPED [OPTION...]
    run "$1" "$2" "${@:3}"
    check "$1 $2: exit 1, named as typed" test "$rc" -eq 1 \
        -a "$err" = "pelbury: $2 does not look like a Delphi or Lazarus project"
}
for typed in "$T/c/hostname" 'C:\passwd' 'c:\proj\..\hostname'; do
    refused_project list "$typed"
    refused_project backup "$typed" --to 'D:\new' --mkdir
    refused_project check "$typed"
done
check "no directory was made for a wrong project" test ! -e "$T/d/new"
# A Lazarus project file whose program is not there, or is no project: the
# program is named, not the .lpi that names it.
mkdir -p "$T/c/laz"
printf '<?xml version="1.0"?>\n<CONFIG><ProjectOptions><Units Count="1"><Unit0><Filename Value="demo.lpr"/>%s\n' \
    '<IsPartOfProject Value="True"/></Unit0></Units></ProjectOptions></CONFIG>' > "$T/c/laz/demo.lpi"
for command in list check; do
    run "$command" 'C:\LAZ\DEMO.LPI'
    check "$command of an .lpi without its program names the program" \
        test "$rc" -eq 1 -a "$err" = 'pelbury: Cannot open file C:\LAZ\DEMO.LPR: File not found'
done
printf 'web01\n' > "$T/c/laz/demo.lpr"
for command in list check; do
    run "$command" 'C:\LAZ\DEMO.LPI'
    check "$command of an .lpi whose program is no project names the program" \
        test "$rc" -eq 1 -a "$err" = 'pelbury: C:\LAZ\DEMO.LPR does not look like a Delphi or Lazarus project'
done
run list 'C:\PROJ\P.DPR'
check "a project still lists" test "$rc" -eq 0 -a "$out" = $'C:\\PROJ\\UNIT1.DFM\nC:\\PROJ\\UNIT1.PAS'

# --- a set with line feeds alone is read, and backed up, like one with CR LF --------
printf 'Nightly\nC:\\PROJ\\P.DPR\n3/9/24 10:15:00\nC:\\PROJ\\UNIT1.PAS\nC:\\PROJ\\UNIT1.DFM\n' > "$T/c/lf.dbb"
run backup 'C:\LF.DBB' --to 'D:\lf' --mkdir
check "an LF-only set backs up" test "$rc" -eq 0 -a "$(ls "$T/d/lf" | tr '\n' ' ')" = "UNIT1.DFM UNIT1.PAS "
check "every file whole" cmp -s "$T/d/lf/UNIT1.PAS" "$T/c/proj/UNIT1.PAS"

# --- masks are extensions, with or without their dot ----------------------------------
for mask in dfm .dfm DFM; do
    run list 'C:\PROJ\P.DPR' --mask "$mask"
    check "--mask $mask leaves out the form" test "$rc" -eq 0 -a "$out" = 'C:\PROJ\UNIT1.PAS'
done
run list 'C:\PROJ\P.DPR' --mask html
check "--mask html is too long once it has its dot" \
    test "$rc" -eq 2 -a "$(head -1 "$T/err")" = "pelbury: the mask '.html' is longer than 4 characters"

# --- drives: a letter the table does not map, a table entry that names no drive -------
unmapped="pelbury: drive Q: is not mapped (PELBURY_DRIVES)"
unmapped() {   # unmapped ARG...: a command with a path on drive Q
    run "$@"
    check "$*: exit 1, naming the drive and the table" test "$rc" -eq 1 -a "$err" = "$unmapped"
}
unmapped list 'q:\P.DPR'
unmapped show 'Q:\S.DBB'
unmapped check 'Q:P.DPR'
unmapped backup 'C:\PROJ\P.DPR' --to 'Q:\'
unmapped backup 'Q:\S.DBB' --to 'D:\'
unmapped verify 'C:\PROJ\P.DPR' --against 'Q:\OLD.ZIP'
unmapped report 'C:\PROJ\P.DPR' --pdf 'Q:\R.PDF'
PELBURY_DRIVES="C=$T/c;;D;1=/x;D=$T/d;" run list 'C:\PROJ\P.DPR' --include-dpr
check "entries that name no drive are each named once, the rest is used" test "$rc" -eq 0 -a "$err" = \
"pelbury: PELBURY_DRIVES: 'D' is not LETTER=DIRECTORY and is left out
pelbury: PELBURY_DRIVES: '1=/x' is not LETTER=DIRECTORY and is left out"
# The report is drawn by the window program that pelbury starts: still once.
PELBURY_DRIVES="C=$T/c;D" run report 'C:\PROJ\P.DPR' --pdf "$T/r.pdf"
check "once also through the window program" test "$rc" -eq 0 -a \
    "$(grep -cx "pelbury: PELBURY_DRIVES: 'D' is not LETTER=DIRECTORY and is left out" "$T/err")" -eq 1

# --- the window without a display: one line, exit 1 --------------------------------------
nodisplay="pelbury: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); the commands work without one: pelbury --help"
no_display() {   # no_display PROGRAM [ARG...]: the window's start without a display
    if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" > "$T/out" 2> "$T/err" < /dev/null; then rc=0; else rc=$?; fi
    check "$(basename "$1") ${*:2} without a display: exit 1" test "$rc" -eq 1
    check "$(basename "$1") ${*:2} without a display: that one line, nothing else" \
        test "$(cat "$T/err")" = "$nodisplay" -a ! -s "$T/out"
}
no_display "$prog"
no_display "$prog" --classic
no_display "$prog" 'C:\LF.DBB'
no_display "$T/prog/pelbury-window"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" list 'C:\PROJ\P.DPR' --include-dpr > "$T/out" 2> "$T/err"
check "the commands run without one" test $? -eq 0 -a -s "$T/out" -a ! -s "$T/err"

# --- a path the user typed that is not there is named as typed ---------------------
cd "$T/c"
# ARGS (',' between) | the message after "pelbury: "
missing_cases=(
  "list,proj/none.dpr|Cannot open file proj/none.dpr: File not found"
  "check,proj/none.dpr|Cannot open file proj/none.dpr: File not found"
  "show,proj/none.dbb|There was an error reading the file proj/none.dbb"
  "backup,proj/P.DPR,--to,no/where|no such directory no/where"
  "verify,proj/P.DPR,--against,no/where.zip|Cannot read no/where.zip as a ZIP archive"
)
for c in "${missing_cases[@]}"; do
  IFS='|' read -r command want <<<"$c"
  IFS=',' read -r -a args <<<"$command"
  run "${args[@]}"
  check "${args[*]}: exit 1, naming the path as typed" test "$rc" -eq 1 -a "$err" = "pelbury: $want"
done
cd - > /dev/null
