#!/usr/bin/env bash
# Builds the benchmarks in their own optimised build folder and runs them. Arguments go to the
# engine benchmarks (e.g. --benchmark_filter=Orvanta, or --input_mb=10 for bench_terminal);
# the whole-program runs (session_*, gui_*) start their own local peers.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVANTA_BENCH=ON -DORVANTA_TESTS=OFF -DORVANTA_ENGINE_ONLY=OFF
cmake --build build-bench -j2
for bench in build-bench/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
for bench in build-bench/bench/session_* build-bench/bench/gui_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  QT_QPA_PLATFORM=offscreen ORVANTA_NO_SPLASH=1 "$bench"
done
