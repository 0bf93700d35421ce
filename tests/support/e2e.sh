# Sourced by the end-to-end scripts: a scratch directory $T (removed when
# every check passed, kept for a look when one failed), `check`, `fail` and `skip`,
# `run`, a program directory of the script's own, and one closing line.
set -u
BUILT=${PELBURY_PROGRAM_DIR:?}
SCRIPT=$(basename "$0" .sh)
# Below $TMPDIR (or /tmp); its name has a blank, as a user's directories may.
T=$(mktemp -d "${TMPDIR:-/tmp}/pelbury $SCRIPT.XXXXXX")
fails=0
skipped=""
prog="$BUILT/pelbury"   # the program `run` starts; program_dir changes it
e2e_cleanups=()

e2e_end() {   # e2e_end [STATUS]: the script's status, $? unless given
    local rc=${1:-$?} c
    for c in "${e2e_cleanups[@]}"; do eval "$c" || true; done
    if [ -n "$skipped" ] && [ "$fails" -eq 0 ]; then
        rm -rf "$T"
        echo "$SCRIPT: skipped: $skipped"
        exit 77   # ctest counts it as skipped, not passed
    fi
    if [ "$fails" -eq 0 ] && [ "$rc" -eq 0 ]; then
        rm -rf "$T"
        echo "$SCRIPT: ok"
    else
        [ "$fails" -gt 0 ] && echo "$fails check(s) failed"
        echo "$SCRIPT: FAILED (scratch directory kept: $T)"
        exit 1
    fi
}
trap e2e_end EXIT

# at_end COMMAND: shell text run before the closing line, pass or fail (to
# stop what the script started, or to show what it logged).
at_end() { e2e_cleanups+=("$1"); }

check() {   # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fails=$((fails + 1)); fi
}

skip() {   # skip REASON: the whole script cannot run here
    skipped=$*
    exit 77
}

fail() {   # fail DESCRIPTION: a check that failed where the script cannot go on
    echo "FAIL $*"
    fails=$((fails + 1))
    exit 1
}

# A program directory of the script's own (pelbury, its window program and
# the archiver), so that staging stays out of the build tree: prog is its
# pelbury.
program_dir() {   # program_dir DIR
    P=$1
    mkdir -p "$P"
    cp "$BUILT/pelbury" "$BUILT/pelbury-window" "$BUILT/PKZ.BAT" "$BUILT/PKZIP.EXE" "$P/"
    prog="$P/pelbury"
}

run() {   # run ARGS...: the program with no terminal; sets rc, out, err
    if "$prog" "$@" > "$T/out" 2> "$T/err" < /dev/null; then rc=0; else rc=$?; fi
    out=$(cat "$T/out")
    err=$(cat "$T/err")
}

run_tty() {   # run_tty ARGS...: as run, but with standard error on a terminal
    local command
    printf -v command '%q ' "$prog" "$@"
    printf -v command '%s>%q </dev/null' "$command" "$T/out"
    if script -qec "$command" /dev/null > "$T/err"; then rc=0; else rc=$?; fi
    out=$(cat "$T/out")
    err=$(tr -d '\r' < "$T/err")
}

# The member names of a ZIP archive, sorted, one a line.
members() { unzip -Z1 "$1" | LC_ALL=C sort; }
