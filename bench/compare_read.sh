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

# time_cmd LABEL RUNS LIMIT_SECONDS COMMAND...: a run past the limit is stopped
# and reported as slower than the limit.
time_cmd() {
  local label=$1 n=$2 limit=$3; shift 3
  local times=()
  for _ in $(seq "$n"); do
    local t0 t1 rc=0
    t0=$(date +%s%N)
    timeout "$limit" "$@" >/dev/null 2>&1 || rc=$?
    if [ "$rc" -eq 124 ]; then printf '%-40s slower than %s s (stopped)\n' "$label" "$limit"; return; fi
    [ "$rc" -eq 0 ] || { echo "$label: failed (status $rc)"; return; }
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000000 )))
  done
  printf '%-40s median %6s ms  (runs: %s)\n' "$label" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}"
}

time_cmd "velmora -save (read PDB, compose FEFF)" "$runs" 600 "$build/velmora" -save="$work/out.inp" "$work/big.pdb"
if command -v gemmi >/dev/null; then
  # This gemmi writes no xyz; PDB -> PDB is its nearest conversion.
  time_cmd "gemmi convert (PDB -> PDB)" "$runs" 600 gemmi convert --to=pdb "$work/big.pdb" "$work/out.pdb"
fi
if command -v obabel >/dev/null; then
  # obabel perceives bonds on reading and takes minutes here: fewer runs, bounded.
  time_cmd "obabel -ipdb -oxyz" 3 "${OBABEL_LIMIT:-300}" obabel -ipdb "$work/big.pdb" -oxyz -O "$work/out2.xyz"
fi
