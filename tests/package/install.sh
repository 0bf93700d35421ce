#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg, backs up the example
# project with the installed copy as an ordinary user with a home of its own
# would, and removes the package again, also when a step fails. Needs root
# (or sudo) for dpkg; refuses to run where Pelbury is installed already, since
# the removal at the end would take that copy away.
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${PELBURY_BUILD_DIR:-$here/build}
PELBURY_PROGRAM_DIR=$build/pelbury
source "$here/tests/support/e2e.sh"
set -eo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

status() { dpkg-query -W -f='${Status}' pelbury 2>/dev/null || true; }
installed() { [ "$(status)" = "install ok installed" ]; }
known() { [[ -n $(status) && $(status) != *not-installed ]]; }
! known || fail "dpkg knows a pelbury package already: $(status)"
for p in /usr/bin/pelbury /usr/lib/pelbury; do
  [ ! -e "$p" ] || fail "$p exists already and would be replaced"
done

# Half-installed too, when a step of dpkg itself failed.
at_end 'if known; then $sudo dpkg --purge pelbury >/dev/null || true; fi'

deb=$(PELBURY_PACKAGE_DIR="$T/deb" bash "$here/scripts/package.sh")
depends=$(dpkg-deb -f "$deb" Depends)
for d in fonts-liberation2 libqt6widgets6 libzip4 libc6; do
  [[ $depends == *"$d"* ]] || fail "the package does not depend on $d: $depends"
done

$sudo dpkg -i "$deb" >/dev/null
installed || fail "dpkg -i left the package not installed"
# Everything the built program directory holds is in the installed one.
for f in "$BUILT"/*; do
  name=$(basename "$f")
  [ "$name" != Temp ] || continue
  [ -e "/usr/lib/pelbury/$name" ] || fail "/usr/lib/pelbury/$name is missing"
done
for f in /usr/share/applications/pelbury.desktop /usr/share/icons/hicolor/scalable/apps/pelbury.svg \
         /usr/share/bash-completion/completions/pelbury /usr/share/mime/packages/pelbury.xml; do
  [ -f "$f" ] || fail "$f is missing"
done
[ "$(man -w pelbury)" = /usr/share/man/man1/pelbury.1.gz ] || fail "man does not find pelbury(1)"
# The triggers of the MIME and desktop databases took the type and its program in.
grep -qx '50:application/x-pelbury-set:\*.dbb' /usr/share/mime/globs2 || fail "*.dbb is not in the MIME database"
grep -qx 'application/x-pelbury-set=pelbury.desktop;' /usr/share/applications/mimeinfo.cache \
  || fail "the desktop database does not open sets with Pelbury"

# An ordinary user: nobody when we are root, else ourselves.
home="$T/home"
mkdir -p "$home/backup" "$T/drive"
cp -r "$here/examples/." "$T/drive/"
chmod 755 "$T"
as_user() {
  local run=()
  [ "$(id -u)" -ne 0 ] || run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  "${run[@]}" env -i PATH=/usr/bin:/bin HOME="$home" PELBURY_DRIVES="C=$T/drive" "$@"
}
[ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$home"

version=$(as_user pelbury --version)
[[ $version == "Pelbury v"* ]] || fail "pelbury --version: $version"
[ "$(basename "$deb")" = "pelbury_${version#Pelbury v}_amd64.deb" ] || fail "$deb is not named for $version"
# The installed copy lists what the built one does.
as_user pelbury list 'C:\LEDGER\LEDGER.DPR' --totals > "$T/list"
grep -qx 'C:\\LEDGER\\MAIN.PAS' "$T/list" || fail "list: $(cat "$T/list")"
env -i HOME="$home" PELBURY_DRIVES="C=$T/drive" "$BUILT/pelbury" list 'C:\LEDGER\LEDGER.DPR' --totals \
  | diff - "$T/list" || fail "the installed list differs from the built one's"

as_user pelbury backup 'C:\LEDGER\LEDGER.DPR' --to "$home/backup" --zip --yes 2> "$T/err" \
  || fail "backup --zip: $(cat "$T/err")"
unzip -tq "$home/backup/LEDGER.ZIP" >/dev/null || fail "the archive does not test clean"
[ "$(unzip -Z1 "$home/backup/LEDGER.ZIP" | wc -l)" -eq "$(($(wc -l < "$T/list") - 1))" ] \
  || fail "the archive does not hold every file of the list"
# Staged in the user's cache directory, not beside the installed program.
[ -d "$home/.cache/pelbury/temp" ] || fail "nothing was staged in ~/.cache/pelbury/temp"
[ -z "$(ls -A "$home/.cache/pelbury/temp")" ] || fail "staged files were left in ~/.cache/pelbury/temp"
[ -z "$(find /usr/lib/pelbury -mindepth 1 -type d)" ] || fail "the backup made a directory in /usr/lib/pelbury"

$sudo dpkg -r pelbury >/dev/null
! known || fail "dpkg -r left the package $(status)"
for p in /usr/bin/pelbury /usr/lib/pelbury /usr/share/mime/packages/pelbury.xml; do
  [ ! -e "$p" ] || fail "$p is left after dpkg -r"
done
! grep -q 'x-pelbury-set' /usr/share/mime/globs2 /usr/share/applications/mimeinfo.cache \
  || fail "the set type is left in the MIME or desktop database"
