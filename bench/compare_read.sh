#!/usr/bin/env bash
# Reading big PDB files, measured in one run:
#  1. the ribosome fixture (165,175 atoms): `velmora -save` (read, compose and
#     write the FEFF input) against `gemmi contents` reading the same file, in
#     pairs run back to back (the order alternates); medians of each and of
#     the per-pair ratio, for elapsed and for CPU (user + system) time;
#  2. a generated file of 1,000,000 atoms (copies of the ribosome side by
#     side, hybrid-36 serials, a CONECT record every 100 atoms):
#     `velmora -save` elapsed time and peak resident size (/usr/bin/time -v);
#  3. `velmora -save=X.pdb` (read the PDB file, write it as PDB) against
#     `gemmi convert` (the same) on the ribosome, its first 100,000 atoms and
#     the 1,000,000-atom file, in pairs as in 1 (PDB_SAVE_ONLY=1 runs this
#     part alone);
#  4. with OBABEL=1, obabel -ipdb -oxyz on the first 100,000 ribosome atoms
#     (it perceives bonds and takes minutes).
#   bench/compare_read.sh [BUILD_DIR] [RUNS]
# KEEP_MILLION=PATH keeps a copy of the generated file (for profiling).
# The machine may be shared: compare the ratios, which come from one run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-9}
velmora=$build/velmora
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The plain file as bench/CMakeLists.txt decompresses it.
src="$build/bench/fixtures/pdb/DERIVED_6zu5_ribosome_gemmi.pdb"
[ -x "$velmora" ] || { echo "no $velmora: build first (scripts/build.sh release)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

median() { sort -g | awk '{a[NR]=$1} END{ if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2 }'; }

# measure OUT COMMAND...: one run; appends "elapsed cpu maxrss_kb" to OUT.
measure() {
  local out=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" \
    || { echo "failed: $* ($(cat "$work/stderr"))" >&2; exit 1; }
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time" >>"$out"
}
column() { awk -v c="$1" '{print $c}' "$2"; }

only=${PDB_SAVE_ONLY:-0}
echo "== ribosome, $(grep -c -E '^(ATOM  |HETATM)' "$src") atom records, $runs pairs"
if [ "$only" = 1 ]; then
  echo "(PDB_SAVE_ONLY=1: velmora -save=X.pdb against gemmi convert only)"
elif command -v gemmi >/dev/null; then
  : >"$work/v" ; : >"$work/g"
  for i in $(seq "$runs"); do
    if [ $((i % 2)) -eq 1 ]; then
      measure "$work/v" "$velmora" -save="$work/out.inp" "$src"
      measure "$work/g" gemmi contents "$src"
    else
      measure "$work/g" gemmi contents "$src"
      measure "$work/v" "$velmora" -save="$work/out.inp" "$src"
    fi
  done
  paste "$work/v" "$work/g" | awk '{ print $1 / $4, $2 / $5 }' >"$work/ratio"
  printf '%-34s elapsed %6.3f s  cpu %6.3f s\n' "velmora -save (read, compose, write)" \
    "$(column 1 "$work/v" | median)" "$(column 2 "$work/v" | median)"
  printf '%-34s elapsed %6.3f s  cpu %6.3f s\n' "gemmi contents (read, summarise)" \
    "$(column 1 "$work/g" | median)" "$(column 2 "$work/g" | median)"
  printf '%-34s elapsed %6.2f    cpu %6.2f    (target <= 0.70)\n' "ratio velmora/gemmi, median of pairs" \
    "$(column 1 "$work/ratio" | median)" "$(column 2 "$work/ratio" | median)"
  echo "elapsed pairs (velmora gemmi): $(paste -d/ <(column 1 "$work/v") <(column 1 "$work/g") | tr '\n' ' ')"
else
  echo "gemmi is not installed (apt-get install gemmi): no comparison"
fi

# pairs NAME FILE TARGET: velmora -save against gemmi contents on FILE,
# back to back with the order alternating; medians and the per-pair ratio.
pairs() {
  local name=$1 file=$2 target=$3
  : >"$work/v" ; : >"$work/g"
  for i in $(seq "$runs"); do
    if [ $((i % 2)) -eq 1 ]; then
      measure "$work/v" "$velmora" -save="$work/out.inp" "$file"; measure "$work/g" gemmi contents "$file"
    else
      measure "$work/g" gemmi contents "$file"; measure "$work/v" "$velmora" -save="$work/out.inp" "$file"
    fi
  done
  paste "$work/v" "$work/g" | awk '{ print $1 / $4, $2 / $5 }' >"$work/ratio"
  printf '%-34s elapsed %6.3f s  cpu %6.3f s\n' "velmora -save, $name" "$(column 1 "$work/v" | median)" "$(column 2 "$work/v" | median)"
  printf '%-34s elapsed %6.3f s  cpu %6.3f s\n' "gemmi contents, $name" "$(column 1 "$work/g" | median)" "$(column 2 "$work/g" | median)"
  printf '%-34s elapsed %6.2f    cpu %6.2f    (target <= %s)\n' "ratio velmora/gemmi, median of pairs" \
    "$(column 1 "$work/ratio" | median)" "$(column 2 "$work/ratio" | median)" "$target"
}

# 100,000 atoms: where start-up cost (the libraries a run loads) still
# weighs against the reading itself.
if command -v gemmi >/dev/null; then
  echo "== first 100,000 ribosome atoms, $runs pairs"
  awk 'BEGIN{n=0} /^(ATOM  |HETATM)/{ if (n < 100000) { print; n++ } next } /^(TER|END|CONECT)/{next} {print}' "$src" >"$work/e5.pdb"
  echo "END" >>"$work/e5.pdb"
  [ "$only" = 1 ] || pairs "100,000 atoms" "$work/e5.pdb" 0.50
fi

echo "== 1,000,000 atoms"
awk '
  function h36(n,   v, s, d, i) {  # hybrid-36 serial, width 5
    if (n < 100000) return sprintf("%5d", n)
    v = n - 100000 + 10 * 36 ^ 4; s = ""
    for (i = 0; i < 5; i++) { d = v % 36; s = substr("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", d + 1, 1) s; v = int(v / 36) }
    return s
  }
  /^(ATOM  |HETATM)/ { line[n++] = $0 }
  END {
    total = 0
    for (copy = 0; total < 1000000; copy++)
      for (i = 0; i < n && total < 1000000; i++) {
        l = line[i]; total++
        x = substr(l, 31, 8) + 400 * copy
        print substr(l, 1, 6) h36(total) substr(l, 12, 19) sprintf("%8.3f", x) substr(l, 39)
      }
    for (s = 1; s + 1 <= total; s += 100) print "CONECT" h36(s) h36(s + 1)
    print "END"
  }' "$src" >"$work/million.pdb"
[ -z "${KEEP_MILLION:-}" ] || cp "$work/million.pdb" "$KEEP_MILLION"
echo "input: $(grep -c -E '^(ATOM  |HETATM)' "$work/million.pdb") atom records, $(grep -c ^CONECT "$work/million.pdb") CONECT records"
: >"$work/m"
[ "$only" = 1 ] || for _ in $(seq 3); do measure "$work/m" "$velmora" -save="$work/million.inp" "$work/million.pdb"; done
[ "$only" = 1 ] || printf '%-34s elapsed %6.3f s  cpu %6.3f s  peak %5.0f MB  (targets < 1 s, < 150 MB)\n' "velmora -save, median of 3" \
  "$(column 1 "$work/m" | median)" "$(column 2 "$work/m" | median)" "$(column 3 "$work/m" | median | awk '{print $1 / 1024}')"
[ "$only" = 1 ] || echo "written: $(awk '/^ATOMS$/{a=1;next} /^ $/{a=0} a{n++} END{print n}' "$work/million.inp") atom lines, $(wc -c <"$work/million.inp") bytes"

# convert_pairs NAME FILE: velmora -save=X.pdb against gemmi convert FILE
# X.pdb, back to back with the order alternating; medians and the per-pair
# ratio (target <= 0.5).
convert_pairs() {
  local name=$1 file=$2
  : >"$work/v" ; : >"$work/g"
  for i in $(seq "$runs"); do
    if [ $((i % 2)) -eq 1 ]; then
      measure "$work/v" "$velmora" -save="$work/v.pdb" "$file"; measure "$work/g" gemmi convert "$file" "$work/g.pdb"
    else
      measure "$work/g" gemmi convert "$file" "$work/g.pdb"; measure "$work/v" "$velmora" -save="$work/v.pdb" "$file"
    fi
  done
  paste "$work/v" "$work/g" | awk '{ print $1 / $4, $2 / $5 }' >"$work/ratio"
  printf '%-34s elapsed %6.3f s  cpu %6.3f s\n' "velmora -save=X.pdb, $name" "$(column 1 "$work/v" | median)" "$(column 2 "$work/v" | median)"
  printf '%-34s elapsed %6.3f s  cpu %6.3f s\n' "gemmi convert, $name" "$(column 1 "$work/g" | median)" "$(column 2 "$work/g" | median)"
  printf '%-34s elapsed %6.2f    cpu %6.2f    (target <= 0.50)\n' "ratio velmora/gemmi, median of pairs" \
    "$(column 1 "$work/ratio" | median)" "$(column 2 "$work/ratio" | median)"
}
if command -v gemmi >/dev/null; then
  echo "== velmora -save=X.pdb against gemmi convert, $runs pairs each"
  convert_pairs "ribosome" "$src"
  convert_pairs "100,000 atoms" "$work/e5.pdb"
  # The million atoms with the copies in a cube (x, y and z shifted) rather
  # than side by side: centred, the row would not fit PDB's columns.
  awk '/^(ATOM  |HETATM)/ {
      c = int(n++ / 165175)
      x = substr($0, 31, 8) + 400 * (c % 2); y = substr($0, 39, 8) + 400 * (int(c / 2) % 2); z = substr($0, 47, 8) + 400 * int(c / 4)
      print substr($0, 1, 30) sprintf("%8.3f%8.3f%8.3f", x, y, z) substr($0, 55); next }
    { print }' "$work/million.pdb" >"$work/million_cube.pdb"
  convert_pairs "1,000,000 atoms" "$work/million_cube.pdb"
fi

if [ "${OBABEL:-0}" = 1 ] && command -v obabel >/dev/null; then
  echo "== obabel, first 100,000 ribosome atoms (bounded at ${OBABEL_LIMIT:-300} s)"
  awk 'BEGIN{n=0} /^(ATOM  |HETATM)/{ if (n < 100000) { print; n++ } next } /^(TER|END)/{next} {print}' "$src" >"$work/big.pdb"
  echo "END" >>"$work/big.pdb"
  t0=$(date +%s%N)
  if timeout "${OBABEL_LIMIT:-300}" obabel -ipdb "$work/big.pdb" -oxyz -O "$work/out2.xyz" >/dev/null 2>&1; then
    echo "obabel -ipdb -oxyz: $(( ($(date +%s%N) - t0) / 1000000 )) ms"
  else
    echo "obabel -ipdb -oxyz: slower than ${OBABEL_LIMIT:-300} s (stopped)"
  fi
fi
