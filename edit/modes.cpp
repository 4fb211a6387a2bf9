// Editor modes (see modes.h).
#include "edit/modes.h"

EditorState g_editor;

namespace {

const char *const kModeNames[kModeCount] = {
    " ",
    "Select Atoms",
    "Adjust Length",
    "Rock Atoms",
    "Twist Atoms",
    "Flap Atoms",
    "Side Tilt Atoms",
    "Front Tilt Atoms",
    "Tilt Atoms",
    "Add Atoms",
    "Add Bonds",
    "Delete Atoms and Bonds",
    "Set Atom to Current Potential",
    "Add Atom to Current Group",
    "Restrict to Atom",
    "Center on Atom",
    "New/Edit Atom",
};

} // namespace

const char *mode_name(int mode) {
  if (mode < 1 || mode >= kModeCount) return kModeNames[0];
  return kModeNames[mode];
}
