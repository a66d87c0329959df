#!/usr/bin/env bash
# Builds the project and runs benchmarks: every one, or the one named
# (with Google Benchmark's options after it).
#   ./scripts/bench.sh                     all benchmarks
#   ./scripts/bench.sh dbase_bench         the questionnaire store
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh >/dev/null
if [ $# -eq 0 ]; then
  for b in build/bench/*; do [ -x "$b" ] && "$b"; done
else
  name="$1"; shift
  "build/bench/$name" "$@"
fi
