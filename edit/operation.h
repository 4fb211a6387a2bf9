// The geometric operations (modes 2..8: "Adjust Length" ... "Tilt Atoms"):
// a press grabs the operation on the picked atoms, drags drive it, a
// release ends it. The dispatcher hands every event of these modes here
// with the editor state of edit/modes.h.
//
// operation_event returns 1 when something changed that needs a redraw (or
// a drag was consumed and must not turn the view), else 0.
#pragma once

#include "edit/outcome.h"

int operation_event(int mode, int event, int state, int x, int y, int index, EditOutcome *out);
