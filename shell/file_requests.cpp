// File-chooser requests, opening a structure file in a new window, and the
// idle poll of the child programs.
#include "shell/file_requests.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/document.h"
#include "files/inp.h"
#include "files/pdb_write.h"
#include "files/text_line.h"
#include "files/xyz_write.h"
#include "process/feff.h"
#include "shell/refine_actions.h"
#include "text/status.h"

// Handed to posix_spawn so the started program inherits this process's environment.
extern char **environ;

FileRequests g_file_requests;

// Indexed by FileAction, so the rows must stay in the enum's order; the three export rows share
// one kind and differ only by word.
const FileRequest kFileRequests[FILE_ACTION_COUNT] = {
    {"Open INP", kKindOpenInp, kWordOpenInp},
    {"Open PDB", kKindOpenPdb, kWordOpenPdb},
    {"Open EXAFS", kKindOpenData, kWordOpenData},
    {"Open EXAFS and Fit", kKindOpenDataFit, kWordOpenDataFit},
    {"Save INP", kKindSaveInp, kWordSaveInp},
    {"Save Fit", kKindSaveFit, kWordSaveData},
    {"Save EXAFS and Fit", kKindSaveDataFit, kWordSaveDataFit},
    {"Save in File", kKindSaveInfo, kWordSaveText},
    {"Save FEFF Output (Text)", kKindSaveFeffOutput, kWordSaveFeffText},
    {"Save as PDB", kKindSavePdb, kWordSavePdb},
    {"Save as XYZ", kKindSaveXyz, kWordSaveXyz},
    {"Save Plot as PNG", kKindPlotExport, kWordSavePng},
    {"Save Plot as SVG", kKindPlotExport, kWordSaveSvg},
    {"Export Curves", kKindPlotExport, kWordSaveCurves},
};

void file_action_request(FileAction action) {
  // action must be below FILE_ACTION_COUNT; the table is indexed unchecked.
  const FileRequest &r = kFileRequests[action];
  file_request(r.kind, r.word);
}

void file_request(ChooserKind kind, ChooserWord word) {
  chooser_set_kind(kind);
  chooser_request(word, nullptr);
}

int open_in_new_window(const char *path) {
  // A null or empty path starts nothing.
  if (!path || !*path) return 0;
  std::string program = g_file_requests.program;
  // With no program set, the running executable's path is read from /proc/self/exe.
  if (program.empty()) {
    char self[4096];
    // One byte is kept back for the terminator written below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 0;
    self[n] = '\0';
    program = self;
  }
  // The command line takes "-..." and some "/..." words as options: "/./"
  // or "./" in front keeps the word a path to the same file.
  std::string file = path[0] == '/' ? std::string("/.") + path : std::string("./") + path;
  char *argv[] = {program.data(), file.data(), nullptr};
  pid_t pid;
  // posix_spawn does not search PATH, so program must be a path; argv points into program and
  // file, which live until the call returns.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
  // Kept so that poll_children can reap it.
  g_file_requests.started.push_back(pid);
  return 1;
}

int save_model_as(const char *path, SaveFormat format) {
  FileResult result = format == kSaveXyz ? xyz_write(g_document, path) : pdb_write(g_document, path);
  if (result.ok) return 1;
  // Only ERANGE left by the writer uses its own reason; any other failure goes to
  // status_save_failed, whose result is returned.
  if (errno != ERANGE) return status_save_failed(path);
  const std::string &why = result.reason;
  // The writer's own reason (an atom PDB's columns cannot hold).
  std::string message = std::string("Cannot save ") + path_base_name(path) + ": " + why;
  // Cut to fit kStatusTextMax together with the terminator.
  if (message.size() >= kStatusTextMax) message.resize(kStatusTextMax - 1);
  status_set(STATUS_MODE, message.c_str(), 1, 1);
  status_redisplay(STATUS_MODE);
  return 0;
}

void feff_chi_save_request() {
  // With no chi.dat the message tells a run in progress from no run, and no dialog is asked for.
  if (!feff_result_chi()) {
    status_set(STATUS_MODE,
               g_feff.running ? "Save FEFF Output (EXAFS) : FEFF is still running"
                              : "Save FEFF Output (EXAFS) : no FEFF run has written a chi.dat yet",
               1, 5);
    status_redisplay(STATUS_MODE);
    return;
  }
  file_request(kKindSaveFeffChi, kWordSaveFeffChi);
}

void install_open_actions() {
  // Both open actions start a new process and ignore whether it started.
  chooser_set_action(kKindOpenInp, [](const char *path) { open_in_new_window(path); });
  chooser_set_action(kKindOpenPdb, [](const char *path) { open_in_new_window(path); });
  chooser_set_action(kKindSavePdb, [](const char *path) { save_model_as(path, kSavePdb); });
  chooser_set_action(kKindSaveXyz, [](const char *path) { save_model_as(path, kSaveXyz); });
  chooser_set_action(kKindSaveFeffChi, [](const char *path) { feff_save_chi(path); });
}

void poll_children() {
  chooser_poll();
  std::vector<pid_t> &started = g_file_requests.started;
  for (size_t k = 0; k < started.size();) {
    // Nonzero means ended (its pid) or a waitpid error (-1); either way the entry goes.
    if (waitpid(started[k], nullptr, WNOHANG) != 0) {
      // The last entry fills the gap and k stays, so it is checked next: [10, 20, 30] with 10
      // ended becomes [30, 20].
      started[k] = started.back();
      started.pop_back();
    } else {
      k++;
    }
  }
}
