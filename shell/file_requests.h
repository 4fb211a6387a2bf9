// The shell's requests to the file chooser, the actions for the structure
// files it opens, and the idle poll of the child programs (the file
// chooser, a running FEFF, and the programs started to open a file).
#pragma once

#include <vector>

#include <sys/types.h>

#include "process/chooser.h"
#include "shell/cmdline.h"

struct FileRequests {
  // The program "Open INP" and "Open PDB" start; empty: this program itself.
  char program[4096] = {};
  // Programs started and not yet seen to end (reaped on idle ticks).
  std::vector<pid_t> started;
};

extern FileRequests g_file_requests;

// Asks the file chooser for a dialog: kind says what the chosen path is for,
// word is the request sent to the dialog helper.
void file_request(ChooserKind kind, ChooserWord word);
// Installs the chooser's actions for "Open INP" and "Open PDB": the chosen
// file opens in a velmora of its own, so that the running one keeps its
// model and its unsaved edits; and for "Save as PDB" and "Save as XYZ".
void install_open_actions();
// "Save as PDB" / "Save as XYZ": the model as it stands in the format the
// entry names, whatever the chosen name's extension. A failure shows
// "Cannot save NAME: reason" on status line 1. Returns 1 when written.
int save_model_as(const char *path, SaveFormat format);
// Starts the program on path as a process of its own, without a shell and
// without a type option (it tells the type from the file). The path is
// passed so that it can never read as an option. Returns 1 when it started.
int open_in_new_window(const char *path);
// "Save FEFF Output (EXAFS)": asks where to save the chi.dat of the last FEFF
// run that ended well, or says on status line 1 why there is none.
void feff_chi_save_request();
// One poll of the file chooser and of a running FEFF (idle callback); ends
// the bookkeeping of started programs that have ended.
void poll_children();
