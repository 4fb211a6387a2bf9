#!/usr/bin/env bash
# Batch clusters: a protein cut around a metal (PDB and compressed mmCIF),
# a crystal CIF cut around a site, each written as a FEFF input that feff8l
# runs without edits; PDB and XYZ export; selector mistakes.
#   run_clusters.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh" "$@"

# cut NAME INPUT [options...]: exit 0 and a FEFF input whose only ipot-0
# atom sits at the origin and whose central potential has element Z.
cut() {
  local name=$1 input=$2 z=$3; shift 3
  "$velmora" "$@" "-save=$work/$name.inp" "$input" >"$work/$name.stdout" 2>"$work/$name.stderr" \
    || { fail "$name: exit $?: $(cat "$work/$name.stderr")"; return 1; }
  awk -v z="$z" '/^POTENTIALS/{p=1;next} /^ATOMS/{p=0;a=1;next} /^\*\*GROUPS/{a=0}
       p && $1==0 {central=$2}
       a && NF>=4 && $4==0 {n0++; if ($1!=0 || $2!=0 || $3!=0) off=1}
       END{exit !(central==z && n0==1 && !off)}' "$work/$name.inp" \
    || fail "$name: the absorber is not alone in potential 0 at the origin"
}

# feff NAME: feff8l runs the saved input as it is and writes chi.dat.
feff() {
  local name=$1
  command -v feff8l >/dev/null || { echo "feff8l not installed: $name not run"; return; }
  mkdir "$work/run_$name" && cp "$work/$name.inp" "$work/run_$name/feff.inp"
  (cd "$work/run_$name" && timeout 500 feff8l >log.txt 2>&1) || fail "$name: feff8l failed: $(tail -3 "$work/run_$name/log.txt")"
  [ -s "$work/run_$name/chi.dat" ] || fail "$name: feff8l wrote no chi.dat"
}

atoms_of() { awk '/^ATOMS/{a=1;next} /^\*\*GROUPS/{a=0} a&&NF>=4{n++} END{print n+0}' "$1"; }

# Zinc of ACE2 (His2Glu, PDB) and haem iron of haemoglobin (gzipped mmCIF).
cut zinc "$fixtures/pdb/7DDO_ZN.pdb" 30 -central=A/901/ZN -radius=6 && feff zinc
cut iron "$fixtures/gz/4hhb.cif.gz" 26 -central=A/142/FE -radius=5 && feff iron
# Whole residues by default; -cut=atoms keeps only the atoms within R.
cut zinc_atoms "$fixtures/pdb/7DDO_ZN.pdb" 30 -central=A/901/ZN -radius=6 -cut=atoms
[ "$(atoms_of "$work/zinc_atoms.inp")" -lt "$(atoms_of "$work/zinc.inp")" ] || fail "zinc_atoms: no fewer atoms than whole residues"
# An atom name alone when it is unique.
cut iron_name "$fixtures/pdb/2dsx_rubredoxin_FeCys4.pdb" 26 -central=FE -radius=4

# A crystal: copper metal from its CIF, 12 neighbours at 2.55 A.
cut copper "$fixtures/cif/Cu_AMCSD-0011145.cif" 29 -central=Cu -radius=4.5 && feff copper
[ "$(atoms_of "$work/copper.inp")" -eq 43 ] || fail "copper: $(atoms_of "$work/copper.inp") atoms within 4.5 A, expected 1+12+6+24"
cut spinel_site "$fixtures/cif/Ti-magnetite_AMCSD-4820.cif" 26 -central=FeM -potentials=site
grep -q "FeM kept (majority)" "$work/spinel_site.inp" || fail "spinel_site: the occupancy choice is not noted"

# Export: PDB and XYZ by extension.
"$velmora" "$fixtures/pdb/2dsx_rubredoxin_FeCys4.pdb" "-save=$work/out.pdb" || fail "pdb export: exit $?"
grep -c '^ATOM\|^HETATM' "$work/out.pdb" | grep -qx 397 || fail "pdb export: not 397 atom records"
grep -q '^CONECT' "$work/out.pdb" || fail "pdb export: no CONECT records"
"$velmora" "$fixtures/pdb/2dsx_rubredoxin_FeCys4.pdb" "-save=$work/out.XYZ" || fail "xyz export: exit $?"
[ "$(head -n 1 "$work/out.XYZ")" = 397 ] || fail "xyz export: first line is not the atom count"
[ "$(wc -l <"$work/out.XYZ")" -eq 399 ] || fail "xyz export: not 2 + 397 lines"

# Mistakes: one line on stderr, status 1, nothing written.
expect_fail() {
  local name=$1; shift
  "$velmora" "$@" "-save=$work/$name.inp" >/dev/null 2>"$work/$name.stderr"
  [ $? -eq 1 ] || fail "$name: exit status is not 1"
  [ "$(wc -l <"$work/$name.stderr")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$work/$name.stderr")"
  [ -e "$work/$name.inp" ] && fail "$name: output written"
}
expect_fail ambiguous "$fixtures/pdb/4OYN_ferritin_Fe.pdb" -central=FE
grep -q "give CHAIN/RESNUM/NAME" "$work/ambiguous.stderr" || fail "ambiguous: $(cat "$work/ambiguous.stderr")"
expect_fail no_atom "$fixtures/pdb/7DDO_ZN.pdb" -central=B/901/ZN
expect_fail no_site "$fixtures/cif/NiO_calColor.cif" -central=Ni
grep -q "sites: NI" "$work/no_site.stderr" || fail "no_site: the sites are not listed: $(cat "$work/no_site.stderr")"
expect_fail no_radius "$fixtures/cif/NiO_calColor.cif" -central=NI -radius=x

[ $failed -eq 0 ] && echo "run_clusters: all passed"
exit $failed
