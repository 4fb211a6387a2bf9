// File-chooser requests and the idle poll of the child programs.
#include "shell/file_requests.h"

#include "process/feff.h"

void file_request(ChooserKind kind, ChooserWord word) {
  chooser_set_kind(kind);
  chooser_request(word, nullptr);
}

void poll_children() {
  chooser_poll();
  feff_poll();
}
