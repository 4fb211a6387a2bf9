// Editor modes (see modes.h).
#include "edit/modes.h"

#include "edit/editor.h"
#include "model/model.h"

Editor g_editor;

// Only the potential, group and restrict range go back to their start values; the mode, the
// operation switches and the undo and operation state are left as they are.
void editor_reset_choices(Editor &e) {
  e.current_potential = 0;
  e.current_group = 0;
  e.restrict_range = 5.0;
}

void editor_fit_choices(Editor &e, const ModelTables &m) {
  int p = e.current_potential;
  // A potential whose ipot is -1, or a group whose seq is negative, counts as no longer written
  // and falls back to 0.
  if (!potential_ok(m, p) || m.potentials.items[p].ipot == -1) e.current_potential = 0;
  int g = e.current_group;
  if (!group_ok(m, g) || m.groups.items[g].seq < 0) e.current_group = 0;
}

namespace {

// Indexed by the EditorMode number, so the order must follow that enum.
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
  // Any number outside 1..16, such as 0, -3 or kModeCount, gets entry 0, the single blank.
  if (mode < 1 || mode >= kModeCount) return kModeNames[0];
  return kModeNames[mode];
}
