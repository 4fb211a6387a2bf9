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

// Every menu action that asks the file chooser for a path: what the answer
// is for and the word that picks the dialog (its title, filters and the
// extension a name typed without one gets; see process/open_protocol).
enum FileAction {
  FILE_OPEN_INP,
  FILE_OPEN_PDB,
  FILE_OPEN_EXAFS,
  FILE_OPEN_EXAFS_AND_FIT,
  FILE_SAVE_INP,
  FILE_SAVE_FIT,
  FILE_SAVE_EXAFS_AND_FIT,
  FILE_SAVE_INFO,        // "Save in File" of the report menus
  FILE_SAVE_FEFF_OUTPUT, // "Save FEFF Output (Text)"
  FILE_SAVE_PDB,
  FILE_SAVE_XYZ,
  FILE_EXPORT_PNG,
  FILE_EXPORT_SVG,
  FILE_EXPORT_CURVES,
  FILE_ACTION_COUNT
};

struct FileRequest {
  const char *label; // the menu entry
  ChooserKind kind;
  ChooserWord word;
};
extern const FileRequest kFileRequests[FILE_ACTION_COUNT];

// Asks the chooser for the dialog of a file action.
void file_action_request(FileAction action);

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
// One poll of the file chooser (idle callback); ends the bookkeeping of
// started programs that have ended.
void poll_children();
