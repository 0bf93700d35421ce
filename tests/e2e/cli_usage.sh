#!/usr/bin/env bash
# How the commands read their arguments: a value after its option or its
# '=', a --no- form that the last one given overrides, options before or
# after the source, and for bad usage the first problem in the order given,
# exit 2 and where help is.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
export PELBURY_DRIVES="C=$T/c" XDG_CONFIG_HOME="$T/config"
mkdir -p "$T/c/proj" "$T/config"
printf "program P;\r\nuses\r\n  U in 'U.PAS';\r\n" >"$T/c/proj/P.dpr"
printf 'unit U;' >"$T/c/proj/U.PAS"
printf 'object F end' >"$T/c/proj/U.DFM"
P='C:\PROJ\P.dpr'

# ARGS (one word a field, '|' between fields) -> the message after "pelbury: "
usage_cases=(
  "backup|$P|--to|C:\\|--x=1           => unknown option '--x=1' for backup"
  "list|$P|--totals=1                  => unknown option '--totals=1' for list"
  "list|$P|--                          => unknown option '--' for list"
  "list|-abc|$P                        => unknown option '-abc' for list"
  "list|$P|x|--x                       => list takes one project file"
  "list|--x|$P|x                       => unknown option '--x' for list"
  "list|$P|--mask                      => --mask needs a mask, such as .dfm"
  "list|--mask=.longer|--x             => the mask '.longer' is longer than 4 characters"
  "list|$P|--mask|a|--mask|b|--mask|c|--mask|d|--mask|e|--mask|f => at most five masks can be given"
  "backup|$P                           => backup needs --to DIR"
  "backup|--to|C:\\                    => backup needs a project file (.DPR) or a backup set (.dbb)"
  "report|$P|--pdf=                    => report needs --pdf FILE"
  "verify|$P|--against                 => --against needs a directory or archive"
  "show|$P|--x                         => show takes one backup set file (.dbb)"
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
            "--no-include-dpr|--mask=pas|--include-dpr|$P"; do
  IFS='|' read -r -a args <<<"$form"
  run list "${args[@]}"
  check "list ${args[*]} is list $P --include-dpr --mask .pas" test "$rc" -eq 0 -a "$out" = "$base"
done
check "that list holds the project and the form, the unit masked out" \
  test "$base" = 'C:\PROJ\P.dpr
C:\PROJ\U.DFM'
