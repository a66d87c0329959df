#!/usr/bin/env bash
# Completes the staged installation in build/stage for a user: registers
# every plug-in found in it in the user's registry file (or the one named
# by SONARIS_REGISTRY).
set -euo pipefail
cd "$(dirname "$0")/../build/stage"
if [ -x ./sninstall ]; then
  for lib in */*.so; do
    case "$lib" in
      Servers/*) ;;
      *) ./sninstall -s "$lib" || echo "Could not register the plug-in $lib" >&2 ;;
    esac
  done
fi
