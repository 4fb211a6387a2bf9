// velmora's command line and the opening of its one structure file.
//
// velmora [options] [structure file] [EXAFS data file]
// Options begin with "-" (or "/" when the rest names an option, so that an
// absolute path stays a path): pdb, inp, cif, noh2o/nohoh, h2o/hoh, xcol=N,
// ycol=N, head=N, central=SELECTOR, radius=R, potentials=site|element,
// cut=residues|atoms; names compare without regard to case. Only the first
// nine arguments are looked at.
#pragma once

#include <string>

constexpr int kCommandArgMax = 9;
constexpr int kOptionTextMax = 40;   // option texts this long or longer are ignored
constexpr int kExtensionMax = 39;    // extensions this long or longer are ignored
constexpr int kFileNameMax = 200;    // remembered base name, characters

// Structure types (kStructurePdb, kStructureInp, kStructureMmcif, ...).
#include "files/structure_file.h"

struct CommandArg {
  std::string text;
  int is_option;
  std::string name;   // option: text before "=" (without the leading "-" or "/")
  int has_value;
  std::string value;  // option: text after the first "="
};

struct CommandLine {
  int arg_count = 0;
  CommandArg args[kCommandArgMax];
  int have_structure = 0;
  std::string structure_file;
  int structure_type = kStructureUnknown;
  int drop_water = 1;
  int have_data = 0;
  std::string data_file;
  int x_column = 1;
  int y_column = 2;
  int header_lines = 0;
  // Cluster around one atom: a crystal site label (LABEL or LABEL#N) or a
  // protein atom (CHAIN/RESNUM/NAME or a unique atom name).
  int have_central = 0;
  std::string central;
  double radius = 6.0;          // Angstrom
  int potentials_per_site = 0;  // crystal: one potential per site, not per element
  int cut_single_atoms = 0;     // protein cut: single atoms, not whole residues
};

// What start-up parsed and opened; lives for the whole run.
struct Startup {
  CommandLine cmd;
  // Base name of the structure file, shown in the "File = " status line.
  char file_name[kFileNameMax + 1];
  // The structure file was actually read (the FEFF input reader reports no
  // failure to the window, but a batch run must know).
  int structure_read;
  // Why open_structure_file failed (one line, no program name).
  std::string open_error;
};

extern Startup g_startup;

CommandLine parse_command_line(int argc, const char *const *argv);

// Reads the structure file into the empty model (PDB, FEFF input, mmCIF,
// crystal CIF; nothing for an unknown type), remembers the base name and
// centres the model. A crystal becomes the cluster around the -central site
// (the first without one) of -radius; any other model is cut around the
// -central atom when one is given. Returns 0 with g_startup.open_error set
// when a reader fails or the cut cannot be made, else 1.
int read_structure_file(const char *path, int type, int drop_water);
// read_structure_file, then the FEFF input text of the centred model
// composed into page 1.
int open_structure_file(const char *path, int type, int drop_water);

// read_structure_file for the command line's structure file (1 when there
// is none; the window composes page 1 itself); a failure is one line on
// stderr and 0, and the program then exits with status 1 whether or not it
// was to open a window.
int open_structure_from_command_line();

// Before anything else at start-up, window or not: settles the structure
// type (name, content, or the forcing option) into cl. A structure file
// that does not exist, cannot be read or whose type cannot be told gives
// one line on stderr and 0 (the program then exits with status 1); else 1.
int check_structure_file(CommandLine &cl);

// What -save=PATH writes, by the name's extension (any case): the model as
// PDB (.pdb) or XYZ (.xyz), else the FEFF input text of page 1.
enum SaveFormat { kSaveFeff, kSavePdb, kSaveXyz };
SaveFormat structure_save_format(const char *path);
// Writes the model in that format; 1 on success, 0 with errno set (and
// *why, when given and the writer says more than errno, e.g. a PDB
// coordinate that does not fit its columns).
int save_structure(const char *path, std::string *why = nullptr);
