#!/usr/bin/env bash
# The bash completion loads under bash-completion, completes commands,
# options and the files each argument takes, and offers every command and
# option that the program's help names.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
source "$PELBURY_SOURCE_DIR/tests/support/help_names.sh"
set -eo pipefail
script="$PELBURY_SOURCE_DIR/resources/pelbury.bash-completion"
cd "$T"
touch ledger.dpr SET.DBB notes.txt report.pdf demo.lpr Demo.LPI OLD.DPR
mkdir out

# completions LINE: what a Tab at the end of LINE offers, sorted, on one line.
completions() {
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    line=$2
    # The words as readline breaks them: at blanks and around "=".
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *[\ =] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    read -r _ _ function _ <<<"$(complete -p pelbury)"
    "$function" pelbury "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' _ "$script" "$1"
}

cases=(
  "pelbury b|backup backups"
  "pelbury |Demo.LPI OLD.DPR SET.DBB backup backups check demo.lpr ledger.dpr list out report restore show verify"
  "pelbury v|verify"
  "pelbury -|--classic --help --version"
  "pelbury list ledger.dpr --|--complete --help --host-paths --include-dpr --json --mask --no-complete --no-include-dpr --null --totals"
  "pelbury list |Demo.LPI OLD.DPR demo.lpr ledger.dpr out"
  "pelbury list ledger.dpr --mask |"
  "pelbury show |SET.DBB out"
  "pelbury backup |Demo.LPI OLD.DPR SET.DBB demo.lpr ledger.dpr out"
  "pelbury check x --|--complete --help --host-paths --include-dpr --json --no-complete --no-include-dpr"
  "pelbury backup SET.DBB --k|--keep --keep-dates --keep-folders"
  "pelbury restore SET.DBB --|--complete --dry-run --from --help --include-dpr --no-complete --no-include-dpr --overwrite --to"
  "pelbury backup SET.DBB --m|--mkdir"
  "pelbury backup SET.DBB --to |out"
  "pelbury backup SET.DBB --to=|out"
  "pelbury backup SET.DBB -t |out"
  "pelbury backup SET.DBB -z|-z"
  "pelbury show SET.DBB -|--help --host-paths --json -h"
  "pelbury report x --|--complete --help --no-complete --pdf"
  "pelbury backup SET.DBB --zip=|"
  "pelbury report ledger.dpr --pdf |out report.pdf"
  "pelbury report ledger.dpr --pdf=r|report.pdf"
  "pelbury verify SET.DBB --|--against --complete --help --host-paths --include-dpr --json --keep-folders --no-complete --no-include-dpr --no-keep-folders"
  "pelbury list -- -|"
  "pelbury frob |"
)
for c in "${cases[@]}"; do
  line=${c%%|*} want=${c#*|}
  got=$(completions "$line")
  [ "$got" = "$want" ] || fail "'$line': got '$got', want '$want'"
done

# Every option of the help, for the command whose entry names it.
while read -r command option; do
  if [ "$option" = - ]; then
    offered=$(completions "pelbury ")
  elif [ "$command" = top ]; then
    offered=$(completions "pelbury -")
  else
    offered=$(completions "pelbury $command x -")
  fi
  want=$([ "$option" = - ] && printf '%s' "$command" || printf '%s' "$option")
  [[ " $offered " == *" $want "* ]] || fail "'$want' is not offered for $command: $offered"
done <<<"$(help_names "$prog")"
