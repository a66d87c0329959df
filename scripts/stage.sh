#!/usr/bin/env bash
# Completes the staged installation in build/stage for a user: registers
# every plug-in found in it in the user's registry file (or the one named
# by SONARIS_REGISTRY), and every report server through regsvr32.
set -euo pipefail
cd "$(dirname "$0")/../build/stage"
shopt -s nullglob
if [ -x ./sninstall ] && [ -x ./regsvr32 ]; then
  for lib in */*.so; do
    status=0
    out=$(./sninstall -s "$lib" 2>&1) || status=$?
    case $status in
      0) ;;
      3) # Not a report plug-in: a COM server registers itself (regsvr32
         # answers 4 for a library that is neither).
         rc=0
         (cd "$(dirname "$lib")" && ../regsvr32 /s "$(basename "$lib")") || rc=$?
         if [ $rc -ne 0 ] && [ $rc -ne 4 ]; then echo "Could not register the server $lib" >&2; fi ;;
      *) echo "Could not register the plug-in $lib: $out" >&2 ;;
    esac
  done
fi
