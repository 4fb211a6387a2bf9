#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer flavours,
# runs every test in both, then runs each fuzz target for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"

jobs=$(nproc)
status=0

"$top/scripts/build.sh" release
"$top/scripts/build.sh" asan

# The two flavours' tests run side by side, half the cores each: each
# suite ends with its longest window tests running alone, and the other
# suite fills the cores meanwhile. Each suite's report follows when it ends.
half=$(((jobs + 1) / 2))
(cd "$top/build" && ctest --output-on-failure -j "$half" >"$top/build/test-report.txt" 2>&1) &
release_tests=$!
(
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd "$top/build-asan" && ctest --output-on-failure -j "$half" >"$top/build-asan/test-report.txt" 2>&1
) &
sanitizer_tests=$!
wait "$release_tests" || status=1
echo "== tests (release)"
cat "$top/build/test-report.txt"
wait "$sanitizer_tests" || status=1
echo "== tests (address and undefined-behaviour sanitizers)"
cat "$top/build-asan/test-report.txt"

echo "== fuzzing"
"$top/scripts/build.sh" fuzz
fuzz_seconds=${VELMORA_FUZZ_SECONDS:-30}
fuzz_failed=0
fuzz_run=0
for target in "$top"/build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$top/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="$top/tests/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  if "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -timeout=10 \
       -print_final_stats=0 "$corpus" $seeds >"$top/build-fuzz/$name.log" 2>&1; then
    echo "fuzz $name: ok (${fuzz_seconds}s)"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$top/build-fuzz/$name.log"; fuzz_failed=$((fuzz_failed + 1))
  fi
  fuzz_run=$((fuzz_run + 1))
done
echo "fuzz: $((fuzz_run - fuzz_failed)) passed, $fuzz_failed failed"
[ "$fuzz_failed" -eq 0 ] || status=1

exit $status
