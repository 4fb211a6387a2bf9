// PDB reader: fills the (empty) model from the ATOM and HETATM records of a
// Protein Data Bank coordinate file. One potential per element, labelled
// with its symbol and none central; one group per residue; atoms labelled
// with their four-character PDB atom name; covalent bonds of amino-acid
// residues rebuilt from the atom names, plus the bonds of CONECT records.
// Water residues ("HOH") are skipped when asked. Only the first MODEL of a
// multi-model file is read, and of alternate locations only one conformer.
#pragma once

#include <cstdio>

// Returns 0 when the file was read (the model is then renumbered and the
// FEFF header set to its defaults), -1 when it cannot be opened (model and
// header untouched).
int pdb_read(const char *path, int drop_water);
// The same from an open stream (left open); path names the file in the
// FEFF header. Always 0.
int pdb_read_stream(FILE *file, const char *path, int drop_water);

// What the last pdb_read left out, for the start-up status line.
struct PdbReadReport {
  int atoms_read;             // atoms added to the model
  int water_skipped;          // atoms of dropped water residues
  int altloc_skipped;         // second and further alternate locations
  int later_model_skipped;    // atoms of the second and later MODELs
  int bad_coordinate_skipped; // atoms whose x, y or z is not a finite number
                              // within +-1e6 Angstrom
  int conect_bonds;           // bonds added from CONECT records
  int out_of_memory;          // 1 when a model table could not grow: the
                              // read stopped there
};
extern PdbReadReport g_pdb_report;
