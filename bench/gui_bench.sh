#!/usr/bin/env bash
# Redraw and pick times of the structure window under Xvfb with Mesa's
# software renderer, in "Ball and Stick" at "Medium", for protein models of
# about 1,000, 10,000 and 50,000 atoms. Each line gives medians over N
# redraws and N picks; a pick is also repeated drawing the whole model, and
# "mismatches" counts picks whose results differ (it must be 0).
#   bench/gui_bench.sh BUILD_DIR [N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
n=${2:-15}
velmora=${VELMORA_PROGRAM:-$build/velmora}
fixtures=${VELMORA_FIXTURES:-$top/../shared/fixtures}/pdb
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

for model in p1000 p10000 p50000; do
  printf '%-8s ' "$model"
  VELMORA_VIEW_BENCH=$n xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$velmora" -h2o "$work/$model.pdb" 2>"$work/err" | tail -n 1 || { cat "$work/err"; exit 1; }
done
