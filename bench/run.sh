#!/usr/bin/env bash
# Runs every benchmark of the release build and the timed comparisons.
#   bench/run.sh            (after scripts/build.sh release)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median|^Benchmark|^-'
done
echo "== read and compose vs. converters"
"$top/bench/compare_read.sh" "$build"
for s in "$top"/bench/*_bench.sh; do
  [ -x "$s" ] || continue
  echo "== $(basename "$s")"
  "$s" "$build"
done
