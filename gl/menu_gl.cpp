// The pop-up menus in GLUT: created from the menu table, relabelled and
// rebuilt from it when no menu is open, and their choices run through
// menu_choose.
#include <GL/freeglut.h>

#include <cstring>

#include "model/elements.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/dialog.h"
#include "gl/plot_menu_gl.h"
#include "shell/trace.h"
#include "gl/window_gl.h"
#include "view/view.h"

namespace {

int g_building = 0; // recursion guard while a slot's sub-menus are made

// A choice in a sub-menu reaches the callback with the top menu current, so
// every entry's value carries its slot: slot * 1000 + entry, and for the
// element sub-menus slot 10 * 1000 + 500 + atomic number.
constexpr int kSlotFactor = 1000;
constexpr int kElementBase = 500;
int entry_value(int slot, int entry) { return slot * kSlotFactor + entry; }

void quit_requested();

void run_actions(const MenuActions &out) {
  for (int k = 0; k < out.count; k++) {
    const MenuAction &a = out.list[k];
    switch (a.kind) {
    case ACT_REDISPLAY:
      if (g_view.window > 0) glutPostWindowRedisplay(g_view.window);
      break;
    case ACT_OPERATION_LABEL:
      button_set_label(g_operation_button, g_menus.slots[MENU_OPERATIONS].entries[a.value - 1].label);
      break;
    case ACT_QUIT:
      quit_requested();
      break;
    default:
      break;
    }
  }
}

void on_menu_choice(int value) {
  int slot = value / kSlotFactor, entry = value % kSlotFactor;
  if (slot < 0 || slot >= kMenuSlotCount) return;
  trace_write("choose\t%d\t%d\n", slot, entry);
  trace_flush();
  if (slot == MENU_ELEMENTS && entry > kElementBase) {
    menu_choose_element(entry - kElementBase);
    return;
  }
  MenuActions out;
  menu_choose(slot, entry, &out);
  run_actions(out);
}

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

void add_entries(int slot) {
  const MenuSlot &m = g_menus.slots[slot];
  for (int k = 0; k < m.count; k++) {
    const MenuEntry &e = m.entries[k];
    int sub = -1;
    if (slot == MENU_ELEMENTS) sub = g_menus.element_ids[k];
    else if (e.submenu >= 0) sub = g_menus.slots[e.submenu].glut_id;
    if (sub > 0) glutAddSubMenu(e.shown, sub);
    else glutAddMenuEntry(e.shown, entry_value(slot, k + 1));
    trace_write("menu\t%d\t%d\t%s\n", slot, k + 1, e.shown);
  }
}

void make_element_menu(int k) {
  g_menus.element_ids[k] = glutCreateMenu(on_menu_choice);
  const ElementMenuRange &r = kElementMenus[k];
  for (int part = 0; part < 2; part++)
    for (int z = r.first[part]; z <= r.last[part]; z++)
      glutAddMenuEntry(g_elements.entries[z].symbol, entry_value(MENU_ELEMENTS, kElementBase + z));
}

void make_slot(int slot) {
  MenuSlot &m = g_menus.slots[slot];
  m.glut_id = glutCreateMenu(on_menu_choice);
  add_entries(slot);
  m.relabel = m.rebuilt = 0;
}

// Hands every menu whose tree is complete to the window it belongs to.
void attach_ready() {
  for (int k; (k = menu_attachment_ready(g_menus)) >= 0;) {
    MenuAttachment &a = g_menus.attachments[k];
    a.attached = 1;
    int id = g_menus.slots[a.slot].glut_id;
    if (a.window <= 0 || id <= 0) continue;
    glutSetWindow(a.window);
    glutSetMenu(id);
    glutAttachMenu(a.button);
  }
}

int g_menus_made_traced = 0;
int g_first_picture_drawn = 0;
int g_entered_early = 0; // the pointer came in before the first picture

// The pointer reached a window whose menu is not made yet: a press there
// must find it, so every menu is made now (or right after the first picture).
void on_menu_window_entry(int state) {
  if (state != GLUT_ENTERED || !menu_window_waiting(g_menus, glutGetWindow())) return;
  if (!g_first_picture_drawn) g_entered_early = 1;
  else build_menus();
}

} // namespace

int build_menus_step() {
  // The toolkit refuses to make menus while one is open.
  if (g_menus.in_use) return 1;
  MenuBuildStep step = menu_next_to_build(g_menus);
  if (step.slot >= 0) {
    int window = glutGetWindow(), menu = glutGetMenu();
    g_building = 1;
    if (step.element >= 0) make_element_menu(step.element);
    else make_slot(step.slot);
    attach_ready();
    g_building = 0;
    trace_flush();
    if (window > 0) glutSetWindow(window);
    if (menu > 0) glutSetMenu(menu);
    step = menu_next_to_build(g_menus);
  }
  if (step.slot >= 0) return 1;
  if (!g_menus_made_traced) {
    g_menus_made_traced = 1;
    trace_write("menus\tmade\n");
    trace_flush();
  }
  return 0;
}

void build_menus() {
  while (!g_menus.in_use && build_menus_step()) {
  }
}

void menus_after_first_picture() {
  if (g_first_picture_drawn) return;
  g_first_picture_drawn = 1;
  if (g_entered_early) build_menus();
}

void attach_menu_later(int window, int button, int slot) {
  if (window <= 0 || slot < 0) return;
  menu_attach_later(&g_menus, window, button, slot);
  int current = glutGetWindow(), menu = glutGetMenu();
  glutSetWindow(window);
  glutEntryFunc(on_menu_window_entry);
  attach_ready();
  if (current > 0) glutSetWindow(current);
  if (menu > 0) glutSetMenu(menu);
}

void apply_menu_changes() {
  if (g_menus.in_use || g_building) return;
  int current = 0;
  bool changed = false;
  for (int slot = 0; slot < kMenuSlotCount; slot++) {
    MenuSlot &m = g_menus.slots[slot];
    if (!m.used || m.glut_id <= 0 || (!m.relabel && !m.rebuilt)) continue;
    if (!changed) current = glutGetMenu();
    changed = true;
    glutSetMenu(m.glut_id);
    if (m.rebuilt) {
      for (int n = glutGet(GLUT_MENU_NUM_ITEMS); n > 0; n--) glutRemoveMenuItem(n);
      add_entries(slot);
    } else {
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

void on_menu_status_gl(int status, int x, int y) {
  on_menu_status(status == GLUT_MENU_IN_USE);
  plot_menu_status_gl(status);
  trace_write("menustatus\t%d\n", status == GLUT_MENU_IN_USE ? 1 : 0);
  trace_flush();
}
