// File-chooser client: velmora's side of the velmora_open protocol (see
// process/open_protocol.h). velmora_open is started on the first request and
// kept running; the answer is read on idle ticks and the chosen path goes to
// the action of the latest request. A request while a dialog is still open
// replaces the dialog program. Nothing here shows a message: a request that
// cannot be sent is dropped.
#pragma once

#include "process/child.h"

#include <string>

// Command words by index, as callers pass them.
enum ChooserWord {
  kWordExit = 0,
  kWordSetdir = 1,
  kWordOpenInp = 2,
  kWordOpenPdb = 3,
  kWordOpenData = 4,
  kWordOpenDataFit = 5,
  kWordSaveInp = 6,
  kWordSavePdb = 7,
  kWordSaveData = 8,
  kWordSaveDataFit = 9,
  kWordSaveText = 10,
  kWordSaveXyz = 11,
  kWordSavePng = 12,
  kWordSaveSvg = 13,
  kWordSaveCurves = 14,
  kWordSaveFeffChi = 15,  // "Save FEFF Output (EXAFS)": a run's chi.dat
  kWordSaveFeffText = 16, // "Save FEFF Output (Text)": FEFF's console output
  kWordCount
};

// What to do with the next chosen path.
enum ChooserKind {
  kKindNone = 0,
  kKindOpenInp = 1,
  kKindOpenPdb = 2,
  kKindOpenData = 3,     // load as measured EXAFS data
  kKindOpenDataFit = 4,
  kKindSaveInp = 6,      // text page 1
  kKindSaveFit = 8,      // the FEFF curve
  kKindSaveDataFit = 9,
  kKindSaveInfo = 11,    // text page 0
  kKindSaveFeffOutput = 12, // text page 2
  kKindSavePdb = 13,     // the model as a PDB file
  kKindSaveXyz = 14,     // the model as an XYZ file
  kKindPlotExport = 10,  // the plot window's exports; the action is set with each request
  kKindSaveFeffChi = 15, // the chi.dat of the last FEFF run that ended well
  kKindCount = 16
};

typedef void (*ChooserAction)(const char *path);

constexpr int kChooserReplyMax = 2000;

struct ChooserState {
  int dialog_slot = -1;
  bool dialog_running = false;
  bool awaiting = false; // a dialog was requested and not yet answered
  int pending_kind = kKindNone;
  char reply[kChooserReplyMax] = {};
  LineReader reader = {reply, kChooserReplyMax, 0, 0, 0, 0};
  // Installed actions by kind; a kind without one uses the built-in one
  // (saving text pages 0, 1, 2) or does nothing.
  ChooserAction actions[kKindCount] = {};
  // velmora_open's path when set; else it is looked for beside velmora.
  char program[4096] = {};
};

extern ChooserState g_chooser;

void chooser_set_kind(int kind);
// Sends word (and argument, or a single blank) to velmora_open, starting it
// when needed. Returns the bytes written; 0 when it cannot be started.
int chooser_request(int word, const char *argument);
// One idle tick: reads the answers and hands a chosen path to its action.
void chooser_poll();
// Ends velmora_open if it runs.
void chooser_stop();
// Asks a velmora_open that waits for commands to exit (one showing a dialog
// would not read it; none is started for this).
void chooser_exit();
// Quitting: chooser_exit, up to 100 ms for it to go (the quit ends as soon
// as it has), then chooser_stop.
void chooser_quit();

void chooser_set_action(int kind, ChooserAction action);
// The velmora_open program to start (null or "" = look for it).
void chooser_set_program(const char *path);
// The program a start uses: the one set, else velmora_open in velmora's own
// folder, else in its tools/open folder (a build tree), else the one on the
// search path.
const char *chooser_program();
// The velmora_open that goes with the program at exe_path.
std::string chooser_find_program(const char *exe_path);
