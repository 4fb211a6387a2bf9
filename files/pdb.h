// PDB reader: fills the (empty) model from the ATOM and HETATM records of a
// Protein Data Bank coordinate file. One potential per element, labelled
// with its symbol and none central; one group per residue; atoms labelled
// with their four-character PDB atom name; covalent bonds of amino-acid
// residues rebuilt from the atom names, plus the bonds of CONECT records.
// Water residues ("HOH") are skipped when asked. Only the first MODEL of a
// multi-model file is read, and of alternate locations only one conformer.
#pragma once

// Returns 0 when the file was read (the model is then renumbered and the
// FEFF header set to its defaults), -1 when it cannot be opened (model and
// header untouched).
int pdb_read(const char *path, int drop_water);
