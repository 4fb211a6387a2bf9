// FEFF runs: every run works in a folder of its own that velmora makes for
// it ("NAME.feff-run-N" beside the structure file, or in the user's cache
// folder when that folder cannot be written), so that a run never writes
// over the user's files and two windows never share one. The run's
// "feff.inp" is written there from text page 1, FEFF runs there, and its
// console output streams into text page 2. Status line 6 of the plot window
// and the run line of the structure window show the run state. One run at a
// time: a start while a run is in progress does nothing.
//
// Every run ends with an outcome. A run counts as done only when FEFF exited
// with status 0, printed none of FEFF's fatal-error lines and wrote a
// "chi.dat" with data rows; anything else fails with a reason, FEFF's own
// error line where it printed one.
#pragma once

#include <ctime>

#include "process/child.h"
#include "text/page_ids.h"

constexpr int kFeffOutputPage = PAGE_FEFF_OUTPUT;
constexpr int kFeffStatusLine = STATUS_FEFF;
constexpr int kFeffRunLine = STATUS_RUN;
constexpr int kFeffPathMax = 4096;
// FEFF output kept in page 2: past the budget the oldest lines go, down to
// the kept size, and a marker line says so.
constexpr long kFeffOutputBudget = 16L << 20;
constexpr long kFeffOutputKept = 12L << 20;
constexpr int kFeffReasonMax = 100; // a status line's room, terminator included

enum FeffResult {
  FEFF_RESULT_NONE = 0,   // no run ended yet
  FEFF_RESULT_DONE = 1,   // the run folder's "chi.dat" holds this run's result
  FEFF_RESULT_FAILED = 2, // could not start, crashed, exited non-zero, fatal line, no chi.dat
  FEFF_RESULT_STOPPED = 3 // ended by "Stop FEFF" before it finished
};

// How the last run ended. run is the number of the run (1, 2, ... in start
// order); reason says why a run failed or stopped ("" when done).
struct FeffOutcome {
  int run;
  FeffResult result;
  time_t started; // wall clock, seconds
  char reason[kFeffReasonMax];
  double seconds;              // how long it ran
  int paths;                   // scattering paths FEFF listed (done runs), -1 = unknown
  char folder[kFeffPathMax];   // the run folder ("" when none was made)
};

struct FeffRun {
  bool running = false;
  int slot = -1;
  // The command from the -feff= option; empty = $VELMORA_FEFF, else "feff".
  char command[kChildCommandMax] = {};
  int runs = 0;              // runs started
  bool stopped = false;      // this run was ended by feff_stop
  bool exit_known = false;   // FEFF's end was seen with its status
  int exit_status = 0;       // wait status as waitpid reports it
  // The structure file the runs belong to: it names the run folders and
  // they go beside it. Empty: "velmora" in the current folder.
  char structure[kFeffPathMax] = {};
  int folder_number = 0;     // number of the last run folder made
  struct timespec begun{};   // monotonic clock at the start
  int shown_seconds = -1;    // seconds the run line shows
  int scanned = 0;           // page 2 lines looked at for fatal errors
  int header_lines = 0;      // page 2 lines before FEFF's output
  char fatal[kFeffReasonMax] = {}; // first fatal line of this run's output
  bool fatal_continues = false;    // ... which ends in ':' and names the next line
  long dropped = 0;          // output lines dropped from page 2 this run
  FeffOutcome outcome{};
  // At the end of every run (and after a failed start), after status line
  // 6 is set, the window layer hears it (g_platform.feff_ended).
};

extern FeffRun g_feff;

// The FEFF command line: the -feff= option (null or empty clears it).
void feff_set_command(const char *command);
// Takes the option -feff=COMMAND from velmora's command line, if given.
void feff_options(int argc, const char *const *argv);
// The option's line in velmora's usage text.
constexpr const char kFeffUsage[] =
    "  -feff=COMMAND    FEFF program to run (default $VELMORA_FEFF, else feff, else feff8l)\n";
// The command line a start uses: the option, else $VELMORA_FEFF, else "feff".
const char *feff_command();

// Whether the model has a central potential that a written atom uses: FEFF
// needs one absorbing atom (ipot 0) and fails without it.
int feff_has_central_potential();
// What " Run FEFF" says instead of starting FEFF on a model without a
// central potential.
constexpr const char kFeffNoCentral[] =
    "No central potential: Set Current Potential, then Make Current Potential \"Zero\"";
// The " Run FEFF" button: refuses at once, in status line 1, on a model
// without a central potential; otherwise feff_run. Returns 1 when a run
// started.
int feff_run_pressed();

// The structure file whose runs these are (null or empty: none).
void feff_set_structure(const char *path);

// " Run FEFF": makes a run folder, writes page 1 to its "feff.inp" and
// starts FEFF there. Nothing happens for an empty page; a folder or input
// that cannot be written fails the run with the reason.
void feff_run();
// Makes a run folder and starts FEFF in it on whatever input is there
// (none: a stand-in FEFF makes its own); shows "FEFF Running" or fails.
void feff_start();
// One idle tick: moves FEFF's output into page 2 and notices its end.
void feff_poll();
// Ends a running FEFF by force; the next poll shows "FEFF stopped".
void feff_stop();
// Shows "FEFF Stopped" in the plot window (done when it is created).
void feff_show_stopped();

// The run line of the structure window's top bar while FEFF runs
// ("FEFF running 12 s - Stop FEFF on the Run FEFF button") and after a run.
void feff_running_text(int seconds, char *out, int size);
void feff_outcome_text(const FeffOutcome *outcome, char *out, int size);
// Seconds since the running FEFF started (0 when none runs).
double feff_elapsed();
// The "chi.dat" of the last run that ended well, or null (no run yet, a run
// in progress, or the last one failed or was stopped).
const char *feff_result_chi();
// "Save FEFF Output (EXAFS)": the last good run's chi.dat copied to path
// (replaced whole or not at all). A failure says "Cannot save NAME: reason"
// on status line 1. Returns 1 when saved.
int feff_save_chi(const char *path);
// Why "Plot EXAFS" has no fit of this session's run to show ("" when it has).
void feff_plot_refusal(char *out, int size);

// ---- run folders ----
// The folder the runs of a structure file go into: the file's folder when
// it can be written, else $XDG_CACHE_HOME/velmora or ~/.cache/velmora
// (made when missing). 0, or -1 with errno.
int feff_runs_parent(const char *structure, bool beside, char *out, int size);
// "NAME.feff-run-N": NAME is the structure file's name without its folder,
// ".gz" and type extension ("velmora" without a file).
void feff_run_folder_name(const char *structure, int number, char *out, int size);
// Makes a new run folder in parent, trying numbers from first on: a number
// whose folder exists (made by another run, window or program) is skipped,
// so no two callers ever get the same folder. Returns the number, or -1
// with errno; the folder's path in out.
int feff_make_run_folder(const char *parent, const char *structure, int first, char *out, int size);
// Scattering paths of a run folder: those FEFF summed into chi ("list.dat"),
// else those it wrote ("files.dat"), else those it found ("paths.dat"); -1
// when none of them is there.
int feff_count_paths(const char *folder);

// The fatal-error line among FEFF's output: returns the index of the
// pattern a line matches (case is ignored), -1 for none. The patterns are
// what feff8l prints when it gives up; it still exits with status 0.
int feff_fatal_pattern(const char *line);
// Whether a "chi.dat" at path has at least one data row (k and chi).
int feff_chi_has_rows(const char *path);
