// PDB reader: fills the (empty) model from the ATOM and HETATM records of a
// Protein Data Bank coordinate file. One potential per element, labelled
// with its symbol and none central; one group per residue; atoms labelled
// with their four-character PDB atom name; covalent bonds of amino-acid
// residues rebuilt from the atom names, plus the bonds of CONECT records.
// Water residues ("HOH") are skipped when asked. Only the first MODEL of a
// multi-model file is read, and of alternate locations only one conformer.
#pragma once

#include <cstdio>

struct Document;
struct FileResult;
struct PdbReadOptions {
  bool drop_water = true;
};
// Fills doc (its model empty) from the file at path: ok when the file was
// read (the model is then renumbered, the FEFF header set to its defaults,
// doc.reports.pdb says what was left out); not ok with the reason (one
// line) when it cannot be opened, its reading fails before its end (a
// broken compressed file) or memory runs out: the model is then empty.
FileResult pdb_read(const char *path, const PdbReadOptions &options, Document &doc);
// The same from an open stream (left open); path names the file in the
// FEFF header.
void pdb_read(FILE *file, const char *path, const PdbReadOptions &options, Document &doc);

// The reader fed record by record, for readers of other formats that take
// over its rules (elements, residue groups, water, alternate locations,
// residue bonds). pdb_feed_begin starts a read as pdb_read from a stream does
// (atoms_expected reserves the tables; 0 when unknown). Each record is an
// ATOM/HETATM line blank-filled to column kPdbFeedColumns and terminated
// there; its coordinate and serial columns are not looked at: x, y, z and
// serial are given as numbers. pdb_feed_atom returns the atom made, or -1
// when the record made none (water dropped, another conformer, a bad
// coordinate, out of memory). pdb_feed_bond bonds the atoms of two
// serials as a CONECT record would (once); 1 when it made the bond.
// pdb_feed_end renumbers the model and frees the feed.
constexpr int kPdbFeedColumns = 100;
struct PdbFeed;
PdbFeed *pdb_feed_begin(Document &doc, const char *path, int drop_water, long atoms_expected);
int pdb_feed_atom(PdbFeed *feed, const char *record, double x, double y, double z, int serial);
int pdb_feed_bond(PdbFeed *feed, int serial_a, int serial_b);
void pdb_feed_end(PdbFeed *feed);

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
extern PdbReadReport &g_pdb_report; // the window's document (files/document.h)
