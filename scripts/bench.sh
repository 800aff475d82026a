#!/usr/bin/env bash
# Builds the benchmarks in their own optimised build folder and runs them; extra arguments go to
# every benchmark (e.g. --benchmark_filter=Orvanta, or --input_mb=10 for bench_terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVANTA_BENCH=ON -DORVANTA_TESTS=OFF -DORVANTA_ENGINE_ONLY=ON
cmake --build build-bench -j2
for bench in build-bench/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
