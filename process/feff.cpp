// FEFF runs. FEFF reads "feff.inp" and writes "chi.dat" in its working
// folder, the run folder; everything else it does is its own business. A
// run is judged when it ends: how the program ended, what it printed and
// whether it wrote "chi.dat".
#include "process/feff.h"
#include "process/feff_paths.h"

#include "base/file_replace.h"
#include "files/text_line.h"
#include "model/model.h"
#include "text/page.h"
#include "text/platform.h"
#include "text/status.h"
#include "text/page_ids.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

FeffRun g_feff;

namespace {

constexpr const char *kDefaultCommand = "feff";
// Debian's feff85exafs installs FEFF under this name.
constexpr const char *kFallbackCommand = "feff8l";
// Output moved into page 2 per idle tick at most, so that a FEFF that prints
// without pause cannot hold the event loop.
constexpr int kPollBudget = 1 << 20;
constexpr const char *kChiFile = "chi.dat";
constexpr const char *kRunWord = ".feff-run-";
// Numbers tried for a new run folder before giving up.
constexpr int kFolderTries = 100000;

// What feff8l prints when it gives up. It goes on to its later modules and
// exits with status 0 all the same, and those modules may still write a
// "chi.dat" (from what the earlier modules left). Collected from feff8l's
// own output on broken inputs: no absorbing atom, an atom line outside
// ATOMS, an unreadable value, a potential no atom uses, DEBYE method 5
// without "spring.inp", a HOLE beyond the atom's levels. The first such
// line names the cause; later modules then fail on the files it left out.
constexpr const char *kFatalPatterns[] = {
    "No absorbing atom",           // No absorbing atom (unique pot 0) was defined.
    "Error opening file",          // Error opening file, spring.inp in module rdspr
    "Error reading input",         // Error reading input, bad line follows:
    "Keyword unrecognized",        // Keyword unrecognized.
    "No atoms or overlap cards",   // No atoms or overlap cards for unique pot 4
    "Cannot calculate potentials", // Cannot calculate potentials, etc.
    "Cannot remove an electron",   // Cannot remove an electron from this level
    "Cannot find",                 // Cannot find multiple scattering paths.
    "Cannot use ATOMS and OVERLAP",
    "out of range",                // Unique potential index 7 out of range. ...
    "Too many atoms",              // Too many atoms, max is ...
    "Fatal error",                 // Fatal error / RDINP fatal error. / FATAL error in RGRID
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
    if (g_feff.scanned < g_feff.header_lines) continue;
    const char *line = page_line_text(kFeffOutputPage, g_feff.scanned);
    while (*line == ' ') line++;
    if (g_feff.fatal_continues) {
      // "Error reading input, bad line follows:" names the line after it.
      g_feff.fatal_continues = false;
      size_t n = strlen(g_feff.fatal);
      if (*line && n + 2 < sizeof g_feff.fatal)
        snprintf(g_feff.fatal + n, sizeof g_feff.fatal - n, " %s", line);
      continue;
    }
    if (g_feff.fatal[0] || feff_fatal_pattern(line) < 0) continue;
    snprintf(g_feff.fatal, sizeof g_feff.fatal, "%s", line);
    size_t n = strlen(g_feff.fatal);
    while (n > 0 && g_feff.fatal[n - 1] == ' ') g_feff.fatal[--n] = 0;
    g_feff.fatal_continues = n > 0 && g_feff.fatal[n - 1] == ':';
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
  // The header line naming the run folder is not FEFF output either.
  long lost = g_feff.dropped + n - (had_marker ? 1 : 0) - std::min(n, g_feff.header_lines);
  char marker[120];
  snprintf(marker, sizeof marker, "[... %ld earlier lines of FEFF output dropped ...]", lost);
  int removed = page_drop_first_lines(kFeffOutputPage, n, marker);
  if (removed <= 0) return;
  g_feff.dropped = lost;
  g_feff.scanned = g_feff.scanned > removed ? g_feff.scanned - removed + 1 : 1;
  g_feff.header_lines = 0;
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

double seconds_since(const struct timespec &t) {
  struct timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec - t.tv_sec) + double(now.tv_nsec - t.tv_nsec) * 1e-9;
}

std::string run_file(const char *name) { return std::string(g_feff.outcome.folder) + "/" + name; }

void show_run_line(const char *text, int colour) {
  status_set(kFeffRunLine, text, 1, colour);
  status_redisplay(kFeffRunLine);
}

void show_running() {
  int seconds = int(feff_elapsed());
  if (seconds == g_feff.shown_seconds) return;
  g_feff.shown_seconds = seconds;
  char text[kStatusTextMax];
  feff_running_text(seconds, text, sizeof text);
  show_run_line(text, 1);
}

void finish(FeffResult result, const char *reason) {
  FeffOutcome &o = g_feff.outcome;
  o.run = g_feff.runs;
  o.result = result;
  o.seconds = seconds_since(g_feff.begun);
  o.paths = result == FEFF_RESULT_DONE && o.folder[0] ? feff_count_paths(o.folder) : -1;
  snprintf(o.reason, sizeof o.reason, "%s", reason);
  if (result == FEFF_RESULT_FAILED)
    show_state("FEFF Failed!", 5);
  else if (result == FEFF_RESULT_DONE)
    show_state("FEFF Done", 9);
  else
    show_state("FEFF Stopped", 9);
  char text[kStatusTextMax];
  feff_outcome_text(&o, text, sizeof text);
  show_run_line(text, result == FEFF_RESULT_FAILED ? 5 : result == FEFF_RESULT_DONE ? 1 : 9);
  if (g_platform.feff_ended) g_platform.feff_ended(&o);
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
  // The run folder was new: a "chi.dat" there is this run's.
  std::string chi = run_file(kChiFile);
  struct stat st;
  if (stat(chi.c_str(), &st) != 0) {
    finish(FEFF_RESULT_FAILED, "FEFF failed: it wrote no chi.dat");
    return;
  }
  if (!feff_chi_has_rows(chi.c_str())) {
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
  bool found = false;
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
    if (end != q) found = true;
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

namespace {

// Resets the run's record, makes its folder, writes page 1 there when asked
// and starts FEFF in it.
void begin_run(bool write_input) {
  page_free(kFeffOutputPage);
  page_set_defaults(kFeffOutputPage, 3, -1, 0);

  g_feff.runs++;
  g_feff.stopped = false;
  g_feff.exit_known = false;
  g_feff.exit_status = 0;
  g_feff.scanned = 0;
  g_feff.header_lines = 0;
  g_feff.fatal[0] = 0;
  g_feff.fatal_continues = false;
  g_feff.dropped = 0;
  g_feff.shown_seconds = -1;
  g_feff.outcome = FeffOutcome{};
  g_feff.outcome.run = g_feff.runs;
  g_feff.outcome.paths = -1;
  g_feff.outcome.started = time(nullptr);
  clock_gettime(CLOCK_MONOTONIC, &g_feff.begun);

  // Beside the structure file, else in the cache folder.
  FeffOutcome &o = g_feff.outcome;
  int number = -1, error = 0;
  for (bool beside : {true, false}) {
    char parent[kFeffPathMax];
    if (feff_runs_parent(g_feff.structure, beside, parent, sizeof parent) != 0) {
      error = errno;
      continue;
    }
    number = feff_make_run_folder(parent, g_feff.structure, g_feff.folder_number + 1, o.folder,
                                  sizeof o.folder);
    if (number > 0) break;
    error = errno;
  }
  char reason[kFeffReasonMax];
  if (number <= 0) {
    o.folder[0] = 0;
    snprintf(reason, sizeof reason, "FEFF failed: cannot make a run folder: %s", strerror(error));
    finish(FEFF_RESULT_FAILED, reason);
    page_redisplay(kFeffOutputPage);
    return;
  }
  g_feff.folder_number = number;
  page_redisplay(kFeffOutputPage);

  // The input goes into the new folder only: a "feff.inp" of the user's is
  // never written.
  if (write_input && !page_save(PAGE_INPUT, run_file("feff.inp").c_str())) {
    snprintf(reason, sizeof reason, "FEFF failed: cannot write feff.inp: %s", strerror(errno));
    finish(FEFF_RESULT_FAILED, reason);
    return;
  }

  const char *command = feff_command();
  int slot = child_start_in(o.folder, command);
  if (slot < 0 && strcmp(command, kDefaultCommand) == 0) slot = child_start_in(o.folder, kFallbackCommand);
  if (slot < 0) {
    snprintf(reason, sizeof reason, "FEFF failed: cannot start \"%.60s\"", command);
    finish(FEFF_RESULT_FAILED, reason);
    return;
  }
  // Page 2 names the run's folder above FEFF's output, which the next
  // poll brings.
  std::string header = "FEFF run " + std::to_string(g_feff.runs) + " in " + o.folder + "\n";
  page_append_text(kFeffOutputPage, header.c_str());
  g_feff.header_lines = page_line_count(kFeffOutputPage);
  g_feff.scanned = g_feff.header_lines;
  g_feff.slot = slot;
  g_feff.running = true;
  show_state("FEFF Running", 1);
  show_running();
}

} // namespace

void feff_set_structure(const char *path) {
  snprintf(g_feff.structure, sizeof g_feff.structure, "%s", path ? path : "");
  g_feff.folder_number = 0;
}

void feff_run() {
  // A click while FEFF runs starts nothing: the run in progress goes on.
  if (g_feff.running || page_line_count(PAGE_INPUT) == 0) return;
  begin_run(true);
}

void feff_start() {
  if (g_feff.running) return;
  begin_run(false);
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
  if (running) show_running();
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

void feff_running_text(int seconds, char *out, int size) {
  snprintf(out, size, "FEFF running %d s - Stop FEFF on the Run FEFF button", seconds);
}

void feff_outcome_text(const FeffOutcome *o, char *out, int size) {
  if (!o || o->result == FEFF_RESULT_NONE) {
    snprintf(out, size, "%s", "");
  } else if (o->result == FEFF_RESULT_DONE) {
    char paths[24] = "";
    if (o->paths >= 0) snprintf(paths, sizeof paths, "%d path%s, ", o->paths, o->paths == 1 ? "" : "s");
    snprintf(out, size, "FEFF done (%s%.*f s) - Plot EXAFS to see it", paths, o->seconds < 10 ? 1 : 0,
             o->seconds);
  } else if (o->result == FEFF_RESULT_STOPPED) {
    snprintf(out, size, "%s", "FEFF stopped");
  } else {
    // The reason begins "FEFF failed: ".
    snprintf(out, size, "%s", o->reason);
  }
}

double feff_elapsed() { return g_feff.running ? seconds_since(g_feff.begun) : 0.0; }

const char *feff_result_chi() {
  static std::string chi;
  if (g_feff.running || g_feff.outcome.result != FEFF_RESULT_DONE || !g_feff.outcome.folder[0])
    return nullptr;
  chi = run_file(kChiFile);
  return chi.c_str();
}

int feff_save_chi(const char *path) {
  const char *chi = feff_result_chi();
  if (!chi || !path || !*path) {
    errno = ENOENT;
    return status_save_failed(path ? path : "");
  }
  std::string text;
  FILE *f = fopen(chi, "rb");
  if (!f) return status_save_failed(path);
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  bool bad = ferror(f);
  fclose(f);
  if (bad) {
    errno = EIO;
    return status_save_failed(path);
  }
  if (file_replace_bytes(path, text.data(), text.size(), kReplaceDefault) != 0) return status_save_failed(path);
  // The path files go with it.
  std::string failed;
  int copied = feff_save_path_files(g_feff.outcome.folder, path, &failed);
  if (copied < 0) return status_save_failed(failed.c_str());
  if (copied > 0) {
    std::string folder = feff_paths_folder(path);
    size_t slash = folder.rfind('/');
    char line[kStatusTextMax];
    snprintf(line, sizeof line, "Saved %s and its %d FEFF path files in %s", path_base_name(path), copied,
             folder.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    status_set(STATUS_MODE, line, 1, 5);
    status_redisplay(STATUS_MODE);
  }
  return 1;
}

void feff_plot_refusal(char *out, int size) {
  snprintf(out, size, "%s", "");
  if (g_feff.running) {
    snprintf(out, size, "Plot EXAFS : FEFF is still running (%d s) - wait for \"FEFF done\"",
             int(feff_elapsed()));
    return;
  }
  switch (g_feff.outcome.result) {
  case FEFF_RESULT_NONE: snprintf(out, size, "%s", "Plot EXAFS : no chi.dat yet - press \" Run FEFF\" first"); break;
  case FEFF_RESULT_STOPPED:
    snprintf(out, size, "Plot EXAFS : run %d was stopped and left no chi.dat", g_feff.outcome.run);
    break;
  case FEFF_RESULT_FAILED:
    snprintf(out, size, "Plot EXAFS : run %d failed and left no chi.dat to plot", g_feff.outcome.run);
    break;
  case FEFF_RESULT_DONE: break;
  }
}

// ---- run folders ----

namespace {

// Makes a folder and the missing folders above it.
int make_folders(const std::string &path) {
  if (path.empty()) return 0;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : (errno = ENOTDIR, -1);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && make_folders(path.substr(0, slash)) != 0) return -1;
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return 0;
}

} // namespace

int feff_runs_parent(const char *structure, bool beside, char *out, int size) {
  std::string folder;
  if (beside) {
    std::string file = structure ? structure : "";
    size_t slash = file.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return -1;
  } else {
    const char *cache = getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
      folder = std::string(cache) + "/velmora";
    } else {
      const char *home = getenv("HOME");
      if (!home || !home[0]) {
        errno = ENOENT;
        return -1;
      }
      folder = std::string(home) + "/.cache/velmora";
    }
    if (make_folders(folder) != 0) return -1;
  }
  // Absolute, so that the run line names a folder the user can find.
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real)) return -1;
  if (int(strlen(real)) >= size) {
    errno = ENAMETOOLONG;
    return -1;
  }
  snprintf(out, size, "%s", real);
  return 0;
}

void feff_run_folder_name(const char *structure, int number, char *out, int size) {
  std::string name = structure ? structure : "";
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".gz") == 0) name.resize(name.size() - 3);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty() || name == "." || name == "..") name = "velmora";
  snprintf(out, size, "%.200s%s%d", name.c_str(), kRunWord, number);
}

int feff_make_run_folder(const char *parent, const char *structure, int first, char *out, int size) {
  if (first < 1) first = 1;
  for (int number = first; number < first + kFolderTries && number > 0; number++) {
    char name[256];
    feff_run_folder_name(structure, number, name, sizeof name);
    std::string path = std::string(parent) + "/" + name;
    if (int(path.size()) >= size) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // mkdir either makes the folder or finds it there: whoever makes it
    // owns it, and everyone else moves on to the next number.
    if (mkdir(path.c_str(), 0777) == 0) {
      snprintf(out, size, "%s", path.c_str());
      return number;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int feff_count_paths(const char *folder) {
  std::string base = std::string(folder) + "/";
  // list.dat holds the paths summed into chi, one line each below its
  // "pathindex" heading; files.dat lists one "feffNNNN.dat" per path where
  // FEFF wrote them; paths.dat starts each path the path finder found with
  // a line "... index, nleg, degeneracy, r= ...".
  enum Kind { LIST, FILES, PATHS };
  const struct {
    const char *file;
    Kind kind;
  } sources[] = {{"list.dat", LIST}, {"files.dat", FILES}, {"paths.dat", PATHS}};
  for (const auto &src : sources) {
    FILE *f = fopen((base + src.file).c_str(), "r");
    if (!f) continue;
    int count = 0;
    bool listed = false;
    char line[512];
    while (fgets(line, sizeof line, f)) {
      const char *p = line;
      while (*p == ' ') p++;
      switch (src.kind) {
      case LIST:
        if (strstr(p, "pathindex"))
          listed = true;
        else if (listed && isdigit((unsigned char)*p))
          count++;
        break;
      case FILES:
        count += strncmp(p, "feff", 4) == 0 && isdigit((unsigned char)p[4]) && strstr(p, ".dat") != nullptr;
        break;
      case PATHS: count += strstr(p, "index, nleg") != nullptr; break;
      }
    }
    fclose(f);
    return count;
  }
  return -1;
}
