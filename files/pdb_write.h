// Writing the model as a PDB coordinate file for other programs: the
// visible atoms at their current positions with their elements, residue
// groups (named as the PDB reader names them) as residues, every visible
// bond as CONECT. Read back, the file gives the same atoms, residue groups
// and bonds. Also the small PDB helpers the other writers share.
//
#pragma once


// value in a field of width characters: decimal while it fits, then
// hybrid-36 (upper-case, then lower-case base 36), as the PDB reader reads
// serials (width 5) and residue numbers (width 4). out holds width + 1.
void hybrid36_encode(int value, int width, char *out);

// Columns 13-16 for an atom name: names shorter than four characters of a
// one-letter element start in column 14 (" CA "), others in column 13
// ("ZN  ", "HD21"). out holds 5 bytes.
void pdb_atom_name(const char *name, int element, char *out);

// A residue group name as the readers make it: "RES_NUM", then an
// insertion code letter, then ":CHAIN" when there is a chain.
struct ResidueGroupName {
  char residue[5];  // without blanks
  int number;
  char insertion;   // ' ' when none
  char chain[20];   // "" when none
};
// 1 when name has that form, else 0.
int residue_group_parse(const char *name, ResidueGroupName *out);

struct Document;
struct FileResult;
struct ModelTables;
struct TextSink;
// ok when every written coordinate fits its eight columns ("%8.3f":
// -999.999 to 9999.999 Angstrom); else not, the reason naming the first
// atom that does not.
FileResult pdb_check_columns(const ModelTables &model);
// The PDB text of a document's model as it stands, into sink in blocks as
// it is composed (the text is never held whole). A model that
// pdb_check_columns refuses is not written (the reason names the atom,
// errno ERANGE).
FileResult pdb_write(const Document &doc, const TextSink &sink);
// The same into the file at path, replaced whole or not at all.
FileResult pdb_write(const Document &doc, const char *path);
