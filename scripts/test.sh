#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer flavours,
# runs every test in both and each fuzz target for a bounded time beside them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"

jobs=$(nproc)
status=0

# The three flavours build side by side: on a machine busy with other work
# the test command's share of the cores grows with the jobs it runs.
build_logs=$(mktemp -d)
pids=()
for flavour in release asan fuzz; do
  "$top/scripts/build.sh" "$flavour" >"$build_logs/$flavour.log" 2>&1 &
  pids+=($!)
done
flavours=(release asan fuzz)
for i in 0 1 2; do
  if ! wait "${pids[$i]}"; then
    echo "== build ${flavours[$i]}: FAILED"; cat "$build_logs/${flavours[$i]}.log"; exit 1
  fi
  echo "== build ${flavours[$i]}: ok"
done

# Each fuzz target runs for a bounded time, all at once, beside the tests.
fuzz_seconds=${VELMORA_FUZZ_SECONDS:-30}
fuzz_pids=()
fuzz_names=()
for target in "$top"/build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$top/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="$top/tests/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -timeout=60 \
    -print_final_stats=0 "$corpus" $seeds >"$top/build-fuzz/$name.log" 2>&1 &
  fuzz_pids+=($!)
  fuzz_names+=("$name")
done

# The two flavours' tests and the fuzz targets run side by side. Window
# tests spend most of their time waiting for the server and the program, so
# each suite runs as many at once as there are cores. Each suite's report
# follows when it ends.
(cd "$top/build" && ctest --output-on-failure -j "$jobs" >"$top/build/test-report.txt" 2>&1) &
release_tests=$!
(
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd "$top/build-asan" && ctest --output-on-failure -j "$jobs" >"$top/build-asan/test-report.txt" 2>&1
) &
sanitizer_tests=$!
wait "$release_tests" || status=1
echo "== tests (release)"
cat "$top/build/test-report.txt"
wait "$sanitizer_tests" || status=1
echo "== tests (address and undefined-behaviour sanitizers)"
cat "$top/build-asan/test-report.txt"

echo "== fuzzing"
fuzz_failed=0
for i in "${!fuzz_pids[@]}"; do
  name=${fuzz_names[$i]}
  if wait "${fuzz_pids[$i]}"; then
    echo "fuzz $name: ok (${fuzz_seconds}s)"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$top/build-fuzz/$name.log"; fuzz_failed=$((fuzz_failed + 1))
  fi
done
echo "fuzz: $((${#fuzz_pids[@]} - fuzz_failed)) passed, $fuzz_failed failed"
[ "$fuzz_failed" -eq 0 ] || status=1

exit $status
