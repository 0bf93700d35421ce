#!/bin/sh
# Packs the staged backup files: PKZ.BAT -m OPTION ARCHIVE PATTERN
# Runs the archiver that lies beside this script, wherever that is.
exec "$(dirname -- "$0")/PKZIP.EXE" "$@"
