// Residue names the structure readers treat alike, whatever the program
// that wrote the file: water under its many names, and the residues whose
// atom names begin with their element (amino acids, nucleotides, water).
#pragma once

// name: a residue name without blanks ("HOH", "TIP3", "DA").
bool residue_is_water(const char *name);
// Whether the element of an atom of this residue is the first letter of its
// atom name, wherever the name starts (ND1, CE1, HE2, CD1 are N, C, H, C).
bool residue_names_by_first_letter(const char *name);

// The residue name of a PDB ATOM/HETATM line without blanks: columns 18-20,
// and column 21 too when it continues the name (a four-letter name such as
// TIP3, with the chain column 22 blank). out holds at least 5 bytes.
void pdb_residue_name(const char *line, char *out);
