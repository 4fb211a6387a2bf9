#!/usr/bin/env bash
# The ribosome as gzipped mmCIF: velmora -save beside gemmi reading the same
# file ("gemmi contents"), and velmora on the same entry as PDB, in one run.
# Prints the median of N runs of each.
#   bench/cif_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixtures=$top/../shared/fixtures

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
  printf '%-44s median %6s ms  (runs: %s)\n' "$label" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}"
}

time_cmd "velmora -save 6zu5.cif.gz (mmCIF)" "$build/velmora" "$fixtures/gz/6zu5.cif.gz" -save="$work/a.inp"
command -v gemmi >/dev/null && time_cmd "gemmi contents 6zu5.cif.gz" gemmi contents "$fixtures/gz/6zu5.cif.gz"
time_cmd "velmora -save 6zu5 as PDB" "$build/velmora" "$fixtures/pdb/DERIVED_6zu5_ribosome_gemmi.pdb" -save="$work/b.inp"
