// FEFF input files: the header cards of the model, the reader that fills the
// model from a file, and the composer that writes the whole input, line by
// line with data tags, into text page 1. Saving writes that page.
//
// The reader never reports a bad line: a line that lacks a token or fails a
// check is skipped whole.
//
// Page 1 line tags (data1, data2): 6 header card (data2 numbers the header
// lines), 5 potential, 1 atom, 4 group run, 2 bond (data2 is the record's
// table index), 0 other.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text/page_ids.h"

struct InpHeader {
#if __cplusplus >= 202002L
  // Every field, compared by value (the undo history keeps a header only
  // when a gesture changed it). The files built as C++17 for gemmi's
  // headers do without it.
  bool operator==(const InpHeader &) const = default;
#endif
  char title[81];      // first TITLE card
  char title2[81];     // second title, written as a comment line
  char comments[15][81];
  int comment_count;
  // Card values, kept and written back as text. An empty value: the card
  // is not in the file (FEFF's default holds) and is not written.
  char hole[61];
  char control[61];
  char print[61];
  char debye[61];
  char criteria[61];
  char nleg[61];
  char rmax[61];
  // The values of the TITLE cards after the first, in their order.
  std::vector<std::string> more_titles;
  // Lines of the header the reader does not take (cards such as EXCHANGE,
  // SCF or EDGE with their continuation lines, comments beyond the slots),
  // verbatim and in their order; written after the cards above.
  std::vector<std::string> kept_lines;
};

constexpr int kInpCommentSlots = 15;
constexpr int kInpCommentMax = 80; // characters of a comment slot
constexpr int kInpTitleMax = 80;   // characters of a title
// Atom lines with a coordinate beyond this (Angstrom) are skipped, as the
// PDB reader skips such records.
constexpr double kInpCoordinateMax = 1e6;

extern InpHeader &g_inp_header; // the window's document (files/document.h)

constexpr int kInpPage = PAGE_INPUT;

struct Document;
struct FileResult;

// The default header for a model read from path ("Created from <base name>",
// today's date in the second title, default card values, no comments).
// A model made from a file without a FEFF header (PDB, mmCIF, CIF) keeps it;
// the FEFF input reader then keeps only the cards its file has.
void inp_header_fill_default(InpHeader *header, const char *path);
// Stores text (cut to 80 characters) in the next free comment slot; ignored
// when all 15 are filled.
void inp_header_add_comment(InpHeader &header, const char *text);
// Reads a FEFF input file into doc (its model empty): ok when the file was
// read (doc.reports.inp says what was left out). Not ok with the reason
// (one line) when it could not be opened (model and header untouched) or
// read to its end (a broken compressed file, a line longer than
// kInpLineMax): the model is then left empty, the header at its defaults
// and doc.reports.inp.read_failed set. Reading stops at an END card.
constexpr size_t kInpLineMax = 1 << 20; // characters of one line; a longer one is no FEFF input
FileResult inp_read(const char *path, Document &doc);

// What the last inp_read left out, for a message at start-up.
struct InpReadReport {
  int bad_coordinate_skipped; // atom lines with a coordinate that is not a
                              // finite number within +-kInpCoordinateMax
  int read_failed;            // the file opened but could not be read to its
                              // end
};
struct ModelTables;
struct TextSink;
// The complete FEFF input text of a document into sink, each line with the
// page 1 tags above.
FileResult inp_write(const Document &doc, const TextSink &sink);
// Appends the FEFF input text of the window's document to page 1. Callers
// that rebuild the page free it first.
void inp_compose();
// The ATOMS line of one atom as inp_compose writes it, for callers that
// rewrite single lines of page 1 after moving atoms. out needs
// kInpAtomLineSize characters (a coordinate beyond 1e9 A widens its field).
// Returns the length, 0 (and "") for an atom out of range or a short buffer.
constexpr int kInpAtomLineSize = 256;
int inp_atom_line(const ModelTables &m, int atom, char *out, int size);
int inp_atom_line(int atom, char *out, int size); // of the window's document
// The same line for an atom at (x, y, z) with potential number ipot and
// label: what a run of a moved copy of the geometry writes without touching
// the model.
int inp_atom_line_at(float x, float y, float z, int ipot, const char *label, char *out, int size);
