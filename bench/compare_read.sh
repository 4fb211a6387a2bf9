#!/usr/bin/env bash
# Times reading a 100,000-atom PDB file and writing its FEFF input text
# (velmora -save) beside two well-known structure converters reading the same
# file, in one run. Prints the median of N runs of each.
#   bench/compare_read.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first 100,000 atom records of the ribosome fixture.
src="$top/../shared/fixtures/pdb/DERIVED_6zu5_ribosome_gemmi.pdb"
awk 'BEGIN{n=0} /^(ATOM  |HETATM)/{ if (n < 100000) { print; n++ } next } /^(TER|END)/{next} {print}' "$src" > "$work/big.pdb"
echo "END" >> "$work/big.pdb"
echo "input: $(grep -c -E '^(ATOM  |HETATM)' "$work/big.pdb") atom records"

median() { sort -n | awk '{a[NR]=$1} END{ if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2 }'; }

time_cmd() {
  local label=$1; shift
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "$label: failed"; return; }
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000000 )))
  done
  printf '%-40s median %6s ms  (runs: %s)\n' "$label" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}"
}

time_cmd "velmora -save (read PDB, compose FEFF)" "$build/velmora" -save="$work/out.inp" "$work/big.pdb"
if command -v gemmi >/dev/null; then
  time_cmd "gemmi convert (PDB -> xyz)" gemmi convert "$work/big.pdb" "$work/out.xyz"
fi
if command -v obabel >/dev/null; then
  time_cmd "obabel -ipdb -oxyz" obabel -ipdb "$work/big.pdb" -oxyz -O "$work/out2.xyz"
fi
