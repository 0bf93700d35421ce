#!/usr/bin/env bash
# How the commands read their arguments: a value after its option, its '='
# or its letter, letters run together, a --no- form that the last one given
# overrides, options before or after the source, "--" before the source, each
# command's own help, and for bad usage the first problem in the order
# given, exit 2 and where help is.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
export PELBURY_DRIVES="C=$T/c" XDG_CONFIG_HOME="$T/config"
mkdir -p "$T/c/proj" "$T/config"
printf "program P;\r\nuses\r\n  U in 'U.PAS';\r\n" >"$T/c/proj/P.dpr"
printf 'unit U;' >"$T/c/proj/U.PAS"
printf 'object F end' >"$T/c/proj/U.DFM"
cp "$T/c/proj/P.dpr" "$T/c/proj/-P.dpr"
P='C:\PROJ\P.dpr'

# ARGS (one word a field, '|' between fields) -> the message after "pelbury: "
usage_cases=(
  "backup|$P|--to|C:\\|--x=1           => unknown option '--x=1' for backup"
  "list|$P|--totals=1                  => unknown option '--totals=1' for list"
  "list|-abc|$P                        => unknown option '-a' for list"
  "backup|$P|-zx|-t|C:\\              => unknown option '-x' for backup"
  "backup|$P|-zyt                      => --to needs a directory"
  "backup|$P|-t                        => --to needs a directory"
  "list|--|$P|--                       => list takes one project file"
  "list|$P|x|--x                       => list takes one project file"
  "list|--x|$P|x                       => unknown option '--x' for list"
  "list|$P|--mask                      => --mask needs a mask, such as .dfm"
  "list|--mask=.longer|--x             => the mask '.longer' is longer than 4 characters"
  "list|$P|--mask|a|--mask|b|--mask|c|--mask|d|--mask|e|--mask|f => at most five masks can be given"
  "backup|$P                           => backup needs --to DIR"
  "backup|--to|C:\\                    => backup needs a project file (.DPR) or a backup set (.dbb)"
  "report|$P|--pdf=                    => report needs --pdf FILE"
  "verify|$P|--against                 => --against needs a directory or archive"
  "show|$P|--x                         => unknown option '--x' for show"
  "show|$P|x.dbb                       => show takes one backup set file (.dbb)"
  "check|$P|--complete=yes             => unknown option '--complete=yes' for check"
)
for c in "${usage_cases[@]}"; do
  IFS='|' read -r -a args <<<"$(sed 's/ *=>.*//' <<<"$c")"
  want="pelbury: $(sed 's/.*=> //' <<<"$c")"
  run "${args[@]}"
  check "${args[*]}: exit 2" test "$rc" -eq 2
  check "${args[*]}: says '$want' and where help is" test "$err" = "$want
Try 'pelbury --help'."
done

# The same list however its options are written.
run list "$P" --include-dpr --mask .pas
base=$out
for form in "--mask=.pas|$P|--include-dpr" "$P|--mask|pas|--no-include-dpr|--include-dpr" \
            "--no-include-dpr|--mask=pas|--include-dpr|$P" "--include-dpr|--mask|.pas|--|$P"; do
  IFS='|' read -r -a args <<<"$form"
  run list "${args[@]}"
  check "list ${args[*]} is list $P --include-dpr --mask .pas" test "$rc" -eq 0 -a "$out" = "$base"
done
check "that list holds the project and the form, the unit masked out" \
  test "$base" = 'C:\PROJ\P.dpr
C:\PROJ\U.DFM'

# "--" ends the options: a source that begins with '-' is a source.
run list --include-dpr --mask .pas -- "$T/c/proj/-P.dpr"
check "list -- -P.dpr lists that project" test "$rc" -eq 0 -a "$out" = 'C:\proj\-P.dpr
C:\PROJ\U.DFM'

# Letters, alone or run together, are their long options.
mkdir -p "$T/c/long" "$T/c/short"
for c in "long|--zip|--yes|--quiet|--keep-folders|--keep-dates|--complete|--overwrite|--to|C:\\LONG" \
         "short|-zyq|-kdco|-t|C:\\SHORT" "short|-zyqkdcotC:\\SHORT" "short|-zyqkdcot|C:\\SHORT"; do
  IFS='|' read -r -a args <<<"$c"
  run backup "$P" "${args[@]:1}"
  check "backup ${args[*]:1}: exit 0, nothing said" test "$rc" -eq 0 -a -z "$err$out"
done
check "the letters make the archive the long options make" \
  test "$(members "$T/c/short/P.ZIP")" = "$(members "$T/c/long/P.ZIP")" -a "$(members "$T/c/long/P.ZIP")" = 'P.dpr
U.DFM
U.PAS'

# Each command's help: its own synopsis, every option, an example; exit 0.
for command in list show backup report check verify; do
  for h in -h --help; do
    run "$command" "$h"
    check "$command $h: exit 0, on standard output only" test "$rc" -eq 0 -a -z "$err"
    check "$command $h: its synopsis, its options and an example" \
      grep -qz "^Usage: pelbury $command .*Options:.*  -h, --help .*Example:.*  pelbury $command " <<<"$out"
  done
done
run backup "$P" --to 'C:\' --help
check "help given with a run's options shows the help, runs nothing" test "$rc" -eq 0 -a ! -e "$T/c/P.dpr"

# The program's help names, in each command's entry, every option the
# command's own help lists (--host-paths and --json, which several take, are
# named once below the commands).
run --help
top=$out
for command in list show backup report check verify restore backups; do
  entry=$(awk -v c="$command" '/^Commands:/ { on = 1; next } /^$/ { on = 0 }
                               on && /^  [a-z]/ { name = $1 } on && name == c' <<<"$top")
  run "$command" --help
  for option in $(awk '/^Options:/ { on = 1; next } /^$/ { on = 0 } on' <<<"$out" | grep -o -- '--[a-z][a-z0-9-]*' |
                  grep -vx -e '--no-.*' -e '--help' -e '--host-paths' -e '--json' | sort -u); do
    check "--help names $option in the $command entry" grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$entry"
  done
done
