// FEFF runs: FEFF is started as a child program in the current directory on
// the "feff.inp" written from text page 1; its console output streams into
// text page 2 and status line 6 shows the run state. One run at a time:
// a start while a run is in progress does nothing.
#pragma once

#include "process/child.h"
#include "text/page_ids.h"

constexpr int kFeffOutputPage = PAGE_FEFF_OUTPUT;
constexpr int kFeffStatusLine = STATUS_FEFF;

struct FeffRun {
  bool running = false;
  int slot = -1;
  // The command from the -feff= option; empty = $VELMORA_FEFF, else "feff".
  char command[kChildCommandMax] = {};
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
