// The editor's modes and the numbered events the dispatcher hands to every
// mode's handler. The editor's state is in edit/editor.h.
#pragma once

#include "edit/outcome.h"

enum DispatchEvent {
  EV_NONE = 0,
  EV_ENTER = 1,            // set_mode: the new mode is entered
  EV_LEAVE = 2,            // set_mode: the old mode is left
  EV_PRESS_LEFT = 3,       // press on an object
  EV_PRESS_RIGHT = 4,
  EV_PRESS_EMPTY_LEFT = 5, // press on empty space
  EV_PRESS_EMPTY_RIGHT = 6,
  EV_RELEASE_LEFT = 7,
  EV_RELEASE_RIGHT = 8,
  EV_RESELECT = 9,         // set_mode with the mode already current
  EV_MENU = 10,            // a menu command; the menu slot comes with it
  EV_DRAG_LEFT = 12,
  EV_DRAG_RIGHT = 13,
  EV_LINE_ATOM = 14,       // a FEFF input line describing an atom is held
  EV_LINE_POTENTIAL = 15,
  EV_LINE_BOND = 16,
  EV_LINE_GROUP = 17,
  EV_LINE_RELEASE = 18,    // the held line is let go
};

enum EditorMode {
  MODE_SELECT = 1,
  MODE_LENGTH = 2,
  MODE_ROCK = 3,
  MODE_TWIST = 4,
  MODE_FLAP = 5,
  MODE_SIDE_TILT = 6,
  MODE_FRONT_TILT = 7,
  MODE_TILT = 8,
  MODE_ADD_ATOMS = 9,
  MODE_ADD_BONDS = 10,
  MODE_DELETE = 11,
  MODE_SET_POTENTIAL = 12,
  MODE_ADD_TO_GROUP = 13,
  MODE_RESTRICT_TO_ATOM = 14,
  MODE_CENTER_ON_ATOM = 15,
  MODE_EDIT_ATOM = 16,
  kModeCount = 17,
};

// "Select Atoms" ... "New/Edit Atom" for 1..16, " " for anything else.
const char *mode_name(int mode);
