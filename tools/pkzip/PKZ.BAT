#!/bin/sh
# Packs the staged backup files: PKZ.BAT -m OPTION ARCHIVE PATTERN
# Runs the archiver that lies beside this script, wherever that is, found
# without starting another program.
case $0 in
*/*) exec "${0%/*}/PKZIP.EXE" "$@" ;;
*) exec ./PKZIP.EXE "$@" ;;
esac
