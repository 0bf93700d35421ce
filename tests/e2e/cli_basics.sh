#!/usr/bin/env bash
# The built program answers --version and --help, refuses unknown commands
# with exit code 2, and installs as a program directory with a link, a
# desktop entry, the set file type, the manual page and the bash completion.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
set -eo pipefail

[ "$("$prog" --version)" = "Pelbury v1.1" ] || fail "--version"
help=$("$prog" --help)
grep -q -- "--version" <<<"$help" || fail "--help lists --version"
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

# The window and the report are the window program's, found beside the
# program also through the link.
export PELBURY_DRIVES="C=$T" XDG_CONFIG_HOME="$T/config"
mkdir -p "$T/proj"
printf 'program P;\r\nbegin\r\nend.\r\n' >"$T/proj/P.dpr"
"$dest/usr/bin/pelbury" report 'C:\PROJ\P.dpr' --pdf "$T/p.pdf" || fail "report through the link"
[ -s "$T/p.pdf" ] || fail "report through the link wrote no PDF"
mkdir "$T/alone" && cp "$prog" "$T/alone/"
built_prog=$prog prog="$T/alone/pelbury"
run report 'C:\PROJ\P.dpr' --pdf "$T/q.pdf"
prog=$built_prog
[ "$rc" -eq 1 ] || fail "without the window program report gave $rc, not 1"
grep -qF "cannot start $T/alone/pelbury-window" <<<"$err" || fail "the missing window program is not named: $err"

# An installed copy, whatever its prefix, stages in the user's cache and
# writes nothing below its program directory, also where it could.
mkdir -p "$T/zipped"
printf "program Z;\r\nuses\r\n  U in 'U.PAS';\r\n" >"$T/proj/Z.dpr"
printf 'unit U;' >"$T/proj/U.PAS"
shipped=$(ls -A "$dest/usr/lib/pelbury")
XDG_CACHE_HOME="$T/cache" "$dest/usr/bin/pelbury" backup 'C:\PROJ\Z.dpr' --to "$T/zipped" --zip --yes 2>"$T/err" \
  || fail "backup --zip by the installed copy: $(cat "$T/err")"
[ "$(unzip -Z1 "$T/zipped/Z.ZIP")" = U.PAS ] || fail "the installed copy's archive: $(unzip -Z1 "$T/zipped/Z.ZIP")"
[ -d "$T/cache/pelbury/temp" ] || fail "the installed copy staged nothing in the cache"
[ "$(ls -A "$dest/usr/lib/pelbury")" = "$shipped" ] || fail "the installed copy wrote in $dest/usr/lib/pelbury"
