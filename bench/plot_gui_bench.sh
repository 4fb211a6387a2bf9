#!/usr/bin/env bash
# Redraw time of the plot window under Xvfb with Mesa's software renderer:
# a FEFF chi.dat as the fit against measured data, both panels with fit,
# data and residual. Prints the median over N redraws.
#   bench/plot_gui_bench.sh BUILD_DIR [N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
n=${2:-50}
velmora=${VELMORA_PROGRAM:-$build/velmora}
fixtures=${VELMORA_FIXTURES:-$top/tests/fixtures}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixtures/chi/feff85_Copper_withSCF_chi.dat" "$work/chi.dat"
cd "$work"
VELMORA_PLOT_BENCH=$n timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$velmora" "$top/examples/zn_imidazole.inp" "$fixtures/chi/ifeffit_cu.chi" 2>"$work/err" | tail -n 1 ||
  echo "no plot window in this build"
