#!/usr/bin/env bash
# Redraw and pick times of the structure window under Xvfb with Mesa's
# software renderer, in "Ball and Stick" at "Medium", for protein models of
# about 1,000, 10,000 and 50,000 atoms and the 165,000-atom ribosome. Each
# model gives two lines: first the render path ("impostor" unless the
# context lacks GLSL 1.30 or VELMORA_GL=fixed), CPU times of a redraw, the
# fixed-function redraw measured in the same run (VELMORA_VIEW_BENCH_FIXED
# redraws), how the two pictures agree at the atoms' centres, buffer and
# pick-grid memory and the GL selection-mode pick for comparison; then the
# usual line: medians over N redraws and N picks, a pick repeated testing
# the whole model, and "mismatches" (it must be 0).
#   bench/gui_bench.sh BUILD_DIR [N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
n=${2:-15}
velmora=${VELMORA_PROGRAM:-$build/velmora}
# The test data as bench/CMakeLists.txt lays it out for the benchmarks.
fixtures=${VELMORA_FIXTURES:-$build/bench/fixtures}/pdb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first COUNT atom records of a real structure.
first_atoms() {
  awk -v count="$2" '/^(ATOM  |HETATM)/ { if (++k > count) exit; print } END { print "END" }' "$1"
}
first_atoms "$fixtures/4JSV_large_xray.pdb" 1000 >"$work/p1000.pdb"
first_atoms "$fixtures/4JSV_large_xray.pdb" 10000 >"$work/p10000.pdb"
# 50,293 atoms with their water kept.
cp "$fixtures/1tw7_charmmgui_namd_50k.pdb" "$work/p50000.pdb"
ln -s "$fixtures/DERIVED_6zu5_ribosome_gemmi.pdb" "$work/ribosome.pdb"

for model in p1000 p10000 p50000 ribosome; do
  fixed=5
  case $model in p50000 | ribosome) fixed=3 ;; esac
  VELMORA_VIEW_BENCH=$n VELMORA_VIEW_BENCH_FIXED=$fixed xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$velmora" -h2o "$work/$model.pdb" >"$work/out" 2>"$work/err" || { cat "$work/out" "$work/err"; exit 1; }
  tail -n 2 "$work/out" | head -n 1 | sed "s/^/$(printf '%-8s ' "$model")/"
  printf '%-8s %s\n' "$model" "$(tail -n 1 "$work/out")"
done
