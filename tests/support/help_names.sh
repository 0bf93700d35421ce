# Sourced by the tests that hold the manual page and the completion to the
# program's own help. help_names PROGRAM prints one "COMMAND OPTION" line for
# each option that the help names in a command's entry ("top" for the
# program's own options) and "COMMAND -" for each command.
help_names() {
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
    }' | sort -u
}
