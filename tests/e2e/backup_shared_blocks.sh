#!/bin/bash
# Backups on a file system whose files can share blocks (XFS with reflinks,
# in an image of the script's own where the machine lets it mount one): a
# copy shares its source's blocks rather than copying them, and every copy,
# staged or not, and every archive member is its source byte for byte, also
# when the copy goes to another file system, which cannot share them.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
M="$T/xfs"
mkdir -p "$M"
# The programs are copied into the image too: room for a sanitizer build's.
if ! command -v mkfs.xfs > /dev/null || ! truncate -s 600M "$T/xfs.img" \
    || ! mkfs.xfs -q -m reflink=1 "$T/xfs.img" 2> /dev/null || ! mount -o loop "$T/xfs.img" "$M" 2> /dev/null; then
    skip "no XFS image can be mounted here for file systems that share blocks"
fi
at_end 'umount "$M" 2> /dev/null'
program_dir "$M/prog"
export XDG_CONFIG_HOME="$M/config" HOME="$M/home"
export PELBURY_DRIVES="C=$M/c;D=$M/d;E=$T/e"
mkdir -p "$M/c/src" "$M/d/copy" "$M/d/zip" "$T/e/copy" "$HOME"

for i in $(seq 1 60); do head -c $((i * 4099)) /dev/urandom | base64 > "$M/c/src/F$i.PAS"; done
head -c $((3 << 20)) /dev/urandom > "$M/c/src/BIG.RES"
{ printf 'Set\r\nC:\\SRC.DPR\r\n01/01/2026 00:00:00\r\n'
  for f in "$M/c/src"/*; do printf 'C:\\src\\%s\r\n' "$(basename "$f")"; done; } > "$M/c/SET.DBB"
same_files() {   # same_files DIR: every source has its copy in DIR, byte for byte
    local f
    for f in "$M/c/src"/*; do cmp -s "$f" "$1/$(basename "$f")" || { echo "  differs: $1/$(basename "$f")"; return 1; }; done
}
shared() { filefrag -v "$1" | grep -q shared; }

run backup 'C:\SET.DBB' --to 'D:\copy'
check "a copy run on the file system passes" test "$rc" -eq 0
check "every copy is its source" same_files "$M/d/copy"
check "a copy shares its source's blocks" shared "$M/d/copy/BIG.RES"
check "and so does its source" shared "$M/c/src/BIG.RES"

run backup 'C:\SET.DBB' --to 'E:\copy'
check "a copy run to another file system passes" test "$rc" -eq 0
check "every copy there is its source" same_files "$T/e/copy"

run backup 'C:\SET.DBB' --to 'D:\zip' --zip --yes
check "a ZIP run with its staging on the file system passes" test "$rc" -eq 0
check "its archive passes unzip -t" unzip -tqq "$M/d/zip/SRC.ZIP"
rm -rf "$T/unpacked" && mkdir "$T/unpacked" && unzip -qq "$M/d/zip/SRC.ZIP" -d "$T/unpacked"
check "every member is its source" same_files "$T/unpacked"
check "no staging left" test -z "$(ls -A "$M/prog/Temp")"
