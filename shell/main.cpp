// velmora: entry point. Parses the command line, loads the element table,
// then either runs a batch request (-save) or starts the window.
//
// The same file builds two programs. `velmora` answers -help, -version and
// -save itself and links neither GL nor X, so a batch run loads no more
// than it needs; for a window it replaces itself (same process, same
// arguments) with the window program, built with VELMORA_WINDOW and kept
// as .../libexec/velmora/velmora, whose process name is still "velmora".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/big_memory.h"
#include "base/file_replace.h"
#include "files/inp.h"
#include "model/elements.h"
#include "process/feff.h"
#include "shell/cmdline.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#ifdef VELMORA_WINDOW
#include "gl/window_gl.h"
#else
#include "shell/window_exec.h"
#endif

namespace {

// Options of this program beyond the structure-window command line.
struct ProgramOptions {
  int help = 0;
  int version = 0;
  int save = 0;
  std::string save_path;
};

ProgramOptions scan_program_options(int argc, char **argv) {
  ProgramOptions o;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!strcmp(a, "-help") || !strcmp(a, "--help")) o.help = 1;
    else if (!strcmp(a, "-version") || !strcmp(a, "--version")) o.version = 1;
    else if (!strncmp(a, "-save=", 6)) {
      o.save = 1;
      o.save_path = a + 6;
    }
  }
  return o;
}

void print_usage() {
  fputs("usage: velmora [options] [structure file] [EXAFS data file]\n"
        "  structure file   FEFF input (.inp), PDB (.pdb, .ent), mmCIF or crystal CIF (.cif),\n"
        "                   each also compressed (.gz)\n"
        "  EXAFS data file  measured chi(k) to plot against FEFF's result\n"
        "  -pdb             read the structure file as PDB\n"
        "  -inp             read the structure file as FEFF input\n"
        "  -cif             read the structure file as CIF (mmCIF or crystal, by its content)\n"
        "  -noh2o, -nohoh   leave out water molecules of a PDB file (default)\n"
        "  -h2o, -hoh       keep water molecules of a PDB file\n"
        "  -xcol=N          data file column of k (default 1)\n"
        "  -ycol=N          data file column of chi (default 2)\n"
        "  -head=N          header lines to skip in the data file (default 0)\n"
        "  -central=SITE    absorbing atom: a crystal site LABEL or LABEL#N, or a protein atom\n"
        "                   CHAIN/RESNUM/NAME (A/301/ZN) or a unique atom name\n"
        "  -radius=R        cluster radius in Angstrom around the absorbing atom (default 6)\n"
        "  -potentials=site one potential per crystal site instead of per element\n"
        "  -cut=atoms       keep single atoms within the radius, not whole residues\n"
        "  -save=PATH       write the structure to PATH and exit: PDB for .pdb, XYZ for .xyz,\n"
        "                   the FEFF input for any other name (- for standard output)\n",
        stdout);
  fputs(kFeffUsage, stdout);
  fputs("  -help, --help    show this text and exit\n"
        "  -version, --version  show the version and exit\n",
        stdout);
}

// The reason a structure file cannot be read, or "" when it can.
std::string unreadable_reason(const char *path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return strerror(errno);
  struct stat st;
  std::string reason;
  if (fstat(fd, &st) != 0) reason = strerror(errno);
  else if (S_ISDIR(st.st_mode)) reason = strerror(EISDIR);
  close(fd);
  return reason;
}

// -save=PATH: loads the structure file as start-up does and writes text
// page 1 to PATH as "Save INP" does, without opening a window.
int run_save(const CommandLine &cl, const std::string &out) {
  if (out.empty()) {
    fputs("velmora: -save needs a file name (-save=PATH)\n", stderr);
    return 1;
  }
  if (!cl.have_structure) {
    fputs("velmora: -save needs a structure file to read\n", stderr);
    return 1;
  }
  const char *in = cl.structure_file.c_str();
  if (cl.structure_type == kStructureUnknown) {
    fprintf(stderr, "velmora: %s: unknown structure file type (name it .pdb or .inp, or give -pdb or -inp)\n", in);
    return 1;
  }
  std::string reason = unreadable_reason(in);
  if (!reason.empty()) {
    fprintf(stderr, "velmora: cannot read %s: %s\n", in, reason.c_str());
    return 1;
  }
  if (!read_structure_file(in, cl.structure_type, cl.drop_water) || !g_startup.structure_read) {
    if (!g_startup.open_error.empty()) fprintf(stderr, "velmora: %s\n", g_startup.open_error.c_str());
    else fprintf(stderr, "velmora: cannot read %s\n", in);
    return 1;
  }
  // The text "Save INP" writes right after start-up (page 1 of the centred
  // model): the FEFF input is composed once, straight into the file, so a
  // big model's text is never held in memory; PDB and XYZ come from the
  // model itself.
  // "-" is standard output, written where it is.
  const char *target = out == "-" ? "/dev/stdout" : out.c_str();
  std::string why;
  if (!save_structure(target, &why)) {
    fprintf(stderr, "velmora: cannot write %s: %s\n", out.c_str(), why.empty() ? file_replace_reason(errno) : why.c_str());
    return 1;
  }
  return 0;
}

#ifdef VELMORA_WINDOW
int run_window(int argc, char **argv) { return window_main(argc, argv); }
#else
int run_window(int argc, char **argv) {
  std::string program = window_program_path();
  if (program.empty()) {
    fputs("velmora: cannot find the window program (libexec/velmora/velmora beside this one)\n", stderr);
    return 1;
  }
  execv(program.c_str(), argv);
  fprintf(stderr, "velmora: cannot start %s: %s\n", program.c_str(), strerror(errno));
  return 1;
}
#endif

} // namespace

int main(int argc, char **argv) {
  memory_use_own_mappings_for_large_blocks();
  ProgramOptions options = scan_program_options(argc, argv);
  if (options.help) {
    print_usage();
    return 0;
  }
  if (options.version) {
    puts("velmora " VELMORA_VERSION);
    return 0;
  }
  g_startup.cmd = parse_command_line(argc, argv);
  feff_options(argc, argv);
  // FEFF's runs go into folders named after the structure file, beside it.
  if (g_startup.cmd.have_structure) feff_set_structure(g_startup.cmd.structure_file.c_str());
  elements_load();
  if (!check_structure_file(g_startup.cmd)) return 1;
  if (options.save) return run_save(g_startup.cmd, options.save_path);
  return run_window(argc, argv);
}
