// Kept apart from the other GL files: the X headers name a type Atom, as
// the model does.
#include "gl/trace_gl.h"

#include <GL/gl.h>
#include <GL/glx.h>

void trace_sync_display() {
  glFinish();
  if (Display *d = glXGetCurrentDisplay()) XSync(d, False);
}
