// FEFF runs: FEFF is started as a child program in the current directory on
// the "feff.inp" written from text page 1; its console output streams into
// text page 2 and status line 6 shows the run state. One run at a time:
// a start while a run is in progress does nothing.
//
// Every run ends with an outcome. A run counts as done only when FEFF exited
// with status 0, printed none of FEFF's fatal-error lines and wrote a
// "chi.dat" with data rows during the run; anything else shows "FEFF Failed!"
// with a reason, so an earlier "chi.dat" is never taken for the new result.
#pragma once

#include <ctime>

#include "process/child.h"
#include "text/page_ids.h"

constexpr int kFeffOutputPage = PAGE_FEFF_OUTPUT;
constexpr int kFeffStatusLine = STATUS_FEFF;
// FEFF output kept in page 2: past the budget the oldest lines go, down to
// the kept size, and a marker line says so.
constexpr long kFeffOutputBudget = 16L << 20;
constexpr long kFeffOutputKept = 12L << 20;
constexpr int kFeffReasonMax = 100; // a status line's room, terminator included

enum FeffResult {
  FEFF_RESULT_NONE = 0,   // no run ended yet
  FEFF_RESULT_DONE = 1,   // "chi.dat" holds this run's result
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
  struct timespec started{}; // file-system clock at the start
  bool chi_existed = false;  // a "chi.dat" was there at the start ...
  struct timespec chi_mtime{}; // ... with this modification time
  long long chi_inode = 0, chi_size = 0;
  int scanned = 0;           // page 2 lines looked at for fatal errors
  char fatal[kFeffReasonMax] = {}; // first fatal line of this run's output
  long dropped = 0;          // output lines dropped from page 2 this run
  FeffOutcome outcome{};
  // Called once at the end of every run (and after a failed start), after
  // status line 6 is set: the window shell shows the reason and has the
  // plot drop a fit that is not this run's. Null = nobody listens.
  void (*on_end)(const FeffOutcome *outcome) = nullptr;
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

// " Run FEFF": writes page 1 to "feff.inp" (replaced whole, never left
// half-written) and starts FEFF. Nothing happens for an empty page or an
// input that cannot be written.
void feff_run();
// Starts FEFF on the "feff.inp" already written; shows "FEFF Running" or
// "FEFF Failed!".
void feff_start();
// One idle tick: moves FEFF's output into page 2 and notices its end.
void feff_poll();
// Ends a running FEFF by force; the next poll shows "FEFF Stopped".
void feff_stop();
// Shows "FEFF Stopped" (done when the plot window is created).
void feff_show_stopped();

// The fatal-error line among FEFF's output: returns the index of the
// pattern a line matches (case is ignored), -1 for none. The patterns are
// what feff8l prints when it gives up; it still exits with status 0.
int feff_fatal_pattern(const char *line);
// Whether a "chi.dat" at path has at least one data row (k and chi).
int feff_chi_has_rows(const char *path);
