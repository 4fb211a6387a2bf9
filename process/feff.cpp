// FEFF runs. FEFF reads "feff.inp" and writes "chi.dat" in the current
// directory; everything else it does is its own business. Its exit code is
// not examined: a failed run shows its messages in page 2.
#include "process/feff.h"

#include "text/page.h"
#include "text/status.h"

#include <cstdlib>
#include <cstring>

FeffRun g_feff;

namespace {

constexpr const char *kDefaultCommand = "feff";
// Debian's feff85exafs installs FEFF under this name.
constexpr const char *kFallbackCommand = "feff8l";
// Output moved into page 2 per idle tick at most, so that a FEFF that prints
// without pause cannot hold the event loop.
constexpr int kPollBudget = 1 << 20;

void show_state(const char *text, int colour) {
  status_set(kFeffStatusLine, text, 1, colour);
  status_redisplay(kFeffStatusLine);
}

// The page ends lines at CR, LF or CR LF; a NUL would end the chunk early,
// so NULs are left out.
void append_output(const char *bytes, int count) {
  char text[2048 + 1];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (bytes[i] == 0) continue;
    text[n++] = bytes[i];
    if (n == 2048 || i == count - 1) {
      text[n] = 0;
      page_append_text(kFeffOutputPage, text);
      n = 0;
    }
  }
  if (n) {
    text[n] = 0;
    page_append_text(kFeffOutputPage, text);
  }
}

void drain_sink(const char *bytes, int count, void *arrived) {
  append_output(bytes, count);
  *static_cast<bool *>(arrived) = true;
}

} // namespace

void feff_set_command(const char *command) {
  g_feff.command[0] = 0;
  if (command) {
    strncpy(g_feff.command, command, sizeof g_feff.command - 1);
    g_feff.command[sizeof g_feff.command - 1] = 0;
  }
}

void feff_options(int argc, const char *const *argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && strncmp(argv[i], "-feff=", 6) == 0) feff_set_command(argv[i] + 6);
}

const char *feff_command() {
  if (g_feff.command[0]) return g_feff.command;
  const char *env = getenv("VELMORA_FEFF");
  if (env && env[0]) return env;
  return kDefaultCommand;
}

void feff_run() {
  // A click while FEFF runs leaves its input alone: "feff.inp" stays the
  // input of the output being shown.
  if (g_feff.running || page_line_count(PAGE_INPUT) == 0) return;
  // page_save writes beside the file and renames, so a failed save leaves
  // the previous "feff.inp" whole.
  if (!page_save(PAGE_INPUT, "feff.inp")) return;
  feff_start();
}

void feff_start() {
  if (g_feff.running) return;
  page_free(kFeffOutputPage);
  page_set_defaults(kFeffOutputPage, 3, -1, 0);
  page_redisplay(kFeffOutputPage);

  const char *command = feff_command();
  int slot = child_start(command);
  if (slot < 0 && strcmp(command, kDefaultCommand) == 0) slot = child_start(kFallbackCommand);
  if (slot < 0) {
    show_state("FEFF Failed!", 5);
    return;
  }
  g_feff.slot = slot;
  g_feff.running = true;
  show_state("FEFF Running", 1);
}

void feff_poll() {
  if (!g_feff.running) return;
  bool arrived = false;
  char chunk[2000];
  for (int total = 0; total < kPollBudget;) {
    int n = child_read(g_feff.slot, chunk, sizeof chunk);
    if (n <= 0) break;
    append_output(chunk, n);
    arrived = true;
    total += n;
  }
  // What FEFF printed just before it ended is taken too, so its last lines
  // are never lost with the pipe.
  int running = child_running_drain(g_feff.slot, drain_sink, &arrived);
  if (arrived) page_redisplay(kFeffOutputPage);
  if (!running) {
    g_feff.running = false;
    g_feff.slot = -1;
    show_state("FEFF Stopped", 9);
  }
}

void feff_stop() {
  if (!g_feff.running) return;
  child_stop(g_feff.slot);
  // The slot is free now and may go to another child before the next poll,
  // which then only reports the end.
  g_feff.slot = -1;
}

void feff_show_stopped() { show_state("FEFF Stopped", 9); }
