#!/usr/bin/env bash
# Configures (once) and builds the project into build/: everything, or
# what the arguments name (--target stage: the staged installation alone).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache, where the machine has it, lets several checkouts share objects.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build/build.ninja ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B build -G Ninja "${launcher[@]}"
fi
cmake --build build ${SONARIS_JOBS:+-j"$SONARIS_JOBS"} "$@"
