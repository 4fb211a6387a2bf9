// velmora_open: shows the Open and Save file dialogs for velmora, which
// cannot block its own event loop in one. Commands come one per line on
// standard input, answers go to standard output (see process/open_protocol.h).
// A dialog is modal: no command is read while one is open, so commands are
// answered strictly in order.
#include "process/child.h"
#include "tools/open/open_gtk.h"

#include <cstdio>
#include <gtk/gtk.h>
#include <poll.h>

int main(int argc, char **argv) {
  bool display = gtk_init_check(&argc, &argv);
  if (!display)
    fprintf(stderr, "velmora_open: cannot open the display; every file dialog is answered as cancelled\n");

  OpenState state;
  open_state_init(&state);
  static char buffer[10000];
  LineReader reader;
  line_reader_init(&reader, buffer, sizeof buffer);
  for (;;) {
    if (fd_read_line(0, &reader)) {
      if (open_handle_line(&state, buffer, display ? open_show_gtk : nullptr, nullptr, stdout)) return 0;
      continue;
    }
    // Standard input closed without "exit": velmora has gone, and so do we.
    if (reader.ended) return 0;
    struct pollfd in = {0, POLLIN, 0};
    poll(&in, 1, 10);
  }
}
