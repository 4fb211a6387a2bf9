// The commands behind the entries of the structure window's menus.
#include "shell/menu.h"

#include <cstring>
#include <initializer_list>

#include "edit/building.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "files/inp.h"
#include "model/element_colours.h"
#include "model/elements.h"
#include "model/model.h"
#include "process/feff.h"
#include "shell/dispatch.h"
#include "shell/file_requests.h"
#include "shell/model_dialog_actions.h"
#include "shell/refine_actions.h"
#include "text/page.h"
#include "view/render.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

void act(MenuActions *out, int kind, int value = 0) {
  if (out && out->count < kMenuActionMax) out->list[out->count++] = {kind, value};
}

// Marks the entry of the current potential in both potential lists.
void mark_current_potential() {
  for (int slot : {MENU_POTENTIALS, MENU_POTENTIALS_DELETE}) {
    MenuSlot &m = g_menus.slots[slot];
    int found = 0;
    for (int k = 0; k < m.count; k++)
      if (m.entries[k].value == g_editor.current_potential && g_editor.current_potential > 0)
        found = k + 1;
    menu_mark(found, slot);
  }
}

void after_potentials_changed() {
  rebuild_potential_menus();
  rebuild_input_page();
  report_mode();
}

void after_groups_changed() {
  rebuild_group_menus();
  rebuild_input_page();
}

// A command of edit/building.cpp, which records its own undo step.
void run_building_command(int (*command)(EditOutcome *)) {
  EditOutcome outcome;
  command(&outcome);
  run_edit_outcome(outcome);
}

int centre_on_molecule(EditOutcome *out) { return centre_on(-1, out); }

// "Delete Group/Atoms": the picks may name deleted atoms, and an operation
// may be moving them.
void delete_group_and_atoms(int group) {
  undo_begin("Delete Group/Atoms");
  group_delete_with_atoms(group);
  editor_fit_choices(g_editor, g_model);
  if (g_editor.current_group == group) g_editor.current_group = 0;
  undo_commit();
  report_selection_change(selection_clear());
  EditOutcome outcome;
  outcome.input_changed = 1;
  outcome.menus_changed = EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS;
  outcome.mode_status = 1;
  outcome.redraw = 1;
  if (edit_is_operation_mode(g_editor.mode)) outcome.mode_request = MODE_REQUEST_SELECT;
  run_edit_outcome(outcome);
}

} // namespace

void menu_choose_element(int z) {
  if (z < 1 || z >= kElementCount) return;
  undo_begin("Change Potential Element");
  potential_edit(g_editor.current_potential, z, nullptr, 1);
  undo_commit();
  after_potentials_changed();
}

void rebuild_input_page() {
  page_free(kInpPage); // the composer appends
  inp_compose();
  page_refresh(kInpPage);
  page_redisplay(kInpPage);
}

void menu_choose(int slot, int entry, MenuActions *out) {
  if (!menu_entry_valid(slot, entry)) return;
  const MenuEntry &e = g_menus.slots[slot].entries[entry - 1];
  if (e.submenu >= 0 || std::strcmp(e.label, " ") == 0) return;
  switch (slot) {
  case MENU_VIEW:
    switch (entry) {
    case VIEW_MAKE_ANGLES_ZERO: reset_view(); act(out, ACT_REDISPLAY); break;
    case VIEW_CENTER_ON_ATOM: set_mode(MODE_CENTER_ON_ATOM); break;
    case VIEW_CENTER_ON_MOLECULE:
      run_building_command(centre_on_molecule);
      restart_operation();
      act(out, ACT_REDISPLAY);
      break;
    case VIEW_DEFAULT_SETTINGS:
      menu_choose(MENU_SELECT_BONDS, SELECT_BONDS_ON, out);
      menu_choose(MENU_RENDER, RENDER_ENTRY_BALL_AND_STICK, out);
      menu_choose(MENU_BACKGROUND, BACKGROUND_BLACK, out);
      menu_choose(MENU_RESOLUTION, RESOLUTION_MEDIUM, out);
      menu_choose(MENU_COLOURS, COLOURS_ENTRY_ELEMENT, out);
      break;
    case VIEW_REDRAW_EVERYTHING: note_redraw(1); break;
    }
    break;
  case MENU_RESOLUTION: {
    static const int slices[] = {8, 16, 32, 50};
    menu_mark(entry, slot);
    set_resolution(&g_view.record, slices[entry - 1]);
    act(out, ACT_REDISPLAY);
    break;
  }
  case MENU_BACKGROUND:
    menu_mark(entry, slot);
    set_background(&g_view.record, entry);
    act(out, ACT_REDISPLAY);
    break;
  case MENU_RENDER: {
    // Render menu entries in menu order.
    static const RenderMode modes[] = {RENDER_WIREFRAME,  RENDER_BOLD_WIREFRAME, RENDER_STICK,
                                       RENDER_BALL_AND_STICK, RENDER_THIN_STICK,
                                       RENDER_THIN_BALL_AND_STICK, RENDER_ATOMS, RENDER_SPACEFILL};
    menu_mark(entry, slot);
    set_render_mode(modes[entry - RENDER_ENTRY_WIREFRAME]);
    act(out, ACT_REDISPLAY);
    break;
  }
  case MENU_COLOURS:
    menu_mark(entry, slot);
    colour_scheme_apply(entry - COLOURS_ENTRY_ELEMENT);
    act(out, ACT_REDISPLAY);
    break;
  case MENU_SELECT_BONDS:
    menu_mark(entry, slot);
    g_render.bond_pick_off = entry == SELECT_BONDS_OFF ? 1 : 0;
    break;
  case MENU_EDIT:
    switch (entry) {
    case EDIT_ADD_ATOMS: set_mode(MODE_ADD_ATOMS); break;
    case EDIT_ADD_BONDS: set_mode(MODE_ADD_BONDS); break;
    case EDIT_NEW_EDIT_ATOMS: set_mode(MODE_EDIT_ATOM); break;
    case EDIT_DELETE: set_mode(MODE_DELETE); break;
    case EDIT_SET_ATOM_POTENTIAL: set_mode(MODE_SET_POTENTIAL); break;
    case EDIT_ADD_ATOM_TO_GROUP: set_mode(MODE_ADD_TO_GROUP); break;
    case EDIT_DELETE_RESTRICTED: run_building_command(delete_restricted); break;
    case EDIT_CHECK_BONDS: run_building_command(check_for_bonds); break;
    }
    act(out, ACT_REDISPLAY);
    break;
  case MENU_OPERATIONS:
    if (entry >= OPERATIONS_LENGTH && entry <= OPERATIONS_TILT) {
      menu_mark(entry, slot);
      act(out, ACT_OPERATION_LABEL, entry);
      g_editor.op_mode = MODE_LENGTH + (entry - OPERATIONS_LENGTH);
      set_mode(g_editor.op_mode);
    } else if (entry == OPERATIONS_RESET) {
      if (dispatch(slot, EV_MENU, -1, -1, -1, entry)) act(out, ACT_REDISPLAY);
    } else if (entry == OPERATIONS_FIX) {
      fix_structure();
    } else if (entry == OPERATIONS_SET_VALUE) {
      act(out, ACT_VALUE_DIALOG, g_editor.mode);
    } else if (entry == OPERATIONS_ADD_REFINE) {
      refine_add_pressed();
    } else if (entry == OPERATIONS_REMOVE_REFINE) {
      refine_remove_pressed();
    } else if (entry == OPERATIONS_REFINE) {
      refine_pressed(-1);
    } else if (entry == OPERATIONS_STOP_REFINE) {
      refine_stop_pressed();
    }
    break;
  case MENU_POTENTIALS:
    if (e.value > 0) {
      g_editor.current_potential = e.value;
      report_mode();
      mark_current_potential();
    }
    break;
  case MENU_GROUPS:
    g_editor.current_group = e.value;
    report_mode();
    remark_group_menus();
    break;
  case MENU_ELEMENTS: // the window layer passes the atomic number as entry value
    break;
  case MENU_POTENTIALS_DELETE:
    if (e.value > 0 && e.value != g_editor.current_potential) {
      undo_begin("Delete Potential");
      // Renumbered by use: deleted atoms and potentials stay out of the text.
      int deleted = potential_delete(e.value);
      if (deleted) model_renumber_visible();
      editor_fit_choices(g_editor, g_model);
      undo_commit();
      if (deleted) after_potentials_changed();
    }
    break;
  case MENU_GROUPS_DELETE:
  case MENU_GROUPS_DELETE_ATOMS:
    if (e.value > 0 && slot == MENU_GROUPS_DELETE) {
      undo_begin("Delete Group");
      group_delete(e.value);
      editor_fit_choices(g_editor, g_model);
      if (g_editor.current_group == e.value) g_editor.current_group = 0;
      undo_commit();
      after_groups_changed();
    } else if (e.value > 0) {
      delete_group_and_atoms(e.value);
      act(out, ACT_REDISPLAY);
    }
    break;
  case MENU_FILES: {
    switch (entry) {
    case FILES_OPEN_INP: file_action_request(FILE_OPEN_INP); break;
    case FILES_OPEN_PDB: file_action_request(FILE_OPEN_PDB); break;
    case FILES_OPEN_EXAFS: file_action_request(FILE_OPEN_EXAFS); break;
    case FILES_OPEN_EXAFS_AND_FIT: file_action_request(FILE_OPEN_EXAFS_AND_FIT); break;
    case FILES_SAVE_INP: file_action_request(FILE_SAVE_INP); break;
    case FILES_SAVE_EXAFS_AND_FIT: file_action_request(FILE_SAVE_EXAFS_AND_FIT); break;
    case FILES_SAVE_FIT: file_action_request(FILE_SAVE_FIT); break;
    case FILES_QUIT: act(out, ACT_QUIT); break;
    case FILES_SAVE_AS_PDB: file_action_request(FILE_SAVE_PDB); break;
    case FILES_SAVE_AS_XYZ: file_action_request(FILE_SAVE_XYZ); break;
    }
    break;
  }
  case MENU_POTENTIAL:
    switch (entry) {
    case POTENTIAL_CREATE: act(out, ACT_POTENTIAL_DIALOG, 1); break;
    case POTENTIAL_EDIT_CURRENT: act(out, ACT_POTENTIAL_DIALOG, 0); break;
    case POTENTIAL_MAKE_ZERO:
      if (g_editor.current_potential != 0) {
        undo_begin("Make Potential Zero");
        potential_set_central(g_editor.current_potential);
        rebuild_potential_menus();
        const MenuSlot &list = g_menus.slots[MENU_POTENTIALS];
        if (list.count > 0 && list.entries[0].value > 0)
          g_editor.current_potential = list.entries[0].value;
        undo_commit();
        mark_current_potential();
        rebuild_input_page();
        report_mode();
      }
      break;
    }
    break;
  case MENU_MOVE:
  case MENU_VECTOR:
    menu_mark(entry, slot);
    if (dispatch(slot, EV_MENU, -1, -1, -1, entry)) act(out, ACT_REDISPLAY);
    break;
  case MENU_RESTRICT:
    if (entry == RESTRICT_CLUSTER_AROUND_ATOM) {
      act(out, ACT_CLUSTER_DIALOG);
      break;
    }
    switch (entry) {
    case RESTRICT_TO_ATOM: set_mode(MODE_RESTRICT_TO_ATOM); break;
    case RESTRICT_TO_POTENTIAL: run_building_command(restrict_to_current_potential); break;
    case RESTRICT_TO_GROUP: run_building_command(restrict_to_current_group); break;
    case RESTRICT_UNRESTRICT_ALL: run_building_command(unrestrict_all); break;
    }
    act(out, ACT_REDISPLAY);
    break;
  case MENU_RESTRICT_RANGE:
    g_editor.restrict_range = entry + kLimitEntryOffset;
    menu_mark(entry, slot);
    break;
  case MENU_GROUP:
    if (entry == GROUP_CREATE) act(out, ACT_GROUP_DIALOG, 1);
    if (entry == GROUP_RENAME && g_editor.current_group != 0) act(out, ACT_GROUP_DIALOG, 0);
    break;
  case MENU_REPORT_PANEL:
  case MENU_REPORT_VIEW:
    if (entry == REPORT_SAVE_IN_FILE) {
      file_action_request(FILE_SAVE_INFO);
    } else if (entry == REPORT_DISTANCES_AND_ANGLES || entry == REPORT_NEAREST_ATOMS) {
      menu_mark(entry, MENU_REPORT_PANEL);
      menu_mark(entry, MENU_REPORT_VIEW);
      g_report.info_kind = entry == REPORT_NEAREST_ATOMS ? INFO_NEAREST_ATOMS : INFO_DISTANCES_AND_ANGLES;
      if (dispatch(MENU_REPORT_PANEL, EV_MENU, -1, -1, -1, entry)) act(out, ACT_REDISPLAY);
    }
    break;
  case MENU_NEAREST_VIEW:
  case MENU_NEAREST_PANEL:
    menu_mark(entry, MENU_NEAREST_VIEW);
    menu_mark(entry, MENU_NEAREST_PANEL);
    g_report.nearest_limit = entry + kLimitEntryOffset;
    if (dispatch(MENU_NEAREST_VIEW, EV_MENU, -1, -1, -1, entry)) act(out, ACT_REDISPLAY);
    break;
  case MENU_INP:
  case MENU_FEFF:
    switch (entry) {
    case INP_EDIT_HEADER: act(out, ACT_HEADER_DIALOG); break;
    case INP_EDIT_COMMENTS: act(out, ACT_COMMENTS_DIALOG); break;
    case INP_SAVE_INP: file_action_request(FILE_SAVE_INP); break;
    case INP_SAVE_FEFF_TEXT: file_action_request(FILE_SAVE_FEFF_OUTPUT); break;
    case INP_SAVE_FEFF_EXAFS: feff_chi_save_request(); break;
    case INP_STOP_FEFF: feff_stop(); break;
    }
    break;
  }
}
