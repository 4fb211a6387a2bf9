// Kept apart from the other GL files: the X headers name a type Atom, as
// the model does.
#include "gl/display_gl.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <poll.h>
#include <unistd.h>

void wait_for_display(int ms) {
  Display *display = glXGetCurrentDisplay();
  if (!display) {
    usleep(useconds_t(ms) * 1000);
    return;
  }
  // Events already read into Xlib's queue (a round trip during a redraw
  // reads them) would not wake the poll.
  if (XQLength(display) > 0) return;
  pollfd fd = {ConnectionNumber(display), POLLIN, 0};
  poll(&fd, 1, ms);
}
