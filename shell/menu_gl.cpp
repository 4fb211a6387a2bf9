// The pop-up menus in GLUT: created from the menu table, relabelled and
// rebuilt from it when no menu is open, and their choices run through
// menu_choose.
#include <GL/freeglut.h>

#include <cstring>

#include "model/elements.h"
#include "shell/cluster_dialogs_gl.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/model_dialog_actions.h"
#include "shell/plot_menu_gl.h"
#include "shell/trace.h"
#include "shell/window_gl.h"
#include "view/view.h"

namespace {

// One GLUT menu id per element sub-menu, made by build_element_menus; add_entries attaches the
// elements slot's k-th entry to g_element_menus[k] by position rather than through the entry's
// submenu field.
int g_element_menus[kElementMenuCount] = {};
// build_menus sets this for the whole build, so apply_menu_changes does nothing while menus are
// still being created.
int g_building = 0; // recursion guard while a slot's sub-menus are made

// A choice in a sub-menu reaches the callback with the top menu current, so
// every entry's value carries its slot: slot * 1000 + entry, and for the
// element sub-menus slot 10 * 1000 + 500 + atomic number.
constexpr int kSlotFactor = 1000;
// Element values start above 500 so that on_menu_choice can tell them from ordinary entries of the
// same slot, which are numbered from 1: atomic number 26 gives entry 526, and entry 526 gives
// element 26. The entry part must stay below 1000, or the slot decodes wrongly.
constexpr int kElementBase = 500;
// Entries are passed 1-based (k + 1), so entry 0 is never produced; the same numbering is GLUT's
// item position.
int entry_value(int slot, int entry) { return slot * kSlotFactor + entry; }

void quit_requested();

// Carries out, in list order, the actions menu_choose wrote into out; kinds with no case are
// ignored.
void run_actions(const MenuActions &out) {
  for (int k = 0; k < out.count; k++) {
    const MenuAction &a = out.list[k];
    switch (a.kind) {
    case ACT_REDISPLAY:
      if (g_view.window > 0) glutPostWindowRedisplay(g_view.window);
      break;
    case ACT_OPERATION_LABEL:
      // The action's value is a 1-based entry of the operations menu, hence the - 1 to index the
      // entry array.
      button_set_label(g_operation_button, g_menus.slots[MENU_OPERATIONS].entries[a.value - 1].label);
      break;
    case ACT_QUIT:
      quit_requested();
      break;
    case ACT_POTENTIAL_DIALOG:
      open_potential_dialog(a.value);
      break;
    case ACT_GROUP_DIALOG:
      open_group_dialog(a.value);
      break;
    case ACT_HEADER_DIALOG:
      open_header_dialog();
      break;
    case ACT_COMMENTS_DIALOG:
      open_comments_dialog();
      break;
    case ACT_VALUE_DIALOG:
      open_value_dialog(a.value);
      break;
    case ACT_CLUSTER_DIALOG:
      open_cluster_dialog();
      break;
    default:
      break;
    }
  }
}

// Splits the encoded value back into slot and entry: 3007 gives slot 3, entry 7. An out-of-range
// slot is dropped before anything is traced or run.
void on_menu_choice(int value) {
  int slot = value / kSlotFactor, entry = value % kSlotFactor;
  if (slot < 0 || slot >= kMenuSlotCount) return;
  trace_write("choose\t%d\t%d\n", slot, entry);
  trace_flush();
  // Element picks skip menu_choose and its actions; plain entries of the elements slot (entry ≤
  // 500) still go through menu_choose.
  if (slot == MENU_ELEMENTS && entry > kElementBase) {
    menu_choose_element(entry - kElementBase);
    return;
  }
  MenuActions out;
  menu_choose(slot, entry, &out);
  run_actions(out);
}

// Has the signature of a dialog check but ignores the fields; returning 0 is the value
// model_dialog_ok returns for an accepted check.
int quit_confirmed(int count, char (*values)[kFieldChars], int *errors) {
  shell_quit();
  return 0;
}

void quit_requested() {
  // The helpers are stopped only once the user has confirmed, so that a
  // cancelled quit leaves a FEFF run going.
  if (dialog_is_open()) return;
  confirm_box("Quit Velmora?", quit_confirmed);
}

// Adds the slot's entries to the current GLUT menu: an entry whose sub-menu has a GLUT id (> 0)
// becomes a sub-menu item, and any other entry becomes a plain item whose value encodes slot and
// position. Each item is traced.
void add_entries(int slot) {
  const MenuSlot &m = g_menus.slots[slot];
  for (int k = 0; k < m.count; k++) {
    const MenuEntry &e = m.entries[k];
    int sub = -1;
    if (slot == MENU_ELEMENTS) sub = g_element_menus[k];
    else if (e.submenu >= 0) sub = g_menus.slots[e.submenu].glut_id;
    if (sub > 0) glutAddSubMenu(e.shown, sub);
    else glutAddMenuEntry(e.shown, entry_value(slot, k + 1));
    trace_write("menu\t%d\t%d\t%s\n", slot, k + 1, e.shown);
  }
}

// Creates one GLUT menu per kElementMenus range, each listing the atomic numbers of two inclusive
// runs, first[part]..last[part], by element symbol.
void build_element_menus() {
  for (int k = 0; k < kElementMenuCount; k++) {
    g_element_menus[k] = glutCreateMenu(on_menu_choice);
    const ElementMenuRange &r = kElementMenus[k];
    for (int part = 0; part < 2; part++)
      for (int z = r.first[part]; z <= r.last[part]; z++)
        glutAddMenuEntry(g_elements.entries[z].symbol, entry_value(MENU_ELEMENTS, kElementBase + z));
  }
}

// Sub-menus first, so that an entry can point at its sub-menu's id.
void build_slot(int slot) {
  MenuSlot &m = g_menus.slots[slot];
  // The glut_id check skips menus already made; it also ends recursion when a sub-menu is reached
  // a second time.
  if (!m.used || m.glut_id > 0) return;
  for (int k = 0; k < m.count; k++)
    if (m.entries[k].submenu >= 0) build_slot(m.entries[k].submenu);
  if (slot == MENU_ELEMENTS) build_element_menus();
  // The parent is created after its sub-menus because glutCreateMenu makes the new menu current,
  // and add_entries adds to the current menu.
  m.glut_id = glutCreateMenu(on_menu_choice);
  add_entries(slot);
  // A freshly built menu already shows its table, so pending relabel and rebuild requests are
  // cleared.
  m.relabel = m.rebuilt = 0;
}

} // namespace

void build_menus() {
  // Creating menus changes GLUT's current menu, so the caller's current menu is restored at the
  // end.
  int current = glutGetMenu();
  // The order of creation follows the menus' nesting.
  static const int order[] = {
      MENU_MOVE, MENU_VECTOR, MENU_OPERATIONS, MENU_SELECT_BONDS, MENU_RENDER,
      MENU_BACKGROUND, MENU_RESOLUTION, MENU_NEAREST_VIEW, MENU_REPORT_VIEW, MENU_VIEW,
      MENU_POTENTIALS, MENU_GROUPS, MENU_ELEMENTS, MENU_POTENTIALS_DELETE,
      MENU_GROUPS_DELETE, MENU_GROUPS_DELETE_ATOMS, MENU_RESTRICT_RANGE, MENU_GROUP,
      MENU_RESTRICT, MENU_POTENTIAL, MENU_EDIT, MENU_FILES, MENU_INP, MENU_FEFF,
      MENU_NEAREST_PANEL, MENU_REPORT_PANEL};
  g_building = 1;
  for (int slot : order) build_slot(slot);
  g_building = 0;
  trace_flush();
  if (current > 0) glutSetMenu(current);
}

int menu_glut_id(int slot) {
  if (slot < 0 || slot >= kMenuSlotCount) return 0;
  return g_menus.slots[slot].glut_id;
}

void apply_menu_changes() {
  // No change is made while a menu is shown (in_use, fed by on_menu_status) or while building. The
  // slots' flags stay set, so a later call applies them.
  if (g_menus.in_use || g_building) return;
  int current = 0;
  int changed = 0;
  for (int slot = 0; slot < kMenuSlotCount; slot++) {
    MenuSlot &m = g_menus.slots[slot];
    if (!m.used || m.glut_id <= 0 || (!m.relabel && !m.rebuilt)) continue;
    // The current menu is saved only once, on the first slot that needs work.
    if (!changed) current = glutGetMenu();
    changed = 1;
    glutSetMenu(m.glut_id);
    if (m.rebuilt) {
      // GLUT items are 1-based; removing from the last down keeps the remaining numbers valid.
      for (int n = glutGet(GLUT_MENU_NUM_ITEMS); n > 0; n--) glutRemoveMenuItem(n);
      add_entries(slot);
    } else {
      // Relabelling replaces items k + 1 in place, so it relies on the slot having the same
      // entries in the same order as when the menu was built.
      for (int k = 0; k < m.count; k++) {
        const MenuEntry &e = m.entries[k];
        int sub = e.submenu >= 0 ? g_menus.slots[e.submenu].glut_id : 0;
        if (sub > 0) glutChangeToSubMenu(k + 1, e.shown, sub);
        else glutChangeToMenuEntry(k + 1, e.shown, entry_value(slot, k + 1));
        trace_write("menu\t%d\t%d\t%s\n", slot, k + 1, e.shown);
      }
    }
    m.relabel = m.rebuilt = 0;
  }
  if (changed) {
    trace_flush();
    if (current > 0) glutSetMenu(current);
  }
}

// Reports whether a menu is now shown, to the menu table and to the plot menus.
void on_menu_status_gl(int status, int x, int y) {
  on_menu_status(status == GLUT_MENU_IN_USE);
  plot_menu_status_gl(status);
  trace_write("menustatus\t%d\n", status == GLUT_MENU_IN_USE ? 1 : 0);
  trace_flush();
}
