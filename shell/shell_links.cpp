// Outward calls of the window shell (see shell_links.h).
#include "shell/shell_links.h"

#include "process/chooser.h"
#include "process/feff.h"

void shell_file_request(int kind, int word) {
  chooser_set_kind(kind);
  chooser_request(word, nullptr);
}
void shell_chooser_exit() { chooser_exit(); }
void shell_chooser_stop() { chooser_stop(); }
void shell_feff_run() { feff_run(); }
void shell_feff_stop() { feff_stop(); }
void shell_poll_children() {
  chooser_poll();
  feff_poll();
}
// The geometric and building operations arrive with their own subsystem;
// until then their modes take no mouse events.
int shell_operation_event(int event, int state, int x, int y, int index) { return 0; }
int shell_building_event(int event, int state, int x, int y, int index) { return 0; }
