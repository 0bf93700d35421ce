#!/usr/bin/env bash
# What the commands print for other programs: --host-paths (every path a
# host path that ls, xargs and rsync can use), list -0 through xargs -0, and
# --json, one document that python3 reads, whose fields hold what the lines
# would have said, the warnings and the exit status.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache" HOME="$T/home"
# The scratch directory's name has a blank, so every host path here has one.
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/proj/sub" "$T/d/copy" "$T/home"
printf "program P;\r\nuses\r\n  U in 'U.PAS',\r\n  V in 'sub\\\\V.PAS',\r\n  Lost in 'LOST.PAS';\r\n{\$R P.RES}\r\n" \
  >"$T/c/proj/P.dpr"
printf 'unit U;' >"$T/c/proj/U.PAS"
printf 'unit V;' >"$T/c/proj/sub/V.PAS"
printf 'res' >"$T/c/proj/P.RES"
printf 'Saved\r\nC:\\PROJ\\P.dpr\r\n1/2/24\r\nC:\\PROJ\\U.PAS\r\nC:\\PROJ\\SUB\\V.PAS\r\n' >"$T/c/SET.DBB"
H="$T/c/proj"
printf 'unit U;' >"$T/d/copy/U.PAS"
printf 'changed' >"$T/d/copy/V.PAS"

# --- --host-paths: COMMAND ARGS (',' between) | EXIT | STDOUT ('@' between lines) ---
cases=(
  "list,C:\\PROJ\\P.dpr|0|$H/P.RES@$H/sub/V.PAS@$H/U.PAS"
  "show,C:\\SET.DBB|0|Set Name: Saved@Project Name: $H/P.dpr@Modified Date/Time: 1/2/24@File List:@$H/sub/V.PAS@$H/U.PAS"
  "check,C:\\SET.DBB|3|$H/P.dpr@$H/P.RES@found nowhere: $H/LOST.PAS, named in $H/P.dpr line 5@2 files the compiler reads are not in the list; 1 file it reads is found nowhere."
  "verify,C:\\SET.DBB,--against,D:\\copy|3|different: $H/sub/V.PAS ($T/d/copy/V.PAS)@1 file is missing from the backup $T/d/copy or different there."
  "backup,C:\\SET.DBB,-n,-t,D:\\copy|3|skip:      $H/sub/V.PAS -> $T/d/copy/V.PAS (already there)@skip:      $H/U.PAS -> $T/d/copy/U.PAS (already there)@Dry run, nothing written: the backup would copy 0 files and leave 2 alone (exit 3)."
)
for c in "${cases[@]}"; do
  IFS='|' read -r command want_rc want <<<"$c"
  IFS=',' read -r -a args <<<"$command"
  run "${args[@]}" --host-paths
  check "${args[*]} --host-paths: exit $want_rc" test "$rc" -eq "$want_rc"
  check "${args[*]} --host-paths: every path a host path" test "$out" = "$(tr '@' '\n' <<<"$want")"
done
run backup 'C:\SET.DBB' -t 'D:\copy' --host-paths
check "backup --host-paths names what it leaves alone by host path" \
  grep -qxF "pelbury: already there, left alone: $T/d/copy/U.PAS" <<<"$err"

# --- -0 through xargs -0 ------------------------------------------------------------
"$prog" list 'C:\PROJ\P.dpr' -0 --host-paths | xargs -0 cat >"$T/catted"
check "list -0 --host-paths | xargs -0 cat reads every listed file" \
  test "$(cat "$T/catted")" = "$(cat "$H/P.RES" "$H/sub/V.PAS" "$H/U.PAS")"
check "list -0 ends each entry with NUL and has no line end" \
  test "$("$prog" list 'C:\PROJ\P.dpr' -0 | od -An -c | tr -s ' \n' ' ')" \
     = " C : \\ P R O J \\ P . R E S \\0 C : \\ P R O J \\ S U B \\ V . P A S \\0 C : \\ P R O J \\ U . P A S \\0 "

# --- --json: one document, its fields ----------------------------------------------
# jsoncase ARGS...: runs the command with --json; the document must be all of
# standard output and parse; the checks below read it as $T/doc.json.
jsoncase() {
  run "$@" --json
  printf '%s' "$out" >"$T/doc.json"
  check "$*: standard output is one JSON document" python3 -m json.tool "$T/doc.json" /dev/null
  check "$*: its exit status is the program's ($rc)" \
    python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(d["exit"] != int(sys.argv[2]))' "$T/doc.json" "$rc"
}
# fields PYTHON: the expression, on the document d, is true.
fields() {
  python3 -c 'import json,os,sys; d=json.load(open(sys.argv[1])); T=sys.argv[2]; sys.exit(not eval("(" + sys.argv[3] + ")"))' \
    "$T/doc.json" "$T" "$1"
}

jsoncase list 'C:\PROJ\P.dpr'
check "list: entries with DOS path, host path and size" fields '
  [(e["path"], e["host"], e["size"]) for e in d["entries"]] == [
    ("C:\\PROJ\\P.RES", T + "/c/proj/P.RES", 3), ("C:\\PROJ\\SUB\\V.PAS", T + "/c/proj/sub/V.PAS", 7),
    ("C:\\PROJ\\U.PAS", T + "/c/proj/U.PAS", 7)] and d["files"] == 3 and d["bytes"] == 17'
check "list: the missing unit is a warning, the outcome done" fields '
  d["command"] == "list" and d["source"] == "C:\\PROJ\\P.dpr" and d["outcome"] == "done"
  and len(d["warnings"]) == 1 and "LOST.PAS" in d["warnings"][0]'
check "list: the warning went to standard error as well" grep -q 'LOST.PAS' <<<"$err"

jsoncase show 'C:\SET.DBB'
check "show: the set's name, project, date and entries" fields '
  d["setName"] == "Saved" and d["project"]["host"] == T + "/c/proj/P.dpr" and d["date"] == "1/2/24"
  and [e["host"] for e in d["entries"]] == [T + "/c/proj/sub/V.PAS", T + "/c/proj/U.PAS"]'

jsoncase check 'C:\SET.DBB'
check "check: what the list lacks and what is found nowhere" fields '
  [e["path"] for e in d["lacking"]] == ["C:\\PROJ\\P.dpr", "C:\\PROJ\\P.RES"]
  and [(m["kind"], m["name"], m["namedIn"]["path"], m["line"]) for m in d["nowhere"]]
      == [("unit", "C:\\PROJ\\LOST.PAS", "C:\\PROJ\\P.DPR", 5)] and d["outcome"] == "incomplete"'

jsoncase verify 'C:\SET.DBB' --against 'D:\copy'
check "verify: each difference with the copy it was compared with" fields '
  [(x["kind"], x["entry"]["path"], x["copy"]["host"]) for x in d["differences"]]
      == [("different", "C:\\PROJ\\SUB\\V.PAS", T + "/d/copy/V.PAS")] and d["against"]["host"] == T + "/d/copy"'

jsoncase backup 'C:\SET.DBB' -t 'D:\copy' -n
check "backup -n: what it would do, and that it would leave both alone" fields '
  d["dryRun"] and [(p["action"], p["entry"]["path"], p["destination"]["host"]) for p in d["planned"]]
      == [("skip", "C:\\PROJ\\SUB\\V.PAS", T + "/d/copy/V.PAS"), ("skip", "C:\\PROJ\\U.PAS", T + "/d/copy/U.PAS")]
  and len(d["leftAlone"]) == 2 and d["exit"] == 3'
jsoncase backup 'C:\SET.DBB' -t 'D:\copy' -nzy
check "backup -nzy: the members and the archive it would make" fields '
  [(p["action"], p.get("member"), p.get("replaces")) for p in d["planned"]]
      == [("pack", "V.PAS", None), ("pack", "U.PAS", None), ("archive", None, False)]
  and d["planned"][2]["destination"]["host"] == T + "/d/copy/P.ZIP" and d["exit"] == 0'
mkdir -p "$T/d/fresh"
jsoncase backup 'C:\SET.DBB' -t 'D:\fresh' -q
check "backup: what it copied, the outcome done" fields '
  d["copied"] == 2 and d["ending"] == "done" and d["leftAlone"] == [] and d["outcome"] == "done"'
check "backup: the copies are made" test -f "$T/d/fresh/U.PAS" -a -f "$T/d/fresh/V.PAS"

jsoncase list 'C:\PROJ\NONE.DPR'
check "a failure: the document says it, with the message standard error has" fields '
  d["outcome"] == "failed" and d["exit"] == 1 and d["message"].startswith("Cannot open file C:\\PROJ\\NONE.DPR")'
jsoncase backup 'C:\SET.DBB' -t 'D:\none'
check "a destination that is not there: named as typed" fields 'd["message"] == "no such directory D:\\none"'

run list 'C:\PROJ\P.dpr' --json --bogus
check "bad usage prints no document (exit 2)" test "$rc" -eq 2 -a -z "$out"
run list 'C:\PROJ\P.dpr' --json -0
check "--json with -0 is bad usage" test "$rc" -eq 2 -a -z "$out"
