#!/usr/bin/env bash
# The built program answers --version and --help, refuses unknown commands
# with exit code 2, and installs as a program directory with a link, a
# desktop entry, the set file type, the manual page and the bash completion.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
set -eo pipefail

[ "$("$prog" --version)" = "Pelbury v1.1" ] || fail "--version"
"$prog" --help | grep -q -- "--version" || fail "--help lists --version"
run --no-such-thing
[ "$rc" -eq 2 ] || fail "unknown option gave $rc, not 2"

build=$(dirname "$PELBURY_PROGRAM_DIR")
dest="$T/install"
cmake --install "$build" --prefix "$dest/usr" >/dev/null
[ -L "$dest/usr/bin/pelbury" ] || fail "no bin/pelbury link"
[ -x "$dest/usr/lib/pelbury/pelbury" ] || fail "no program directory"
for f in applications/pelbury.desktop mime/packages/pelbury.xml man/man1/pelbury.1.gz \
         bash-completion/completions/pelbury; do
  [ -f "$dest/usr/share/$f" ] || fail "no share/$f"
done
# Installed compressed, the page still reads as the one in the tree.
zcat "$dest/usr/share/man/man1/pelbury.1.gz" | cmp -s - "$PELBURY_SOURCE_DIR/resources/pelbury.1" \
  || fail "the installed manual page differs from resources/pelbury.1"
# Everything that ships beside the built program, but not what a ZIP backup
# run in place may have staged there.
for f in "$PELBURY_PROGRAM_DIR"/*; do
  name=$(basename "$f")
  [ "$name" = Temp ] || [ -f "$dest/usr/lib/pelbury/$name" ] || fail "no lib/pelbury/$name"
done
# The installed program finds its own directory through the link.
[ "$("$dest/usr/bin/pelbury" --version)" = "Pelbury v1.1" ] || fail "installed --version"
