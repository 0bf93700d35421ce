#!/usr/bin/env bash
# backup --dry-run: the checks of a real run, one line for each file it
# would copy or pack, and the exit status the real run then has; the
# destination, the staging directory and the archive stay byte for byte as
# they were, and no directory is made.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$T/c/proj/sub" "$T/c/other" "$T/home" "$T/prog/Temp"
printf "program P;\r\nuses\r\n  U in 'U.PAS',\r\n  V in 'sub\\\\V.PAS';\r\n" >"$T/c/proj/P.dpr"
printf 'unit U;' >"$T/c/proj/U.PAS"
printf 'unit V;' >"$T/c/proj/sub/V.PAS"
printf 'unit U; { other }' >"$T/c/other/U.PAS"
# A set whose two files share a name, and one whose file is gone.
printf 'Two\r\nC:\\PROJ\\P.dpr\r\n1/2/24\r\nC:\\PROJ\\U.PAS\r\nC:\\OTHER\\U.PAS\r\n' >"$T/c/TWO.DBB"
printf 'Gone\r\nC:\\PROJ\\P.dpr\r\n1/2/24\r\nC:\\PROJ\\U.PAS\r\nC:\\PROJ\\GONE.PAS\r\n' >"$T/c/GONE.DBB"

# Every file below the directories a run may touch: name, size, mode, time, bytes.
snapshot() {
  (cd "$T" && find d prog cache -printf '%p %s %m %T@\n' 2>/dev/null | LC_ALL=C sort
   find d prog cache -type f -exec md5sum {} + 2>/dev/null | LC_ALL=C sort)
}
# The destination D:\dest as the case needs it: empty, or with U.PAS and P.ZIP there.
fresh_destination() {   # fresh_destination empty|full
  rm -rf "$T/d" && mkdir -p "$T/d/dest"
  if [ "$1" = full ]; then printf 'old' >"$T/d/dest/U.PAS"; printf 'not a zip' >"$T/d/dest/P.ZIP"; fi
}

# SOURCE|DESTINATION STATE|OPTIONS (',' between words)|EXIT|PLAN LINES (';' between)
cases=(
  "C:\\PROJ\\P.dpr|empty||0|copy:      C:\\PROJ\\SUB\\V.PAS -> D:\\DEST\\V.PAS;copy:      C:\\PROJ\\U.PAS -> D:\\DEST\\U.PAS"
  "C:\\PROJ\\P.dpr|full||3|copy:      C:\\PROJ\\SUB\\V.PAS -> D:\\DEST\\V.PAS;skip:      C:\\PROJ\\U.PAS -> D:\\DEST\\U.PAS (already there)"
  "C:\\PROJ\\P.dpr|full|-o|0|copy:      C:\\PROJ\\SUB\\V.PAS -> D:\\DEST\\V.PAS;replace:   C:\\PROJ\\U.PAS -> D:\\DEST\\U.PAS"
  "C:\\PROJ\\P.dpr|full|-k|3|copy:      C:\\PROJ\\SUB\\V.PAS -> D:\\dest\\sub\\V.PAS;skip:      C:\\PROJ\\U.PAS -> D:\\dest\\U.PAS (already there)"
  "C:\\PROJ\\P.dpr|empty|-zy|0|pack:      C:\\PROJ\\SUB\\V.PAS -> V.PAS;pack:      C:\\PROJ\\U.PAS -> U.PAS;archive:   D:\\dest\\P.ZIP (new)"
  "C:\\PROJ\\P.dpr|full|-zyk|0|pack:      C:\\PROJ\\SUB\\V.PAS -> sub/V.PAS;pack:      C:\\PROJ\\U.PAS -> U.PAS;archive:   D:\\dest\\P.ZIP (replaces the one there)"
  "C:\\PROJ\\P.dpr|empty|-z|3|"
  "C:\\TWO.DBB|empty||3|copy:      C:\\PROJ\\U.PAS -> D:\\DEST\\U.PAS"
  "C:\\GONE.DBB|empty||1|"
  "C:\\GONE.DBB|empty|-zy|1|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r source state options want_rc plan <<<"$c"
  IFS=',' read -r -a opts <<<"$options"
  name="$source ${opts[*]} into a destination $state"
  fresh_destination "$state"
  before=$(snapshot)
  run backup "$source" --to 'D:\dest' "${opts[@]}" --dry-run
  check "$name: the dry run exits $want_rc" test "$rc" -eq "$want_rc"
  check "$name: nothing written anywhere" test "$(snapshot)" = "$before"
  check "$name: one line for each file" test "$(grep -v '^Dry run' <<<"$out")" = "$(tr ';' '\n' <<<"$plan")"
  check "$name: the closing line says how it would end" \
    grep -qx "Dry run, nothing written: the backup would .* (exit $want_rc)\." <<<"$out"
  run backup "$source" --to 'D:\dest' "${opts[@]}"
  check "$name: the real run ends as the dry run said" test "$rc" -eq "$want_rc"
done

# A dry run makes no directory, not even with --mkdir, and no staging directory.
rm -rf "$T/d" "$T/prog/Temp" "$T/cache" && mkdir -p "$T/d"
run backup 'C:\PROJ\P.dpr' --to 'D:\new\deeper' --mkdir -n
check "--mkdir -n: exit 0, the directory named as one it would make" \
  test "$rc" -eq 0 -a "$(head -1 <<<"$out")" = 'make:      D:\new\deeper'
check "--mkdir -n: no directory made" test -z "$(ls -A "$T/d")"
run backup 'C:\PROJ\P.dpr' --to 'D:\new\deeper' --mkdir -nzy
check "--zip --mkdir -n: no directory made, no staging directory" \
  test "$rc" -eq 0 -a -z "$(ls -A "$T/d")" -a ! -e "$T/prog/Temp" -a ! -e "$T/cache"
run backup 'C:\PROJ\P.dpr' --to 'D:\new\deeper' -n
check "without --mkdir a missing directory fails as in a run" \
  test "$rc" -eq 1 -a "$err" = 'pelbury: no such directory D:\new\deeper' -a -z "$out"

# Dated and update runs plan what they would do as well: into the dated
# name the run would take, and only what changed since the last update.
rm -rf "$T/d" && mkdir -p "$T/d/dest"
run backup 'C:\PROJ\P.dpr' --to 'D:\dest' --update
run backup 'C:\PROJ\P.dpr' --to 'D:\dest' --update -n
check "--update -n after an update: nothing to copy, both up to date" \
  test "$rc" -eq 0 -a "$out" = 'Dry run, nothing written: the backup would copy 0 files, 2 up to date (exit 0).'
printf 'unit U; { changed }' >"$T/c/proj/U.PAS"
run backup 'C:\PROJ\P.dpr' --to 'D:\dest' --update -n
check "--update -n: only the changed file is planned" \
  test "$(grep -v '^Dry run' <<<"$out")" = 'replace:   C:\PROJ\U.PAS -> D:\DEST\U.PAS'
before=$(snapshot)
run backup 'C:\PROJ\P.dpr' --to 'D:\dest' --dated -n
check "--dated -n: each file into the dated folder" \
  grep -qiE '^copy: +C:\\PROJ\\U\.PAS -> D:\\DEST\\P-[0-9]{8}-[0-9]{6}\\U\.PAS$' <<<"$out"
run backup 'C:\PROJ\P.dpr' --to 'D:\dest' --dated --keep 1 -zyn
check "--dated -zn: the dated archive named" \
  grep -qiE '^archive: +D:\\dest\\P-[0-9]{8}-[0-9]{6}\.ZIP \(new\)$' <<<"$out"
check "dated dry runs make no folder, archive or staging" test "$(snapshot)" = "$before"
