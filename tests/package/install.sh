#!/usr/bin/env bash
# Builds the Debian package, holds it to lintian and to the hardening flags,
# installs it with dpkg, backs up the example project with the installed copy
# as an ordinary user with a home of its own would and as root, and removes
# the package again, also when a step fails. Needs root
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
lintian --fail-on error,warning "$deb" > "$T/lintian" 2>&1 || fail "lintian: $(grep -v '^I:' "$T/lintian")"
! grep -E '^[EW]:' "$T/lintian" || fail "lintian reports errors or warnings"

# Every program is built hardened: position-independent, RELRO with immediate
# binding, the stack protector and the fortified functions.
dpkg-deb -x "$deb" "$T/unpacked"
for f in pelbury pelbury-window pelbury-help PKZIP.EXE; do
  elf="$T/unpacked/usr/lib/pelbury/$f"
  [ "$(readelf -h "$elf" | awk '/Type:/ { print $2 }')" = DYN ] || fail "$f is not position-independent"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$f has no RELRO"
  readelf -dW "$elf" | grep -q BIND_NOW || fail "$f does not bind now"
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -q __stack_chk_fail <<<"$symbols" || fail "$f has no stack protector"
  grep -qE '__[a-z_]+_chk' <<<"$symbols" || fail "$f calls no fortified function"
done

$sudo dpkg -i "$deb" >/dev/null
installed || fail "dpkg -i left the package not installed"
shipped=$(ls -A /usr/lib/pelbury)
# Everything the built program directory holds is in the installed one.
for f in "$BUILT"/*; do
  name=$(basename "$f")
  [ "$name" != Temp ] || continue
  [ -e "/usr/lib/pelbury/$name" ] || fail "/usr/lib/pelbury/$name is missing"
done
for f in /usr/share/applications/pelbury.desktop /usr/share/icons/hicolor/scalable/apps/pelbury.svg \
         /usr/share/bash-completion/completions/pelbury /usr/share/mime/packages/pelbury.xml \
         /usr/share/doc/pelbury/copyright /usr/share/doc/pelbury/changelog.Debian.gz; do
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
[[ $(basename "$deb") == "pelbury_${version#Pelbury v}-"[0-9]*"_amd64.deb" ]] || fail "$deb is not named for $version"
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

# Root may write the program directory, and stages in its own cache all the same.
root_home="$T/root-home"
mkdir -p "$root_home/backup"
$sudo env -i PATH=/usr/bin:/bin HOME="$root_home" PELBURY_DRIVES="C=$T/drive" \
  pelbury backup 'C:\LEDGER\LEDGER.DPR' --to "$root_home/backup" --zip --yes 2> "$T/err" \
  || fail "backup --zip as root: $(cat "$T/err")"
unzip -tq "$root_home/backup/LEDGER.ZIP" >/dev/null || fail "root's archive does not test clean"
[ -d "$root_home/.cache/pelbury/temp" ] || fail "root staged nothing in its ~/.cache/pelbury/temp"
[ "$(ls -A /usr/lib/pelbury)" = "$shipped" ] || fail "root's backup left $(ls -A /usr/lib/pelbury) in /usr/lib/pelbury"

$sudo dpkg -r pelbury >/dev/null
! known || fail "dpkg -r left the package $(status)"
for p in /usr/bin/pelbury /usr/lib/pelbury /usr/share/mime/packages/pelbury.xml; do
  [ ! -e "$p" ] || fail "$p is left after dpkg -r"
done
! grep -q 'x-pelbury-set' /usr/share/mime/globs2 /usr/share/applications/mimeinfo.cache \
  || fail "the set type is left in the MIME or desktop database"
