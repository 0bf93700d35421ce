# Sourced by the tests that hold the manual page and the completion to the
# program's own help. help_names PROGRAM prints one "COMMAND OPTION" line for
# each option that the help names in a command's entry ("top" for the
# program's own options) or in the command's own help (pelbury COMMAND
# --help, letters and long names), and "COMMAND -" for each command.
help_names() {
  local command
  {
    "$1" --help | awk '
      /^Commands:/ { section = "commands"; next }
      /^Options:/ { section = "options"; command = "top"; next }
      /^$/ { section = ""; command = "" }
      section == "commands" && /^  [a-z]/ { command = $1; print command, "-" }
      command != "" {
        while (match($0, /--[a-z][a-z-]*/)) {
          print command, substr($0, RSTART, RLENGTH)
          $0 = substr($0, RSTART + RLENGTH)
        }
      }'
    for command in $("$1" --help | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }'); do
      "$1" "$command" --help | awk -v command="$command" '
        /^Options:/ { on = 1; next }
        /^$/ { on = 0 }
        on && /^  +-/ {
          sub(/^ +/, "")
          # The names, up to the gap before what the option does.
          names = $0
          sub(/  .*/, "", names)
          n = split(names, parts, /[ ,]+/)
          for (i = 1; i <= n; i++) if (parts[i] ~ /^--?[a-z0-9]/) print command, parts[i]
        }'
    done
  } | sort -u
}
