#!/usr/bin/env bash
# FEFF started by velmora against the same FEFF started from a shell: the
# structure window under Xvfb runs FEFF with " Run FEFF" on a FEFF input,
# and between two of its runs the same input runs from a shell in a
# session of its own, as a terminal starts it. Both sides go through one
# timing wrapper (elapsed and CPU seconds of the FEFF program), pairs
# alternate which side runs first, and the lines give each pair and the
# medians of the per-pair ratios velmora / shell (target <= 1.05).
#   bench/feff_child_bench.sh BUILD_DIR [PAIRS] [FEFF_INPUT]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
pairs=${2:-5}
input=${3:-$top/tests/fixtures/feffinp/feff85_Zircon_noSCF.inp}
feff=$(command -v feff8l) || { echo "feff8l is not installed"; exit 1; }
. "$top/tests/gui/lib.sh"
gui_init "$build" "$top"
cd "$SCRATCH"
cp "$input" model.inp
times=$SCRATCH/times
# The wrapper also says on a named pipe when FEFF has ended, so that the
# benchmark waits for velmora's run without polling beside it.
mkfifo ended
cat >timed.sh <<SH
#!/bin/sh
/usr/bin/time -a -o "\$FEFF_TIMES" -f "%e %U %S" "$feff" "\$@"
status=\$?
[ -n "\${FEFF_ENDED:-}" ] && echo ended >"\$FEFF_ENDED"
exit \$status
SH
chmod +x timed.sh

from_velmora() {
  local mark before
  before=$(cat "$times.velmora" 2>/dev/null | wc -l)
  mark=$(gui_next)
  read -r bx by < <(gui_button_xy 4)
  gui_click "$bx" "$by" 1
  read -r _ <ended
  gui_wait '^status\t4\tFEFF done' "$mark" || gui_fail "FEFF did not end well: '$(gui_status 4)'"
  [ "$(wc -l <"$times.velmora")" -gt "$before" ] || gui_fail "no time recorded"
}
from_shell() {
  rm -rf shell && mkdir shell && cp model.inp shell/feff.inp
  FEFF_TIMES=$times.shell setsid -w sh -c 'cd shell && exec ./../timed.sh >out 2>&1' ||
    gui_fail "FEFF from the shell failed"
}

FEFF_TIMES=$times.velmora FEFF_ENDED=$SCRATCH/ended gui_start model.inp -feff="$SCRATCH/timed.sh"
for i in $(seq 1 "$pairs"); do
  if [ $((i % 2)) = 1 ]; then from_velmora; from_shell; else from_shell; from_velmora; fi
done
echo "$(basename "$input"), $pairs pairs, load $(cut -d' ' -f1-3 /proc/loadavg)"
paste "$times.velmora" "$times.shell" | awk '
  { e[NR] = $1 / $4; c[NR] = ($2 + $3) / ($5 + $6)
    printf "pair %d  velmora %.2f s (CPU %.2f s)  shell %.2f s (CPU %.2f s)  ratio %.3f\n", NR, $1, $2 + $3, $4, $5 + $6, e[NR] }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  END { printf "median ratio velmora/shell: elapsed %.3f, CPU %.3f (target <= 1.05)\n", median(e, NR), median(c, NR) }'
