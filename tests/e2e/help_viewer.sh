#!/usr/bin/env bash
# The built help viewer as the program uses it: started by a request, reused
# by later ones, ended by quit.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
set -eo pipefail

viewer="$BUILT/pelbury-help"
[ -x "$viewer" ] || fail "no viewer at $viewer"
[ -f "$BUILT/PELBURY.HLP" ] || fail "PELBURY.HLP is not beside the viewer"

pid=""
at_end 'if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi'
at_end 'if [ "$fails" -gt 0 ] && [ -s "$T/viewer.err" ]; then echo "viewer said:"; cat "$T/viewer.err"; fi'
export QT_QPA_PLATFORM=offscreen
export PELBURY_HELP_SERVER="$T/help.sock"
export HOME="$T" XDG_CONFIG_HOME="$T/config"

# Polls until the command succeeds, for at most ten seconds.
wait_until() {
  local i
  for ((i = 0; i < 500; i++)); do
    if "$@"; then return 0; fi
    sleep 0.02
  done
  return 1
}
serving() { [ -S "$PELBURY_HELP_SERVER" ]; }
alive() { kill -0 "$pid" 2>/dev/null; }
ended() { ! alive; }

# Quit with no viewer running ends at once and starts nothing.
timeout 10 "$viewer" --quit || fail "quit with no viewer running failed"
serving && fail "quit started a viewer"

# A bad command line is refused with the usage.
set +e
timeout 10 "$viewer" --context nine 2>"$T/err"
status=$?
set -e
[ "$status" -eq 2 ] || fail "bad usage gave exit status $status"
grep -q "Usage: pelbury-help" "$T/err" || fail "no usage text for bad usage"

# The first request starts the viewer, which stays and serves.
"$viewer" --context 20 2>"$T/viewer.err" &
pid=$!
wait_until serving || fail "the viewer never opened its server"
alive || fail "the viewer ended after its first request"

# Later starts hand their request to the running viewer and end.
for req in "--context 1" "--context 19" "--context 21" "--contents" "--search" "--search=zip" "--help-on-help"; do
  # shellcheck disable=SC2086
  timeout 10 "$viewer" $req PELBURY.HLP 2>>"$T/viewer.err" || fail "forwarding $req failed"
done
alive || fail "the running viewer ended while serving requests"

# Quit ends the running viewer and frees its server name.
timeout 10 "$viewer" --quit || fail "quit failed"
wait_until ended || fail "the viewer is still running after quit"
wait "$pid" || fail "the viewer ended with status $?"
pid=""
! serving || fail "the server is still there after quit"
