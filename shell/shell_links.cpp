// Outward calls of the window shell (see shell_links.h).
#include "shell/shell_links.h"

void shell_file_request(int kind, int word) {}
void shell_chooser_stop() {}
void shell_feff_run() {}
void shell_feff_stop() {}
void shell_poll_children() {}
int shell_operation_event(int event, int state, int x, int y, int index) { return 0; }
int shell_building_event(int event, int state, int x, int y, int index) { return 0; }
