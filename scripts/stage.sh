#!/usr/bin/env bash
# Completes the staged installation in build/stage for a user: registers
# every report server found in it through regsvr32, then every plug-in in
# the user's registry file (or the one named by SONARIS_REGISTRY). Servers
# come first because a plug-in creates its report server when it is loaded
# to be installed.
set -euo pipefail
cd "$(dirname "$0")/../build/stage"
shopt -s nullglob
if [ -x ./sninstall ] && [ -x ./regsvr32 ]; then
  plugins=()
  for lib in */*.so; do
    # regsvr32 answers 4 for a library without DllRegisterServer: no
    # report server, so a plug-in.
    rc=0
    (cd "$(dirname "$lib")" && ../regsvr32 /s "$(basename "$lib")") || rc=$?
    case $rc in
      0) ;;
      4) plugins+=("$lib") ;;
      *) echo "Could not register the server $lib" >&2 ;;
    esac
  done
  for lib in "${plugins[@]}"; do
    status=0
    out=$(./sninstall -s "$lib" 2>&1) || status=$?
    case $status in
      0|3) ;; # 3: neither a plug-in nor a server
      *) echo "Could not register the plug-in $lib: $out" >&2 ;;
    esac
  done
fi
