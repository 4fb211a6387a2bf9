// mmCIF reader (macromolecular CIF, plain or gzip-compressed), through the
// gemmi library. Fills the (empty) model exactly as the PDB reader would
// fill it from the same entry: the first model, one conformer of alternate
// locations, one potential per element (from the type symbol), one group
// per residue named "RES_NUM[ICODE]:CHAIN" (a chain name longer than PDB's
// columns is kept whole, cut to the group-name length), water dropped on
// request, residue bonds by the PDB reader's rules, and the metal links of
// _struct_conn as bonds. Coordinates are taken as they are: a cryo-EM
// entry's placeholder cell never wraps them.
#pragma once

#include <string>

struct Document;
struct FileResult;
struct MmcifReadOptions {
  bool drop_water = true;
};
// Fills doc (its model empty): ok when the file was read (model renumbered,
// FEFF header set to its defaults, doc.reports.pdb and doc.reports.mmcif
// say what was left out and added); not ok with the reason (one line) when
// it cannot be read, model and header untouched.
FileResult mmcif_read(const char *path, const MmcifReadOptions &options, Document &doc);

// What the last mmcif_read did beyond the PDB reader's report.
struct MmcifReadReport {
  int metal_links;        // struct_conn metal links made bonds
  int long_chain_names;   // chains whose name does not fit PDB's columns
};
