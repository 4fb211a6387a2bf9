#!/usr/bin/env bash
# What the readers leave out or refuse in a batch run, said on stderr: a
# damaged compressed file, atoms without usable coordinates, an empty or
# ambiguous -central, a PDB save whose coordinates do not fit, a tight
# memory limit.
#   run_readers.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh" "$@"

# expect_fail NAME TEXT INPUT [options...]: exit 1, one line on stderr
# holding TEXT, nothing written.
expect_fail() {
  local name=$1 text=$2 input=$3; shift 3
  "$velmora" "$@" "-save=$work/$name.out" "$input" >/dev/null 2>"$work/$name.stderr"
  local rc=$?
  [ $rc -eq 1 ] || fail "$name: exit $rc, expected 1: $(cat "$work/$name.stderr")"
  [ "$(wc -l <"$work/$name.stderr")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$work/$name.stderr")"
  grep -qF -- "$text" "$work/$name.stderr" || fail "$name: stderr does not say '$text': $(cat "$work/$name.stderr")"
  [ -e "$work/$name.out" ] && fail "$name: output written"
}

# A compressed PDB cut short far beyond the head its type is told from.
cp "$fixtures/pdb/4JSV_large_xray.pdb.gz" "$work/whole.pdb.gz"
size=$(stat -c %s "$work/whole.pdb.gz")
[ "$size" -gt 100000 ] || fail "fixture: compressed 4JSV is only $size bytes"
head -c $((size * 9 / 10)) "$work/whole.pdb.gz" >"$work/cut.pdb.gz"
expect_fail cut_pdb "broken compressed data" "$work/cut.pdb.gz"

# Atoms whose coordinates are not numbers: kept out, and counted.
cat >"$work/nan.pdb" <<'PDB'
HETATM    1 ZN    ZN A   1       0.000   0.000   0.000  1.00 20.00          ZN
HETATM    2  O   HOH A   2         nan   0.000   0.000  1.00 20.00           O
HETATM    3  S   CYS A   3       2.300   0.000   0.000  1.00 20.00           S
HETATM    4  S   CYS A   4       0.000 2e+9     0.000  1.00 20.00           S
PDB
"$velmora" -h2o "-save=$work/nan.inp" "$work/nan.pdb" 2>"$work/nan.stderr" || fail "nan.pdb: exit $?"
grep -q "nan.pdb: 2 atom records skipped" "$work/nan.stderr" || fail "nan.pdb: stderr: $(cat "$work/nan.stderr")"
cat >"$work/q.cif" <<'CIF'
data_q
loop_
_atom_site.group_PDB
_atom_site.id
_atom_site.type_symbol
_atom_site.label_atom_id
_atom_site.label_comp_id
_atom_site.label_asym_id
_atom_site.label_seq_id
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
HETATM 1 ZN ZN ZN A 1 0.0 0.0 0.0
HETATM 2 S S CYS A 2 ? 0.0 0.0
HETATM 3 S S CYS A 3 2.3 0.0 0.0
CIF
"$velmora" "-save=$work/q.inp" "$work/q.cif" 2>"$work/q.stderr" || fail "q.cif: exit $?"
grep -q "q.cif: 1 atom site skipped" "$work/q.stderr" || fail "q.cif: stderr: $(cat "$work/q.stderr")"

# -central= with nothing after it names no atom, as a name that is not there.
expect_fail empty_central_pdb "no atom" "$fixtures/pdb/7DDO_ZN.pdb" -central=
expect_fail empty_central_cif "no site" "$fixtures/cif/NiO_calColor.cif" -central=

# A site label that two sites carry, given plainly, is refused with the choices.
cat >"$work/twice.cif" <<'CIF'
data_twice
_cell_length_a 5
_cell_length_b 5
_cell_length_c 5
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
loop_
_symmetry_equiv_pos_as_xyz
x,y,z
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Zn1 Zn 0 0 0
O1 O 0.4 0 0
O1 O 0 0.3 0
CIF
expect_fail ambiguous_site "give one of O1#1, O1#2" "$work/twice.cif" -central=O1
"$velmora" -central=O1#2 "-save=$work/o2.inp" "$work/twice.cif" || fail "O1#2: exit $?"

# Copper at 25 A is about 5,700 atoms: made, not refused as 48 times that.
"$velmora" -central=Cu -radius=25 "-save=$work/cu25.inp" "$fixtures/cif/Cu_AMCSD-0011145.cif" 2>"$work/cu25.stderr" \
  || fail "cu radius 25: exit $?: $(cat "$work/cu25.stderr")"

# A coordinate past PDB's eight columns: refused naming the atom, whereas
# the FEFF input takes it.
cat >"$work/far.inp" <<'INP'
POTENTIALS
 0 30 Zn
 1 8 O
ATOMS
 0.0 0.0 0.0 0 Zn
 2.0 0.0 0.0 1 O
 -2400.0 0.0 0.0 1 O
INP
"$velmora" "-save=$work/far.out" "$work/far.inp" || fail "far.inp as FEFF input: exit $?"
"$velmora" "-save=$work/far.pdb" "$work/far.inp" 2>"$work/far.stderr"
[ $? -eq 1 ] && [ ! -e "$work/far.pdb" ] || fail "far.pdb: written or exit 0"
grep -q "atom 3 (O): x = -1600.667 does not fit PDB's columns" "$work/far.stderr" || fail "far.pdb: $(cat "$work/far.stderr")"

# Under memory limits around what a large file needs, a message and status
# 1 or a model, never an abort (status 128 and above). Below about 25 MB
# the program's libraries do not load at all (status 127).
# The sanitizer build reserves terabytes of address space and cannot run
# under such a limit at all: it skips this part.
big=$fixtures/pdb/DERIVED_6zu5_ribosome_gemmi.pdb.gz
limits="35000 40000 45000 50000 55000 60000 70000"
grep -q '^VELMORA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null && { echo "memory limits: not run in the sanitizer build"; limits=; }
for limit in $limits; do
  (ulimit -v $limit; exec "$velmora" "-save=$work/tight.inp" "$big") >/dev/null 2>"$work/tight.stderr"
  rc=$?
  [ $rc -lt 128 ] || fail "memory limit $limit KB: exit $rc: $(tail -3 "$work/tight.stderr")"
  [ $rc -ne 1 ] || grep -q "out of memory" "$work/tight.stderr" || fail "memory limit $limit KB: $(cat "$work/tight.stderr")"
done

[ $failed -eq 0 ] && echo "run_readers: all passed"
exit $failed
