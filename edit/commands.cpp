#include "edit/commands.h"

#include "edit/edit.h"
#include "edit/editor.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "model/elements.h"
#include "model/model.h"
#include "view/selection.h"

namespace {

EditOutcome potentials_changed() {
  EditOutcome out;
  out.menus_changed = EDIT_MENUS_POTENTIALS;
  out.input_changed = 1;
  out.mode_status = 1;
  return out;
}

// The potential the potential lists show first: numbered 0 when one is
// central, else 1 (-1 when there is none).
int first_listed_potential() {
  const Table<Potential> &pots = g_model.potentials;
  // Index 0 is skipped in both loops. For example, with potentials 1..3 having ipot_all 2, 1, 0
  // and potential 3 central, first is 0 and found is 3. If several share that number, the last one
  // wins.
  int first = 1;
  for (int p = 1; p < pots.count; p++)
    if (pots.items[p].central) first = 0;
  int found = -1;
  for (int p = 1; p < pots.count; p++)
    if (pots.items[p].ipot_all == first) found = p;
  return found;
}

} // namespace

EditOutcome command_change_potential_element(int z) {
  if (z < 1 || z >= kElementCount) return EditOutcome();
  undo_begin("Change Potential Element");
  potential_edit(g_editor.current_potential, z, nullptr, 1);
  undo_commit();
  return potentials_changed();
}

EditOutcome command_delete_potential(int potential) {
  // Potential 0 and the current potential are refused with no undo step.
  if (potential <= 0 || potential == g_editor.current_potential) return EditOutcome();
  undo_begin("Delete Potential");
  // Renumbered by use: deleted atoms and potentials stay out of the text.
  int deleted = potential_delete(potential);
  // The step still opens and commits when nothing was deleted, but the outcome is then empty.
  if (deleted) model_renumber_visible();
  editor_fit_choices(g_editor, g_model);
  undo_commit();
  return deleted ? potentials_changed() : EditOutcome();
}

EditOutcome command_make_potential_zero() {
  if (g_editor.current_potential == 0) return EditOutcome();
  undo_begin("Make Potential Zero");
  potential_set_central(g_editor.current_potential);
  int first = first_listed_potential();
  // A result of -1 (no match) or 0 leaves the current potential as it was.
  if (first > 0) g_editor.current_potential = first;
  undo_commit();
  return potentials_changed();
}

EditOutcome command_delete_group(int group) {
  if (group <= 0) return EditOutcome();
  undo_begin("Delete Group");
  group_delete(group);
  editor_fit_choices(g_editor, g_model);
  // Done after editor_fit_choices, so the editor never keeps the deleted group as current.
  if (g_editor.current_group == group) g_editor.current_group = 0;
  undo_commit();
  EditOutcome out;
  out.menus_changed = EDIT_MENUS_GROUPS;
  out.input_changed = 1;
  return out;
}

EditOutcome command_delete_group_and_atoms(int group, int mode) {
  if (group <= 0) return EditOutcome();
  undo_begin("Delete Group/Atoms");
  group_delete_with_atoms(group);
  editor_fit_choices(g_editor, g_model);
  if (g_editor.current_group == group) g_editor.current_group = 0;
  undo_commit();
  // Runs after the commit, so the cleared picks are not part of the undo step.
  report_selection_change(selection_clear(g_editor.selection));
  EditOutcome out;
  out.input_changed = 1;
  out.menus_changed = EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS;
  out.mode_status = 1;
  out.redraw = 1;
  if (edit_is_operation_mode(mode)) out.mode_request = MODE_REQUEST_SELECT;
  return out;
}
