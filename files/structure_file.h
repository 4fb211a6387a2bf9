// Structure files as users bring them: the type of a file told from its name
// or, when the name says nothing, from its content, and transparent reading
// of gzip-compressed files for every reader.
//
// Types: PDB (.pdb, .ent), FEFF input (.inp), CIF (.cif, .mmcif), each also
// with .gz after it. A CIF is macromolecular (mmCIF) when its atom sites
// carry Cartesian coordinates (_atom_site.Cartn_x) and a crystal when it has
// a cell and fractional coordinates (_atom_site_fract_x).
//
// Reading functions answer with a FileResult (files/document.h), the type
// functions with kStructureUnknown on failure; a failure comes with one line
// of text saying why.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct FileResult;

enum StructureType {
  kStructureUnknown = 0,
  kStructurePdb = 1,
  kStructureInp = 2,
  kStructureMmcif = 3,   // macromolecular CIF
  kStructureCrystal = 4, // small-molecule / inorganic crystal CIF
  kStructureCif = 5,     // a CIF whose kind is still to be told from its content
};

// Type from the name alone: .pdb/.ent, .inp, .cif/.mmcif (kStructureCif),
// with or without a trailing .gz; compared without regard to case.
StructureType structure_type_of_name(const char *path);

// Type from the text of a file: a CIF "data_" block (mmCIF or crystal by its
// tags, kStructureCif when neither kind is seen), PDB records, FEFF cards.
StructureType structure_type_of_text(const char *text, size_t size);

// Kind of a CIF from its text: kStructureMmcif, kStructureCrystal or
// kStructureCif when the tags say neither.
StructureType cif_kind_of_text(const char *text, size_t size);

// Opens a file for reading; a gzip-compressed one is decompressed as it is
// read. nullptr when it cannot be opened (errno says why). Compressed data
// that are broken (cut short, a failed check) or that expand past the bound
// below make a read error of the FILE.
FILE *structure_file_open(const char *path);
// Closes a file of structure_file_open: not ok with the reason (one line)
// when reading it failed somewhere, so that a reader never takes a part of
// a file for the whole.
FileResult structure_file_close(FILE *file);

// The most a compressed file of compressed_size bytes may expand to: text
// compresses about 4 to 8 times, so a file that grows far beyond that (a
// "gzip bomb") is stopped before it fills the memory.
constexpr size_t kExpansionRatio = 32;
constexpr size_t kExpansionFloor = (size_t)64 << 20;   // 64 MB for any small file
constexpr size_t kExpansionCeiling = (size_t)4 << 30;  // 4 GB whatever its size
size_t structure_file_expansion_bound(size_t compressed_size);

// The whole content of a file, decompressed.
FileResult structure_file_load(const char *path, std::string *bytes);

// The whole content of a file in memory without a copy where it can be
// had so: a plain file is mapped, a compressed one decompressed into one
// block (not cleared first). Free with structure_file_release.
struct FileContent {
  const char *data = nullptr;
  size_t size = 0;
  void *mapped = nullptr; // the mapping or the block
  size_t mapped_size = 0;
  bool is_block = false;  // the block (malloc) rather than a mapping
};
FileResult structure_file_content(const char *path, FileContent *content);
void structure_file_release(FileContent *content);

// Whether the first bytes of a file are the gzip magic number.
bool structure_file_is_gzip(const char *path);

// The type to read a structure file as: forced (when not unknown) wins, then
// the name, then the content; a CIF's kind always comes from its content.
// Returns kStructureUnknown with *why set (one line, no program name) when
// the file does not exist, cannot be read, or its type cannot be told.
StructureType structure_file_probe(const char *path, StructureType forced, std::string *why);
