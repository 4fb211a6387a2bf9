// FEFF runs. FEFF reads "feff.inp" and writes "chi.dat" in the current
// directory; everything else it does is its own business. A run is judged
// when it ends: how the program ended, what it printed and whether it wrote
// "chi.dat" during the run.
#include "process/feff.h"

#include "model/model.h"
#include "text/page.h"
#include "text/status.h"
#include "text/page_ids.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

FeffRun g_feff;

namespace {

constexpr const char *kDefaultCommand = "feff";
// Debian's feff85exafs installs FEFF under this name.
constexpr const char *kFallbackCommand = "feff8l";
// Output moved into page 2 per idle tick at most, so that a FEFF that prints
// without pause cannot hold the event loop.
constexpr int kPollBudget = 1 << 20;
constexpr const char *kChiFile = "chi.dat";

// What feff8l prints when it gives up. It goes on to its later modules and
// exits with status 0 all the same, and those modules recompute whatever an
// earlier run left in the folder, so "chi.dat" may be rewritten with an old
// model's result. Collected from feff8l's own output on broken inputs: no
// absorbing atom, an atom line outside ATOMS, an undefined keyword, a
// potential no atom uses, DEBYE method 5 without "spring.inp".
constexpr const char *kFatalPatterns[] = {
    "No absorbing atom",           // No absorbing atom (unique pot 0) was defined.
    "Error opening file",          // Error opening file, spring.inp in module rdspr
    "Error reading input",         // Error reading input, bad line follows:
    "Keyword unrecognized",        // Keyword unrecognized.
    "Cannot calculate potentials", // after: No atoms or overlap cards for unique pot 1
    "Fatal error",                 // Fatal error / RDINP fatal error.
};
constexpr int kFatalPatternCount = int(sizeof kFatalPatterns / sizeof kFatalPatterns[0]);

void show_state(const char *text, int colour) {
  status_set(kFeffStatusLine, text, 1, colour);
  status_redisplay(kFeffStatusLine);
}

// Looks at the complete lines of page 2 not yet seen (the last line may
// still be continued unless the run has ended) and keeps the first fatal one.
void scan_output(bool ended) {
  int count = page_line_count(kFeffOutputPage);
  int last = ended ? count : count - 1;
  for (; g_feff.scanned < last; g_feff.scanned++) {
    if (g_feff.fatal[0]) continue;
    const char *line = page_line_text(kFeffOutputPage, g_feff.scanned);
    if (feff_fatal_pattern(line) < 0) continue;
    while (*line == ' ') line++;
    snprintf(g_feff.fatal, sizeof g_feff.fatal, "%s", line);
  }
}

// Keeps page 2 within its budget: the oldest lines go, and line 0 then says
// how many went. The last line stays (the next chunk may continue it).
void bound_output() {
  if (page_text_bytes(kFeffOutputPage) <= kFeffOutputBudget) return;
  int count = page_line_count(kFeffOutputPage);
  long bytes = page_text_bytes(kFeffOutputPage);
  int n = 0;
  while (n < count - 1 && bytes > kFeffOutputKept) {
    bytes -= long(strlen(page_line_text(kFeffOutputPage, n))) + 1;
    n++;
  }
  // An earlier marker is among the lines removed; it is not FEFF output.
  bool had_marker = g_feff.dropped > 0;
  long lost = g_feff.dropped + n - (had_marker ? 1 : 0);
  char marker[120];
  snprintf(marker, sizeof marker, "[... %ld earlier lines of FEFF output dropped ...]", lost);
  int removed = page_drop_first_lines(kFeffOutputPage, n, marker);
  if (removed <= 0) return;
  g_feff.dropped = lost;
  g_feff.scanned = g_feff.scanned > removed ? g_feff.scanned - removed + 1 : 1;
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
  scan_output(false);
  bound_output();
}

void drain_sink(const char *bytes, int count, void *arrived) {
  append_output(bytes, count);
  *static_cast<bool *>(arrived) = true;
}

// The file system's clock: file times are stamped from the coarse clock, so
// a file written just after the start never reads as older than it.
struct timespec fs_now() {
  struct timespec t{};
  clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return t;
}

bool before(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void remember_chi() {
  struct stat st;
  g_feff.chi_existed = stat(kChiFile, &st) == 0;
  if (!g_feff.chi_existed) return;
  g_feff.chi_mtime = st.st_mtim;
  g_feff.chi_inode = (long long)st.st_ino;
  g_feff.chi_size = (long long)st.st_size;
}

// "chi.dat" was written after the start: it is there, not the file that was
// there before, and stamped no earlier than the start.
bool chi_written_this_run() {
  struct stat st;
  if (stat(kChiFile, &st) != 0) return false;
  if (g_feff.chi_existed && st.st_mtim.tv_sec == g_feff.chi_mtime.tv_sec &&
      st.st_mtim.tv_nsec == g_feff.chi_mtime.tv_nsec && (long long)st.st_ino == g_feff.chi_inode &&
      (long long)st.st_size == g_feff.chi_size)
    return false;
  return !before(st.st_mtim, g_feff.started);
}

void finish(FeffResult result, const char *reason) {
  g_feff.outcome.run = g_feff.runs;
  g_feff.outcome.result = result;
  snprintf(g_feff.outcome.reason, sizeof g_feff.outcome.reason, "%s", reason);
  if (result == FEFF_RESULT_FAILED)
    show_state("FEFF Failed!", 5);
  else
    show_state("FEFF Stopped", 9);
  if (g_feff.on_end) g_feff.on_end(&g_feff.outcome);
}

// Decides how the run that just ended went.
void judge_run() {
  char reason[kFeffReasonMax + 40];
  if (g_feff.stopped) {
    finish(FEFF_RESULT_STOPPED, "FEFF was stopped before it finished: no new chi.dat");
    return;
  }
  if (g_feff.exit_known && WIFSIGNALED(g_feff.exit_status)) {
    int sig = WTERMSIG(g_feff.exit_status);
    snprintf(reason, sizeof reason, "FEFF failed: killed by signal %d (%s)", sig, strsignal(sig));
    finish(FEFF_RESULT_FAILED, reason);
    return;
  }
  if (g_feff.exit_known && WIFEXITED(g_feff.exit_status) && WEXITSTATUS(g_feff.exit_status) != 0) {
    snprintf(reason, sizeof reason, "FEFF failed: exit status %d", WEXITSTATUS(g_feff.exit_status));
    finish(FEFF_RESULT_FAILED, reason);
    return;
  }
  if (g_feff.fatal[0]) {
    snprintf(reason, sizeof reason, "FEFF failed: %s", g_feff.fatal);
    finish(FEFF_RESULT_FAILED, reason);
    return;
  }
  if (!chi_written_this_run()) {
    finish(FEFF_RESULT_FAILED, "FEFF failed: it wrote no chi.dat");
    return;
  }
  if (!feff_chi_has_rows(kChiFile)) {
    finish(FEFF_RESULT_FAILED, "FEFF failed: chi.dat holds no data rows");
    return;
  }
  finish(FEFF_RESULT_DONE, "");
}

} // namespace

int feff_fatal_pattern(const char *line) {
  if (!line) return -1;
  for (int i = 0; i < kFatalPatternCount; i++)
    if (strcasestr(line, kFatalPatterns[i])) return i;
  return -1;
}

int feff_chi_has_rows(const char *path) {
  FILE *f = fopen(path, "r");
  if (!f) return 0;
  char line[512];
  int found = 0;
  while (!found && fgets(line, sizeof line, f)) {
    const char *p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '#' || *p == 0 || *p == '\n' || *p == '\r') continue;
    // k and chi(k), as the column reader of the plot takes them.
    char *end;
    errno = 0;
    strtod(p, &end);
    if (end == p) continue;
    const char *q = end;
    strtod(q, &end);
    if (end != q) found = 1;
  }
  fclose(f);
  return found;
}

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

int feff_has_central_potential() {
  const Table<Potential> &pots = g_model.potentials;
  // The placeholder (index 0) stands in for a missing central potential and
  // is never written, so it does not count.
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden || a.potential <= 0 || a.potential >= pots.count) continue;
    const Potential &p = pots.items[a.potential];
    if (p.central && p.hidden == 0) return 1;
  }
  return 0;
}

int feff_run_pressed() {
  if (g_feff.running) return 0;
  if (!feff_has_central_potential()) {
    status_set(STATUS_MODE, kFeffNoCentral, 1, 5);
    status_redisplay(STATUS_MODE);
    return 0;
  }
  feff_run();
  return g_feff.running ? 1 : 0;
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

  g_feff.runs++;
  g_feff.stopped = false;
  g_feff.exit_known = false;
  g_feff.exit_status = 0;
  g_feff.scanned = 0;
  g_feff.fatal[0] = 0;
  g_feff.dropped = 0;
  g_feff.outcome = FeffOutcome{};
  g_feff.outcome.run = g_feff.runs;
  g_feff.outcome.started = time(nullptr);
  remember_chi();
  g_feff.started = fs_now();

  const char *command = feff_command();
  int slot = child_start(command);
  if (slot < 0 && strcmp(command, kDefaultCommand) == 0) slot = child_start(kFallbackCommand);
  if (slot < 0) {
    char reason[kFeffReasonMax];
    snprintf(reason, sizeof reason, "FEFF failed: cannot start \"%.60s\"", command);
    finish(FEFF_RESULT_FAILED, reason);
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
  for (int total = 0; g_feff.slot >= 0 && total < kPollBudget;) {
    int n = child_read(g_feff.slot, chunk, sizeof chunk);
    if (n <= 0) break;
    append_output(chunk, n);
    arrived = true;
    total += n;
  }
  // The end is taken here with its wait status (the child table would reap
  // it without telling how it ended); child_running_drain then finds the
  // program gone, hands over what is still in the pipe, so its last lines
  // are never lost, and frees the slot.
  int running = 1;
  if (g_feff.slot < 0) {
    running = 0; // stopped
  } else {
    pid_t pid = g_children.slots[g_feff.slot].pid;
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid) {
      g_feff.exit_known = true;
      g_feff.exit_status = status;
    }
    if (r != 0) running = child_running_drain(g_feff.slot, drain_sink, &arrived);
  }
  if (arrived) page_redisplay(kFeffOutputPage);
  if (!running) {
    g_feff.running = false;
    g_feff.slot = -1;
    scan_output(true);
    judge_run();
  }
}

void feff_stop() {
  if (!g_feff.running) return;
  child_stop(g_feff.slot);
  g_feff.stopped = true;
  // The slot is free now and may go to another child before the next poll,
  // which then only reports the end.
  g_feff.slot = -1;
}

void feff_show_stopped() { show_state("FEFF Stopped", 9); }
