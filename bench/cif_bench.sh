#!/usr/bin/env bash
# The ribosome as mmCIF (gzipped as the archive serves it, and plain):
# velmora -save beside gemmi reading the same file ("gemmi contents"), and
# velmora on the same entry as PDB, in one run. The programs take turns, so
# that a change of the machine's load falls on all of them alike. Prints
# the median wall and CPU (user + system) time of N runs of each, and the
# median over the turns of each one's ratio to the PDB read of its turn.
#   bench/cif_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The test data as bench/CMakeLists.txt lays it out for the benchmarks.
fixtures=$build/bench/fixtures
gunzip -c "$fixtures/gz/6zu5.cif.gz" >"$work/6zu5.cif"

median() { sort -g | awk '{a[NR]=$1} END{ if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2 }'; }

labels=("velmora -save 6zu5.cif.gz (mmCIF)" "velmora -save 6zu5.cif (plain)" "gemmi contents 6zu5.cif.gz"
        "velmora -save 6zu5 as PDB")
programs=(0 1 3)
command -v gemmi >/dev/null && programs=(0 1 2 3)
for _ in $(seq "$runs"); do
  for k in "${programs[@]}"; do
    case $k in
    0) set -- "$build/velmora" "$fixtures/gz/6zu5.cif.gz" -save="$work/a.inp" ;;
    1) set -- "$build/velmora" "$work/6zu5.cif" -save="$work/c.inp" ;;
    2) set -- gemmi contents "$fixtures/gz/6zu5.cif.gz" ;;
    3) set -- "$build/velmora" "$fixtures/pdb/DERIVED_6zu5_ribosome_gemmi.pdb" -save="$work/b.inp" ;;
    esac
    # wall seconds, user and system seconds
    /usr/bin/time -a -o "$work/times_$k" -f "%e %U %S" "$@" >/dev/null 2>&1 || { echo "${labels[$k]}: failed"; exit 1; }
  done
done
for k in "${programs[@]}"; do
  wall=$(awk '{print $1}' "$work/times_$k" | median)
  cpu=$(awk '{print $2 + $3}' "$work/times_$k" | median)
  ratio=$(paste "$work/times_$k" "$work/times_3" | awk '{ print ($4 > 0 ? $1 / $4 : 0) }' | median)
  printf '%-38s median %6.2f s wall, %6.2f s CPU, %5.2f x the PDB read  (wall: %s)\n' "${labels[$k]}" "$wall" "$cpu" \
    "$ratio" "$(awk '{print $1}' "$work/times_$k" | tr '\n' ' ')"
done
