#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UBSan into build-asan/ and
# runs every test there. Arguments go to ctest (e.g. -R platform_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build-asan/build.ninja ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B build-asan -G Ninja -DSONARIS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}"
fi
cmake --build build-asan ${SONARIS_JOBS:+-j"$SONARIS_JOBS"}
# Leaks are reported; what the libraries under the program keep for the
# life of the process is named in scripts/lsan-suppressions.txt.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" "$@"
