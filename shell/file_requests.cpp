// File-chooser requests and the idle poll of the child programs.
#include "shell/file_requests.h"

#include "plot/exafs.h"
#include "process/feff.h"

void file_request(ChooserKind kind, ChooserWord word) {
  chooser_set_kind(kind);
  chooser_request(word, nullptr);
}

void install_file_actions() {
  chooser_set_action(kKindOpenData, [](const char *path) { exafs_open(path, 1, 2, 0, 0); });
  chooser_set_action(kKindSaveFit, [](const char *path) { fit_save(path); });
}

void poll_children() {
  chooser_poll();
  feff_poll();
}
