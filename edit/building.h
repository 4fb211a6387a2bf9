// The building operations (modes 9..16: "Add Atoms" ... "New/Edit Atom"):
// each acts on the atom or bond under a press. The dispatcher hands every
// event of these modes here.
//
// building_event returns 1 when something changed that needs a redraw,
// else 0.
#pragma once

#include "edit/outcome.h"

int building_event(int mode, int event, int state, int x, int y, int index, EditOutcome *out);
