#!/usr/bin/env bash
# pelbury(1) renders without a warning, has a NAME line that whatis can read,
# and documents every command and option that the program's help names.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
source "$PELBURY_SOURCE_DIR/tests/support/help_names.sh"
set -eo pipefail
page="$PELBURY_SOURCE_DIR/resources/pelbury.1"

out=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
[ -z "$out" ] || fail "groff warns: $out"
out=$(MANWIDTH=80 man --warnings=all -P cat -l "$page" 2>&1 >/dev/null)
[ -z "$out" ] || fail "man warns: $out"
[ "$(lexgrog "$page")" = "$page: \"pelbury - back up the source files of a Delphi project\"" ] \
  || fail "NAME: $(lexgrog "$page" || true)"

names=$(help_names "$prog")
[ -n "$names" ] || fail "the program's help names nothing"
while read -r command option; do
  if [ "$option" = - ]; then
    grep -qx "\.B pelbury $command" "$page" || fail "no synopsis line for $command"
    grep -q "^\.BI \"$command " "$page" || fail "no entry for $command"
  elif [[ $option == -? ]]; then
    # A letter, not the start of a longer name.
    grep -qE -- "\\\\${option}([^a-zA-Z0-9-]|\$)" "$page" || fail "$option ($command) is not in the page"
  else
    grep -qF -- "${option//-/\\-}" "$page" || fail "$option ($command) is not in the page"
  fi
done <<<"$names"
