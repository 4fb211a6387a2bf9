// Outward calls of the window shell (see shell_links.h).
#include "shell/shell_links.h"

#include "process/feff.h"

// The file chooser of the dialog helper is not part of this build yet: file
// requests are dropped, as when the helper cannot be started.
void shell_file_request(int kind, int word) {}
void shell_chooser_exit() {}
void shell_chooser_stop() {}
void shell_feff_run() { feff_run(); }
void shell_feff_stop() { feff_stop(); }
void shell_poll_children() { feff_poll(); }
int shell_operation_event(int event, int state, int x, int y, int index) { return 0; }
int shell_building_event(int event, int state, int x, int y, int index) { return 0; }
