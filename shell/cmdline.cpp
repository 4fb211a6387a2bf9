// Command line parsing and opening the structure file at start-up.
#include "shell/cmdline.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "files/cluster_cut.h"
#include "files/crystal.h"
#include "files/document.h"
#include "files/inp.h"
#include "files/text_line.h"
#include "files/mmcif.h"
#include "files/pdb.h"
#include "files/pdb_write.h"
#include "files/xyz_write.h"
#include "model/model.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

Startup g_startup;

namespace {

// The leading decimal number of a value; text that is not a number counts
// as 0, and numbers beyond the int range are held at its ends.
int value_int(const std::string &value) {
  long v = strtol(value.c_str(), nullptr, 10);
  if (v > 2147483647L) return 2147483647;
  if (v < -2147483647L - 1) return -2147483647 - 1;
  return (int)v;
}

bool same_name(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

bool name_begins(const std::string &a, const char *prefix) {
  return strncasecmp(a.c_str(), prefix, strlen(prefix)) == 0;
}

void split_option(CommandArg &arg, const char *rest) {
  arg.is_option = 1;
  const char *eq = strchr(rest, '=');
  if (eq) {
    arg.name.assign(rest, (size_t)(eq - rest));
    arg.has_value = 1;
    arg.value = eq + 1;
  } else {
    arg.name = rest;
    arg.has_value = 0;
    arg.value.clear();
  }
}

// Whether the option text (after "-" or "/") names one of the options.
// xcol, ycol and head count only with a value, as they do nothing without.
bool names_option(const CommandArg &arg) {
  for (const char *plain : {"pdb", "inp", "cif", "noh2o", "nohoh", "h2o", "hoh"})
    if (same_name(arg.name, plain)) return true;
  if (!arg.has_value) return false;
  for (const char *valued : {"central", "radius", "potentials", "cut"})
    if (same_name(arg.name, valued)) return true;
  return name_begins(arg.name, "xcol") || name_begins(arg.name, "ycol") || name_begins(arg.name, "head");
}

int structure_type_of_extension(const std::string &path) {
  // The whole name decides: "a.pdb.gz" is a PDB file; ".cif" may be either
  // kind of CIF, which check_structure_file tells from the content.
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.size() - dot - 1 >= (size_t)kExtensionMax) return kStructureUnknown;
  return structure_type_of_name(path.c_str());
}

void apply_option(CommandLine &cl, const CommandArg &arg) {
  // The option text is what follows the "-" or "/".
  size_t text_length = arg.text.size() - 1;
  if (text_length >= (size_t)kOptionTextMax) return;
  if (same_name(arg.name, "pdb")) cl.structure_type = kStructurePdb;
  else if (same_name(arg.name, "inp")) cl.structure_type = kStructureInp;
  else if (same_name(arg.name, "cif")) cl.structure_type = kStructureCif;
  else if (same_name(arg.name, "noh2o") || same_name(arg.name, "nohoh")) cl.drop_water = 1;
  else if (same_name(arg.name, "h2o") || same_name(arg.name, "hoh")) cl.drop_water = 0;
  else if (!arg.has_value) return;
  else if (name_begins(arg.name, "xcol")) cl.x_column = value_int(arg.value);
  else if (name_begins(arg.name, "ycol")) cl.y_column = value_int(arg.value);
  else if (name_begins(arg.name, "head")) cl.header_lines = value_int(arg.value);
  else if (same_name(arg.name, "central")) {
    // An empty -central= names no atom: refused when the file is read.
    cl.have_central = 1;
    cl.central = arg.value;
  } else if (same_name(arg.name, "radius")) {
    cl.radius = strtod(arg.value.c_str(), nullptr);
  } else if (same_name(arg.name, "potentials")) {
    cl.potentials_per_site = same_name(arg.value, "site") ? 1 : 0;
  } else if (same_name(arg.name, "cut")) {
    cl.cut_single_atoms = same_name(arg.value, "atoms") ? 1 : 0;
  }
}

} // namespace

CommandLine parse_command_line(int argc, const char *const *argv) {
  CommandLine cl;
  int plain = 0;
  for (int i = 1; i < argc && cl.arg_count < kCommandArgMax; i++) {
    CommandArg &arg = cl.args[cl.arg_count++];
    arg.text = argv[i] ? argv[i] : "";
    arg.is_option = 0;
    const char *text = arg.text.c_str();
    if (text[0] == '-') {
      split_option(arg, text + 1);
    } else if (text[0] == '/') {
      // On this system "/" also begins every absolute path: it is an option
      // only when the rest names one.
      CommandArg probe;
      split_option(probe, text + 1);
      if (arg.text.size() - 1 < (size_t)kOptionTextMax && names_option(probe)) split_option(arg, text + 1);
    }
    if (arg.is_option || arg.text.empty()) continue;
    plain++;
    if (plain == 1) {
      cl.have_structure = 1;
      cl.structure_file = arg.text;
    } else if (plain == 2) {
      cl.have_data = 1;
      cl.data_file = arg.text;
    }
  }
  if (cl.have_structure) cl.structure_type = structure_type_of_extension(cl.structure_file);
  for (int i = 0; i < cl.arg_count; i++)
    if (cl.args[i].is_option) apply_option(cl, cl.args[i]);
  return cl;
}

namespace {

// What a reader skipped, on stderr as one line, for a batch run as for the
// window: "N atom lines skipped: a coordinate is not a number ...".
void report_skipped(const char *path, int skipped, const char *what) {
  if (skipped <= 0) return;
  fprintf(stderr, "velmora: %s: %d %s%s skipped: a coordinate is not a number within +-%.0f Angstrom\n", path, skipped,
          what, skipped == 1 ? "" : "s", kInpCoordinateMax);
}

// The reader of one type; 0, or -1 with *why (one line).
int read_by_type(const char *path, int type, int drop_water, std::string *why) {
  const CommandLine &cl = g_startup.cmd;
  if (type == kStructurePdb) {
    FileResult read = pdb_read(path, PdbReadOptions{drop_water != 0}, g_document);
    if (!read.ok) {
      *why = std::string("cannot read ") + path + ": " + read.reason;
      return -1;
    }
    g_startup.structure_read = 1;
    report_skipped(path, g_document.reports.pdb.bad_coordinate_skipped, "atom record");
  } else if (type == kStructureInp) {
    FileResult read = inp_read(path, g_document);
    if (!read.ok) {
      *why = read.reason;
      // A file that cannot be opened leaves the window empty, as ever; one
      // whose reading failed half-way is not taken for what it holds.
      if (!g_document.reports.inp.read_failed) return 0;
      *why = std::string("cannot read ") + path + ": " + *why;
      return -1;
    }
    g_startup.structure_read = 1;
    report_skipped(path, g_document.reports.inp.bad_coordinate_skipped, "atom line");
  } else if (type == kStructureMmcif) {
    FileResult read = mmcif_read(path, MmcifReadOptions{drop_water != 0}, g_document);
    if (!read.ok) {
      *why = std::string("cannot read ") + path + ": " + read.reason;
      return -1;
    }
    g_startup.structure_read = 1;
    report_skipped(path, g_document.reports.pdb.bad_coordinate_skipped, "atom site");
  } else if (type == kStructureCrystal) {
    if (cl.have_central && cl.central.empty()) {
      *why = std::string(path) + ": no site '' (-central= is empty: give a site label)";
      return -1;
    }
    // The absorbing site from -central (the first site without it), the
    // cluster radius from -radius.
    CrystalReadOptions options{cl.central, cl.radius, cl.potentials_per_site != 0};
    FileResult read = crystal_read(path, options, g_document);
    if (!read.ok) {
      *why = std::string(path) + ": " + read.reason;
      return -1;
    }
    g_startup.structure_read = 1;
    int skipped = g_document.reports.crystal_sites_skipped;
    if (skipped > 0)
      fprintf(stderr, "velmora: %s: %d atom site%s skipped: a fractional coordinate is not a number\n", path, skipped,
              skipped == 1 ? "" : "s");
  }
  return 0;
}

} // namespace

int read_structure_file(const char *path, int type, int drop_water) {
  g_startup.structure_read = 0;
  g_startup.open_error.clear();
  const CommandLine &cl = g_startup.cmd;
  std::string why;
  int read = -1;
  try {
    read = read_by_type(path, type, drop_water, &why);
  } catch (const std::bad_alloc &) {
    // A reader that runs out of memory outside its own guards.
    why = std::string("cannot read ") + path + ": out of memory";
  }
  if (read != 0) {
    if (g_model.atoms.count > 0) model_reset();
    g_startup.structure_read = 0;
    g_startup.open_error = why;
    return 0;
  }
  // Base name after the last "/" or "\", at most 200 characters.
  const char *base = path_base_name(path);
  strncpy(g_startup.file_name, base, kFileNameMax);
  g_startup.file_name[kFileNameMax] = 0;
  // A crystal cluster already has its absorber at the origin.
  if (type != kStructureCrystal) model_center(-1);
  // -central on a protein (or any model read from a file): the cluster cut.
  if (cl.have_central && type != kStructureCrystal && g_startup.structure_read) {
    int atom = cl.central.empty() ? -1 : atom_find_by_selector(g_model, cl.central.c_str(), &why);
    if (cl.central.empty()) why = "no atom '' (-central= is empty: give CHAIN/RESNUM/NAME or an atom name)";
    if (atom < 0) {
      g_startup.open_error = std::string(path) + ": " + why;
      return 0;
    }
    if (cluster_cut(g_model, atom, cl.radius, cl.cut_single_atoms) < 0) {
      g_startup.open_error = std::string(path) + ": cannot cut a cluster of radius " + std::to_string(cl.radius) +
                             " around " + cl.central + " (no element, or no usable radius)";
      return 0;
    }
  }
  return 1;
}

int open_structure_file(const char *path, int type, int drop_water) {
  if (!read_structure_file(path, type, drop_water)) return 0;
  page_free(kInpPage);
  inp_compose();
  return 1;
}

int open_structure_from_command_line() {
  const CommandLine &cl = g_startup.cmd;
  if (!cl.have_structure) return 1;
  // Page 1 is composed by the window once its page views are set up.
  if (read_structure_file(cl.structure_file.c_str(), cl.structure_type, cl.drop_water)) return 1;
  fprintf(stderr, "velmora: %s\n", g_startup.open_error.empty() ? "cannot read the structure file" : g_startup.open_error.c_str());
  return 0;
}

int check_structure_file(CommandLine &cl) {
  if (!cl.have_structure) return 1;
  std::string why;
  StructureType type = structure_file_probe(cl.structure_file.c_str(), (StructureType)cl.structure_type, &why);
  if (type == kStructureUnknown) {
    fprintf(stderr, "velmora: %s\n", why.c_str());
    return 0;
  }
  cl.structure_type = type;
  return 1;
}

int save_structure(const char *path, std::string *why) {
  switch (structure_save_format(path)) {
  case kSavePdb: {
    FileResult result = pdb_write(g_document, path);
    // The writer's own reason for a model PDB's columns cannot hold; else errno tells.
    if (!result.ok && errno == ERANGE) *why = result.reason;
    return result.ok ? 1 : 0;
  }
  case kSaveXyz:
    return xyz_write(g_document, path).ok ? 1 : 0;
  default:
    // Composed once, straight into the file.
    return page_save_composed(kInpPage, path, inp_compose);
  }
}

SaveFormat structure_save_format(const char *path) {
  const char *dot = strrchr(path, '.');
  const char *slash = strrchr(path, '/');
  if (!dot || (slash && dot < slash)) return kSaveFeff;
  if (!strcasecmp(dot, ".pdb")) return kSavePdb;
  if (!strcasecmp(dot, ".xyz")) return kSaveXyz;
  return kSaveFeff;
}
