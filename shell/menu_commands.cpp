// The commands behind the entries of the structure window's menus.
#include "edit/editor.h"
#include "shell/menu.h"

#include <cstring>
#include <initializer_list>

#include "edit/building.h"
#include "edit/commands.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "files/inp.h"
#include "model/element_colours.h"
#include "model/elements.h"
#include "model/model.h"
#include "process/feff.h"
#include "shell/cluster_dialogs.h"
#include "shell/dispatch.h"
#include "shell/file_requests.h"
#include "shell/model_dialog_actions.h"
#include "shell/refine_actions.h"
#include "text/page.h"
#include "view/render.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

// Does nothing when out is null or already holds kMenuActionMax actions, so later actions can be
// lost.
void act(MenuActions *out, int kind, int value = 0) {
  if (out && out->count < kMenuActionMax) out->list[out->count++] = {kind, value};
}

// The entry chosen: its slot, its number (1-based) and what it stands for.
struct MenuChoice {
  // Slot the entry belongs to.
  int slot;
  // 1-based entry number.
  int entry;
  // Copied from MenuEntry::value: a potential or group index in the lists, the entry's own
  // position in static menus.
  int value;
};

// Marks the entry of the current potential in both potential lists.
void mark_current_potential() {
  // Scans both lists for the entry whose value is the current potential. When none matches, or the
  // current potential is 0, found stays 0 and menu_mark only unmarks.
  for (int slot : {MENU_POTENTIALS, MENU_POTENTIALS_DELETE}) {
    MenuSlot &m = g_menus.slots[slot];
    int found = 0;
    for (int k = 0; k < m.count; k++)
      if (m.entries[k].value == g_editor.current_potential && g_editor.current_potential > 0)
        found = k + 1;
    menu_mark(found, slot);
  }
}

// A command of edit/ that records its own undo step.
void run_building_command(int (*command)(EditOutcome *)) {
  // The command's return value is ignored; only the outcome it fills is applied.
  EditOutcome outcome;
  command(&outcome);
  run_edit_outcome(outcome);
}

// Fits centre_on to the one-argument signature that run_building_command takes, passing -1 as its
// first argument.
int centre_on_molecule(EditOutcome *out) { return centre_on(-1, out); }

// ---- the commands, one per kind of entry ----

void reset_view_command(const MenuChoice &, MenuActions *out) {
  // Only the view changes, then a redisplay is requested.
  reset_view();
  act(out, ACT_REDISPLAY);
}

void centre_on_molecule_command(const MenuChoice &, MenuActions *out) {
  // After the model is centred, the current operation is restarted before the redisplay.
  run_building_command(centre_on_molecule);
  restart_operation();
  act(out, ACT_REDISPLAY);
}

void default_settings(const MenuChoice &, MenuActions *out) {
  // Each setting goes through menu_choose, so marks, settings and actions match a user's own
  // choices. Render, background, resolution and colours each add ACT_REDISPLAY, so four redisplays
  // are queued.
  menu_choose(MENU_SELECT_BONDS, SELECT_BONDS_ON, out);
  menu_choose(MENU_RENDER, RENDER_ENTRY_BALL_AND_STICK, out);
  menu_choose(MENU_BACKGROUND, BACKGROUND_BLACK, out);
  menu_choose(MENU_RESOLUTION, RESOLUTION_MEDIUM, out);
  menu_choose(MENU_COLOURS, COLOURS_ENTRY_ELEMENT, out);
}

// Only notes the redraw; no action is added.
void redraw_everything(const MenuChoice &, MenuActions *) { note_redraw(1); }

void choose_resolution(const MenuChoice &c, MenuActions *out) {
  // Slices by entry: for example, entry 3 (High) gives 32. command_entry only lets entries 1..4 of
  // this four-entry menu through.
  static const int slices[] = {8, 16, 32, 50};
  menu_mark(c.entry, c.slot);
  set_resolution(&g_view.record, slices[c.entry - 1]);
  act(out, ACT_REDISPLAY);
}

void choose_background(const MenuChoice &c, MenuActions *out) {
  menu_mark(c.entry, c.slot);
  // The entry number itself is passed: 1 Black through 4 White.
  set_background(&g_view.record, c.entry);
  act(out, ACT_REDISPLAY);
}

void choose_render(const MenuChoice &c, MenuActions *out) {
  // Render menu entries in menu order.
  static const RenderMode modes[] = {RENDER_WIREFRAME,  RENDER_BOLD_WIREFRAME, RENDER_STICK,
                                     RENDER_BALL_AND_STICK, RENDER_THIN_STICK,
                                     RENDER_THIN_BALL_AND_STICK, RENDER_ATOMS, RENDER_SPACEFILL};
  menu_mark(c.entry, c.slot);
  set_render_mode(modes[c.entry - RENDER_ENTRY_WIREFRAME]);
  act(out, ACT_REDISPLAY);
}

void choose_colours(const MenuChoice &c, MenuActions *out) {
  menu_mark(c.entry, c.slot);
  // Scheme index is entry - 1: CPK, entry 2, chooses scheme 1.
  colour_scheme_apply(c.entry - COLOURS_ENTRY_ELEMENT);
  act(out, ACT_REDISPLAY);
}

void choose_bond_picking(const MenuChoice &c, MenuActions *) {
  menu_mark(c.entry, c.slot);
  // Only switches bond picking; no redisplay is requested.
  g_render.bond_pick_off = c.entry == SELECT_BONDS_OFF ? 1 : 0;
}

// The editor modes that the view, edit and restrict menus enter.
int mode_of_entry(const MenuChoice &c) {
  // Looks up the mode for (slot, entry); returns 0 for a pair not in the table. enter_mode is only
  // reached through rows listed here.
  struct Row { int slot, entry, mode; };
  static const Row rows[] = {
      {MENU_VIEW, VIEW_CENTER_ON_ATOM, MODE_CENTER_ON_ATOM},
      {MENU_EDIT, EDIT_ADD_ATOMS, MODE_ADD_ATOMS},
      {MENU_EDIT, EDIT_ADD_BONDS, MODE_ADD_BONDS},
      {MENU_EDIT, EDIT_NEW_EDIT_ATOMS, MODE_EDIT_ATOM},
      {MENU_EDIT, EDIT_DELETE, MODE_DELETE},
      {MENU_EDIT, EDIT_SET_ATOM_POTENTIAL, MODE_SET_POTENTIAL},
      {MENU_EDIT, EDIT_ADD_ATOM_TO_GROUP, MODE_ADD_TO_GROUP},
      {MENU_RESTRICT, RESTRICT_TO_ATOM, MODE_RESTRICT_TO_ATOM},
  };
  for (const Row &r : rows)
    if (r.slot == c.slot && r.entry == c.entry) return r.mode;
  return 0;
}

void enter_mode(const MenuChoice &c, MenuActions *out) {
  // Center on Atom from the View menu enters its mode without a redisplay; the edit and restrict
  // modes redisplay.
  set_mode(mode_of_entry(c));
  if (c.slot != MENU_VIEW) act(out, ACT_REDISPLAY);
}

// The model commands of edit/building.h, by entry.
void building_command(const MenuChoice &c, MenuActions *out) {
  // Runs the command whose row matches and applies its outcome; the redisplay is requested either
  // way.
  struct Row { int slot, entry; int (*command)(EditOutcome *); };
  static const Row rows[] = {
      {MENU_EDIT, EDIT_DELETE_RESTRICTED, delete_restricted},
      {MENU_EDIT, EDIT_CHECK_BONDS, check_for_bonds},
      {MENU_RESTRICT, RESTRICT_TO_POTENTIAL, restrict_to_current_potential},
      {MENU_RESTRICT, RESTRICT_TO_GROUP, restrict_to_current_group},
      {MENU_RESTRICT, RESTRICT_UNRESTRICT_ALL, unrestrict_all},
  };
  for (const Row &r : rows)
    if (r.slot == c.slot && r.entry == c.entry) run_building_command(r.command);
  act(out, ACT_REDISPLAY);
}

void choose_operation(const MenuChoice &c, MenuActions *out) {
  // Entries 1..7 map to consecutive modes from MODE_LENGTH; for example, Tilt (7) gives
  // MODE_LENGTH + 6. The action carries the entry so the window layer can label the button.
  // op_mode is stored before set_mode enters it.
  menu_mark(c.entry, c.slot);
  act(out, ACT_OPERATION_LABEL, c.entry);
  g_editor.op_mode = MODE_LENGTH + (c.entry - OPERATIONS_LENGTH);
  set_mode(g_editor.op_mode);
}

// Commands the dispatcher routes by mode (reset to start, move, vectors,
// report kinds).
void dispatch_command(const MenuChoice &c, MenuActions *out) {
  // Passes slot and entry to the dispatcher as a menu event with -1 for the other arguments. A
  // redisplay is requested only when dispatch returns nonzero.
  if (dispatch(c.slot, EV_MENU, -1, -1, -1, c.entry)) act(out, ACT_REDISPLAY);
}

// These commands only hand over to dialogs or refinement actions; none adds an action.
void fix_structure_command(const MenuChoice &, MenuActions *) { fix_structure(); }
void set_value_command(const MenuChoice &, MenuActions *) { open_value_dialog(g_editor.mode); }
void add_to_refinement(const MenuChoice &, MenuActions *) { refine_add_pressed(); }
void remove_from_refinement(const MenuChoice &, MenuActions *) { refine_remove_pressed(); }
void refine_command(const MenuChoice &, MenuActions *) { refine_pressed(-1); }
void stop_refine(const MenuChoice &, MenuActions *) { refine_stop_pressed(); }

// A value that names no potential is ignored. Otherwise the choice becomes current and both
// potential lists re-mark it.
void choose_potential(const MenuChoice &c, MenuActions *) {
  if (c.value <= 0) return;
  g_editor.current_potential = c.value;
  report_mode();
  mark_current_potential();
}

// Value 0 (the first group entry) is accepted. The lists are then recased rather than rebuilt.
void choose_group(const MenuChoice &c, MenuActions *) {
  g_editor.current_group = c.value;
  report_mode();
  remark_group_menus();
}

// The entry's value, a potential or group index, goes straight to the delete command.
void delete_potential(const MenuChoice &c, MenuActions *) { run_edit_outcome(command_delete_potential(c.value)); }
void delete_group(const MenuChoice &c, MenuActions *) { run_edit_outcome(command_delete_group(c.value)); }

void delete_group_and_atoms(const MenuChoice &c, MenuActions *out) {
  // Nonpositive values are ignored; the editor mode is passed with the group.
  if (c.value <= 0) return;
  run_edit_outcome(command_delete_group_and_atoms(c.value, g_editor.mode));
  act(out, ACT_REDISPLAY);
}

void make_potential_zero(const MenuChoice &, MenuActions *) { run_edit_outcome(command_make_potential_zero()); }

// File commands answer through the file chooser.
void file_command(const MenuChoice &c, MenuActions *) {
  struct Row { int slot, entry; FileAction action; };
  static const Row rows[] = {
      {MENU_FILES, FILES_OPEN_INP, FILE_OPEN_INP},
      {MENU_FILES, FILES_OPEN_PDB, FILE_OPEN_PDB},
      {MENU_FILES, FILES_OPEN_EXAFS, FILE_OPEN_EXAFS},
      {MENU_FILES, FILES_OPEN_EXAFS_AND_FIT, FILE_OPEN_EXAFS_AND_FIT},
      {MENU_FILES, FILES_SAVE_INP, FILE_SAVE_INP},
      {MENU_FILES, FILES_SAVE_EXAFS_AND_FIT, FILE_SAVE_EXAFS_AND_FIT},
      {MENU_FILES, FILES_SAVE_FIT, FILE_SAVE_FIT},
      {MENU_FILES, FILES_SAVE_AS_PDB, FILE_SAVE_PDB},
      {MENU_FILES, FILES_SAVE_AS_XYZ, FILE_SAVE_XYZ},
      {MENU_INP, INP_SAVE_INP, FILE_SAVE_INP},
      {MENU_INP, INP_SAVE_FEFF_TEXT, FILE_SAVE_FEFF_OUTPUT},
      {MENU_FEFF, INP_SAVE_INP, FILE_SAVE_INP},
      {MENU_FEFF, INP_SAVE_FEFF_TEXT, FILE_SAVE_FEFF_OUTPUT},
      {MENU_REPORT_PANEL, REPORT_SAVE_IN_FILE, FILE_SAVE_INFO},
      {MENU_REPORT_VIEW, REPORT_SAVE_IN_FILE, FILE_SAVE_INFO},
  };
  for (const Row &r : rows)
    if (r.slot == c.slot && r.entry == c.entry) file_action_request(r.action);
}

// The EXAFS save, stopping FEFF and quitting run without marking; quitting is left to the window
// layer as ACT_QUIT.
void save_feff_exafs(const MenuChoice &, MenuActions *) { feff_chi_save_request(); }
void stop_feff(const MenuChoice &, MenuActions *) { feff_stop(); }
void quit_command(const MenuChoice &, MenuActions *out) { act(out, ACT_QUIT); }

// Argument 1 opens the dialog to create, 0 to edit the current one.
void create_potential(const MenuChoice &, MenuActions *) { open_potential_dialog(1); }
void edit_current_potential(const MenuChoice &, MenuActions *) { open_potential_dialog(0); }
void create_group(const MenuChoice &, MenuActions *) { open_group_dialog(1); }
void rename_group(const MenuChoice &, MenuActions *) {
  // Renaming is offered only when a group other than 0 is current.
  if (g_editor.current_group != 0) open_group_dialog(0);
}
void edit_header(const MenuChoice &, MenuActions *) { open_header_dialog(); }
void edit_comments(const MenuChoice &, MenuActions *) { open_comments_dialog(); }
void cluster_around_atom(const MenuChoice &, MenuActions *) { open_cluster_dialog(); }

// Also serves the Vector menu: marks the choice, then lets the dispatcher act on it.
void choose_move(const MenuChoice &c, MenuActions *out) {
  menu_mark(c.entry, c.slot);
  dispatch_command(c, out);
}

void choose_restrict_range(const MenuChoice &c, MenuActions *) {
  // Range is entry + 2: for example, entry 1 gives 3 Angstrom. Only this menu is marked.
  g_editor.restrict_range = c.entry + kLimitEntryOffset;
  menu_mark(c.entry, c.slot);
}

void choose_report_kind(const MenuChoice &c, MenuActions *out) {
  // Both report menus are marked alike so they agree. Entry 4 selects nearest atoms, any other
  // entry distances and angles. The dispatcher always sees the panel menu's slot, whichever menu
  // was used.
  menu_mark(c.entry, MENU_REPORT_PANEL);
  menu_mark(c.entry, MENU_REPORT_VIEW);
  g_report.info_kind = c.entry == REPORT_NEAREST_ATOMS ? INFO_NEAREST_ATOMS : INFO_DISTANCES_AND_ANGLES;
  dispatch_command({MENU_REPORT_PANEL, c.entry, c.value}, out);
}

void choose_nearest_limit(const MenuChoice &c, MenuActions *out) {
  // Both limit menus are marked alike. The limit is entry + 2 (for example, entry 3 gives 5). The
  // dispatcher always sees the view menu's slot.
  menu_mark(c.entry, MENU_NEAREST_VIEW);
  menu_mark(c.entry, MENU_NEAREST_PANEL);
  g_report.nearest_limit = c.entry + kLimitEntryOffset;
  dispatch_command({MENU_NEAREST_VIEW, c.entry, c.value}, out);
}

// (menu, entry) -> command; entry 0 stands for every entry of the menu.
// Separators and entries that open a sub-menu have no command.
constexpr int kEveryEntry = 0;
// One routing row: slot, entry (kEveryEntry for all), the name menu_command_name reports, and the
// function run.
struct MenuCommandRow {
  int slot;
  int entry;
  const char *name;
  void (*run)(const MenuChoice &, MenuActions *);
};
// command_row takes the first matching row. Rows are only reached for entries command_entry
// accepts, so separators and sub-menu openers never run even in kEveryEntry menus.
const MenuCommandRow kMenuCommands[] = {
    {MENU_VIEW, VIEW_MAKE_ANGLES_ZERO, "reset_view", reset_view_command},
    {MENU_VIEW, VIEW_CENTER_ON_ATOM, "enter_mode", enter_mode},
    {MENU_VIEW, VIEW_CENTER_ON_MOLECULE, "centre_on_molecule", centre_on_molecule_command},
    {MENU_VIEW, VIEW_DEFAULT_SETTINGS, "default_settings", default_settings},
    {MENU_VIEW, VIEW_REDRAW_EVERYTHING, "redraw_everything", redraw_everything},
    {MENU_RESOLUTION, kEveryEntry, "choose_resolution", choose_resolution},
    {MENU_BACKGROUND, kEveryEntry, "choose_background", choose_background},
    {MENU_RENDER, kEveryEntry, "choose_render", choose_render},
    {MENU_COLOURS, kEveryEntry, "choose_colours", choose_colours},
    {MENU_SELECT_BONDS, kEveryEntry, "choose_bond_picking", choose_bond_picking},
    {MENU_EDIT, EDIT_ADD_ATOMS, "enter_mode", enter_mode},
    {MENU_EDIT, EDIT_ADD_BONDS, "enter_mode", enter_mode},
    {MENU_EDIT, EDIT_NEW_EDIT_ATOMS, "enter_mode", enter_mode},
    {MENU_EDIT, EDIT_DELETE, "enter_mode", enter_mode},
    {MENU_EDIT, EDIT_SET_ATOM_POTENTIAL, "enter_mode", enter_mode},
    {MENU_EDIT, EDIT_ADD_ATOM_TO_GROUP, "enter_mode", enter_mode},
    {MENU_EDIT, EDIT_DELETE_RESTRICTED, "delete_restricted", building_command},
    {MENU_EDIT, EDIT_CHECK_BONDS, "check_for_bonds", building_command},
    {MENU_OPERATIONS, OPERATIONS_LENGTH, "choose_operation", choose_operation},
    {MENU_OPERATIONS, OPERATIONS_LENGTH + 1, "choose_operation", choose_operation},
    {MENU_OPERATIONS, OPERATIONS_LENGTH + 2, "choose_operation", choose_operation},
    {MENU_OPERATIONS, OPERATIONS_LENGTH + 3, "choose_operation", choose_operation},
    {MENU_OPERATIONS, OPERATIONS_LENGTH + 4, "choose_operation", choose_operation},
    {MENU_OPERATIONS, OPERATIONS_LENGTH + 5, "choose_operation", choose_operation},
    {MENU_OPERATIONS, OPERATIONS_TILT, "choose_operation", choose_operation},
    {MENU_OPERATIONS, OPERATIONS_RESET, "reset_to_start", dispatch_command},
    {MENU_OPERATIONS, OPERATIONS_FIX, "fix_structure", fix_structure_command},
    {MENU_OPERATIONS, OPERATIONS_SET_VALUE, "set_value", set_value_command},
    {MENU_OPERATIONS, OPERATIONS_ADD_REFINE, "add_to_refinement", add_to_refinement},
    {MENU_OPERATIONS, OPERATIONS_REMOVE_REFINE, "remove_from_refinement", remove_from_refinement},
    {MENU_OPERATIONS, OPERATIONS_REFINE, "refine", refine_command},
    {MENU_OPERATIONS, OPERATIONS_STOP_REFINE, "stop_refine", stop_refine},
    {MENU_POTENTIALS, kEveryEntry, "choose_potential", choose_potential},
    {MENU_GROUPS, kEveryEntry, "choose_group", choose_group},
    {MENU_POTENTIALS_DELETE, kEveryEntry, "delete_potential", delete_potential},
    {MENU_GROUPS_DELETE, kEveryEntry, "delete_group", delete_group},
    {MENU_GROUPS_DELETE_ATOMS, kEveryEntry, "delete_group_and_atoms", delete_group_and_atoms},
    {MENU_FILES, FILES_OPEN_INP, "open_inp", file_command},
    {MENU_FILES, FILES_OPEN_PDB, "open_pdb", file_command},
    {MENU_FILES, FILES_OPEN_EXAFS, "open_exafs", file_command},
    {MENU_FILES, FILES_OPEN_EXAFS_AND_FIT, "open_exafs_and_fit", file_command},
    {MENU_FILES, FILES_SAVE_INP, "save_inp", file_command},
    {MENU_FILES, FILES_SAVE_EXAFS_AND_FIT, "save_exafs_and_fit", file_command},
    {MENU_FILES, FILES_SAVE_FIT, "save_fit", file_command},
    {MENU_FILES, FILES_QUIT, "quit", quit_command},
    {MENU_FILES, FILES_SAVE_AS_PDB, "save_as_pdb", file_command},
    {MENU_FILES, FILES_SAVE_AS_XYZ, "save_as_xyz", file_command},
    {MENU_POTENTIAL, POTENTIAL_CREATE, "create_potential", create_potential},
    {MENU_POTENTIAL, POTENTIAL_EDIT_CURRENT, "edit_current_potential", edit_current_potential},
    {MENU_POTENTIAL, POTENTIAL_MAKE_ZERO, "make_potential_zero", make_potential_zero},
    {MENU_MOVE, kEveryEntry, "choose_move", choose_move},
    {MENU_VECTOR, kEveryEntry, "choose_vector", choose_move},
    {MENU_RESTRICT, RESTRICT_TO_ATOM, "enter_mode", enter_mode},
    {MENU_RESTRICT, RESTRICT_TO_POTENTIAL, "restrict_to_current_potential", building_command},
    {MENU_RESTRICT, RESTRICT_TO_GROUP, "restrict_to_current_group", building_command},
    {MENU_RESTRICT, RESTRICT_UNRESTRICT_ALL, "unrestrict_all", building_command},
    {MENU_RESTRICT, RESTRICT_CLUSTER_AROUND_ATOM, "cluster_around_atom", cluster_around_atom},
    {MENU_RESTRICT_RANGE, kEveryEntry, "choose_restrict_range", choose_restrict_range},
    {MENU_GROUP, GROUP_CREATE, "create_group", create_group},
    {MENU_GROUP, GROUP_RENAME, "rename_group", rename_group},
    {MENU_REPORT_PANEL, REPORT_SAVE_IN_FILE, "save_info", file_command},
    {MENU_REPORT_PANEL, REPORT_DISTANCES_AND_ANGLES, "choose_report", choose_report_kind},
    {MENU_REPORT_PANEL, REPORT_NEAREST_ATOMS, "choose_report", choose_report_kind},
    {MENU_REPORT_VIEW, REPORT_SAVE_IN_FILE, "save_info", file_command},
    {MENU_REPORT_VIEW, REPORT_DISTANCES_AND_ANGLES, "choose_report", choose_report_kind},
    {MENU_REPORT_VIEW, REPORT_NEAREST_ATOMS, "choose_report", choose_report_kind},
    {MENU_NEAREST_VIEW, kEveryEntry, "choose_nearest_limit", choose_nearest_limit},
    {MENU_NEAREST_PANEL, kEveryEntry, "choose_nearest_limit", choose_nearest_limit},
    {MENU_INP, INP_EDIT_HEADER, "edit_header", edit_header},
    {MENU_INP, INP_EDIT_COMMENTS, "edit_comments", edit_comments},
    {MENU_INP, INP_SAVE_INP, "save_inp", file_command},
    {MENU_INP, INP_SAVE_FEFF_TEXT, "save_feff_text", file_command},
    {MENU_INP, INP_SAVE_FEFF_EXAFS, "save_feff_exafs", save_feff_exafs},
    {MENU_INP, INP_STOP_FEFF, "stop_feff", stop_feff},
    {MENU_FEFF, INP_EDIT_HEADER, "edit_header", edit_header},
    {MENU_FEFF, INP_EDIT_COMMENTS, "edit_comments", edit_comments},
    {MENU_FEFF, INP_SAVE_INP, "save_inp", file_command},
    {MENU_FEFF, INP_SAVE_FEFF_TEXT, "save_feff_text", file_command},
    {MENU_FEFF, INP_SAVE_FEFF_EXAFS, "save_feff_exafs", save_feff_exafs},
    {MENU_FEFF, INP_STOP_FEFF, "stop_feff", stop_feff},
};

// Linear scan; a row matches on slot with either the same entry or kEveryEntry.
const MenuCommandRow *command_row(int slot, int entry) {
  for (const MenuCommandRow &r : kMenuCommands)
    if (r.slot == slot && (r.entry == entry || r.entry == kEveryEntry)) return &r;
  return nullptr;
}

// The entry when it runs a command: a valid entry that is neither a
// separator nor a sub-menu's opener.
const MenuEntry *command_entry(int slot, int entry) {
  // Invalid slots or entries yield null.
  if (!menu_entry_valid(slot, entry)) return nullptr;
  const MenuEntry &e = g_menus.slots[slot].entries[entry - 1];
  // A separator is an entry whose plain label is exactly " ".
  if (e.submenu >= 0 || std::strcmp(e.label, " ") == 0) return nullptr;
  return &e;
}

} // namespace

// The atomic number reaches the model only through the command's outcome.
void menu_choose_element(int z) { run_edit_outcome(command_change_potential_element(z)); }

void rebuild_input_page() {
  // The page is composed again from scratch, then refreshed and redisplayed in that order.
  page_free(kInpPage); // the composer appends
  inp_compose();
  page_refresh(kInpPage);
  page_redisplay(kInpPage);
}

// Returns "" for invalid entries, separators, sub-menu openers and entries without a row; for
// example, Operations entry 8, a separator, gives "".
const char *menu_command_name(int slot, int entry) {
  const MenuCommandRow *row = command_entry(slot, entry) ? command_row(slot, entry) : nullptr;
  return row ? row->name : "";
}

// The entry's value travels in the MenuChoice. Nothing runs without a row; for example, "Change
// Current Potential Element" opens slot 10, and the element choice arrives through
// menu_choose_element instead.
void menu_choose(int slot, int entry, MenuActions *out) {
  const MenuEntry *e = command_entry(slot, entry);
  const MenuCommandRow *row = e ? command_row(slot, entry) : nullptr;
  if (row) row->run({slot, entry, e->value}, out);
}
