// Menu table, marking styles and the commands behind the menu entries.
#include "shell/menu.h"

#include <cctype>
#include <initializer_list>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "edit/editor.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "files/inp.h"
#include "model/model.h"
#include "shell/dispatch.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "process/feff.h"
#include "shell/file_requests.h"
#include "view/render.h"
#include "view/view.h"

// The one menu table shared by this file, menu_commands.cpp and the window layer. Its slots'
// relabel and rebuilt flags tell the window layer which slots to copy to the toolkit.
MenuTable g_menus;

// One row per element sub-menu, in the order menu_table_init adds them to slot 10. Entry k + 1 of
// that slot therefore names row k, and element_ids[k] holds that row's toolkit id.
const ElementMenuRange kElementMenus[kElementMenuCount] = {
    {"H - He", {1, 0}, {2, -1}},     {"Li - Ne", {3, 0}, {10, -1}},
    {"Na - Ar", {11, 0}, {18, -1}},  {"K - Kr", {19, 0}, {36, -1}},
    {"Rb - Xe", {37, 0}, {54, -1}},  {"Cs - Rn", {55, 71}, {56, 86}},
    {"Fr - Mt", {87, 103}, {88, 109}}, {"La - Yb", {57, 0}, {70, -1}},
    {"Ac - No", {89, 0}, {102, -1}},
};

namespace {

// One static menu: labels in entry order; a label "name>N" opens slot N.
struct StaticMenu {
  // Table slot this menu fills.
  int slot;
  // Entry (1-based) that menu_table_init marks; 0 marks nothing, since only entries 1..count are
  // marked.
  int default_mark;
  // Unused trailing labels are null, which ends fill_static's loop. A single space is a separator,
  // and "name>N" opens slot N.
  const char *labels[19];
};

// Labels of the three limit menus: entry k stands for k + 2 Angstrom, so these 14 entries cover
// 3..16.
const char *const kLimitLabels[] = {"3", "4", "5", "6", "7", "8", "9",
                                    "10", "11", "12", "13", "14", "15", "16"};

// Every "name>N" label makes its entry open slot N, which tree_made and first_missing then walk.
// An N naming an unused slot counts as already made.
const StaticMenu kStaticMenus[] = {
    {MENU_VIEW, 0, {"Make Angles Zero", "Select Bonds>4", " ", "Center on Atom",
                    "Center on Molecule", " ", "Render>3", "Resolution>1",
                    "Background>2", "Report>24", " ", "Default Settings",
                    "Redraw Everything", "Colours>29"}},
    {MENU_COLOURS, 1, {"Element (default)", "CPK (Jmol)"}},
    {MENU_RESOLUTION, 2, {"Low", "Medium", "High", "Very High"}},
    {MENU_BACKGROUND, 1, {"Black", "Dark Gray", "Off White", "White"}},
    {MENU_RENDER, 4, {"WireFrame", "Bold WireFrame", "Stick", "Ball and Stick",
                      "Thin Stick", "Thin Ball and Stick", "Atoms", "SpaceFill"}},
    {MENU_SELECT_BONDS, 1, {"on", "off"}},
    {MENU_EDIT, 0, {"Add Atoms", "Add Bonds", "New/Edit Atoms", "Delete Atoms/Bonds",
                    " ", "Set Atom to Current Potential", "Set Current Potential>7",
                    "Edit Potential>16", " ", "Add Atom to Current Group",
                    "Set Current Group>8", "Edit Group>21", " ", "Restrict Atoms>19",
                    "Delete Restricted Atoms", " ", "Check for Bonds"}},
    {MENU_OPERATIONS, 1, {"Length", "Rock", "Twist", "Flap", "Side Tilt", "Front Tilt",
                          "Tilt", " ", "Move Atom or Group>18", "Show/Vectors>28", " ",
                          "Reset to Start", "Fix Structure", "Set Value...", " ",
                          "Add to Refinement", "Remove from Refinement", "Refine", "Stop Refine"}},
    {MENU_FILES, 0, {"Open INP", "Open PDB", "Open EXAFS", "Open EXAFS and Fit", " ",
                     "Save INP", "Save EXAFS and Fit", "Save Fit", " ", "Quit Velmora", " ",
                     "Save as PDB", "Save as XYZ"}},
    {MENU_POTENTIAL, 0, {"Create Potential", "Edit Current Potential",
                         "Change Current Potential Element>10",
                         "Make Current Potential \"Zero\"", " ", "Delete Potential>11"}},
    {MENU_MOVE, 2, {"Move Atom", "Move Group"}},
    {MENU_RESTRICT, 0, {"Restrict to Atom", "Restrict to Current Potential",
                        "Restrict to Current Group", " ", "UnRestrict All",
                        "Restrict Range (Angstroms)>20", "Cluster Around Atom..."}},
    {MENU_GROUP, 0, {"Create Group", "Rename Group", "Delete Group>13",
                     "Delete Group/Atoms>14"}},
    {MENU_REPORT_PANEL, 3, {"Save in File", " ", "Distances and Angles", "Nearest Atoms",
                            "Nearest Atom Limit >26"}},
    {MENU_INP, 0, {"Edit INP Header", "Edit INP Comments", " ", "Save INP File",
                   "Save FEFF Output (Text)", "Save FEFF Output (EXAFS)", " ",
                   "Stop FEFF"}},
    {MENU_REPORT_VIEW, 3, {"Save in File", " ", "Distances and Angles", "Nearest Atoms",
                           "Nearest Atom Limit >25"}},
    {MENU_FEFF, 0, {"Edit FEFF Header", "Edit INP Comments", " ", "Save INP File",
                    "Save FEFF Output (Text)", "Save FEFF Output (EXAFS)", " ",
                    "Stop FEFF"}},
    {MENU_VECTOR, 1, {"Show Vector", "Hide Vector"}},
};

// Copies at most kMenuLabelMax - 1 characters and always terminates, so a longer label is cut off
// rather than written past the end.
void copy_label(char *dst, const char *src) {
  int n = 0;
  for (; src[n] && n < kMenuLabelMax - 1; n++) dst[n] = src[n];
  dst[n] = 0;
}

// Entries past kMenuEntryMax are dropped silently. The shown text starts equal to the plain label,
// that is, unmarked.
void add_entry(MenuSlot &m, const char *label, int value, int submenu) {
  if (m.count >= kMenuEntryMax) return;
  MenuEntry &e = m.entries[m.count++];
  copy_label(e.label, label);
  copy_label(e.shown, label);
  e.value = value;
  e.submenu = submenu;
}

// Each entry's value is its 1-based position. For example, "Select Bonds>4" as the second View
// label becomes entry "Select Bonds" with value 2 and submenu 4. Other labels get submenu -1.
void fill_static(const StaticMenu &s) {
  MenuSlot &m = g_menus.slots[s.slot];
  m.used = 1;
  m.count = 0;
  for (const char *label : s.labels) {
    if (!label) break;
    const char *arrow = std::strchr(label, '>');
    if (arrow) {
      char plain[kMenuLabelMax];
      // The precision copies only the text before '>', and the buffer size cuts it to 63
      // characters.
      std::snprintf(plain, sizeof plain, "%.*s", (int)(arrow - label), label);
      add_entry(m, plain, m.count + 1, std::atoi(arrow + 1));
    } else {
      add_entry(m, label, m.count + 1, -1);
    }
  }
  // Only stored here; menu_table_init marks it once every slot is filled.
  m.default_mark = s.default_mark;
}

// Fills the limit menu of the given slot with 14 entries whose values are 1..14. Default mark 3 is
// the label "5", that is, 5 Angstrom (3 + kLimitEntryOffset).
void fill_limits(int slot) {
  MenuSlot &m = g_menus.slots[slot];
  m.used = 1;
  m.count = 0;
  for (const char *label : kLimitLabels) add_entry(m, label, m.count + 1, -1);
  m.default_mark = 3;
}

// Entries are 1-based, so entry 0 and entries past count are invalid, as is any entry of an unused
// slot.
bool valid_entry(int slot, int entry) {
  return slot >= 0 && slot < kMenuSlotCount && g_menus.slots[slot].used && entry >= 1 &&
         entry <= g_menus.slots[slot].count;
}

bool is_potential_list(int slot) { return slot == MENU_POTENTIALS || slot == MENU_POTENTIALS_DELETE; }
bool is_group_list(int slot) {
  return slot == MENU_GROUPS || slot == MENU_GROUPS_DELETE || slot == MENU_GROUPS_DELETE_ATOMS;
}

// Group lists mark by case instead of menu_mark. The entry whose value equals the current group is
// shown in upper case and every other entry in lower case. Setting relabel makes the window layer
// copy the new texts.
void group_list_labels(int slot) {
  MenuSlot &m = g_menus.slots[slot];
  for (int k = 0; k < m.count; k++) {
    MenuEntry &e = m.entries[k];
    bool current = e.value == g_editor.current_group;
    int n = 0;
    for (; e.label[n]; n++)
      e.shown[n] = (char)(current ? std::toupper((unsigned char)e.label[n])
                                  : std::tolower((unsigned char)e.label[n]));
    e.shown[n] = 0;
  }
  m.relabel = 1;
}

// Only MENU_GROUPS lists group 0 (value 0) first. The two delete lists start at group 1, so group
// 0 never appears there. Groups with a negative seq are skipped. marked is cleared because group
// lists never use it.
void fill_group_list(int slot) {
  MenuSlot &m = g_menus.slots[slot];
  m.used = 1;
  m.count = 0;
  m.marked = 0;
  m.default_mark = 0;
  if (slot == MENU_GROUPS && g_model.groups.count > 0)
    add_entry(m, g_model.groups.items[0].name, 0, -1);
  for (int g = 1; g < g_model.groups.count && m.count < kMenuEntryMax; g++) {
    if (g_model.groups.items[g].seq < 0) continue;
    // The group-0 entry of MENU_GROUPS does not count toward kMenuListMax. For example, 230 groups
    // plus that entry make 231 entries, which is exactly kMenuEntryMax.
    if (m.count - (slot == MENU_GROUPS ? 1 : 0) >= kMenuListMax) break;
    add_entry(m, g_model.groups.items[g].name, g, -1);
  }
  group_list_labels(slot);
  m.rebuilt = 1;
}

// Entry positions follow each potential's ipot_all number. base is 0 when any potential from index
// 1 on is central, and 1 otherwise. A number with no potential becomes a " " entry with value -1,
// which command_entry treats as a separator. Example: with no central potential and numbers 1, 2
// and 4, base is 1, k is 0, 1 and 3, n is 4, and entry 3 is " ".
void fill_potential_list(int slot) {
  MenuSlot &m = g_menus.slots[slot];
  m.used = 1;
  m.count = 0;
  m.marked = 0;
  m.default_mark = 0;
  const Table<Potential> &pots = g_model.potentials;
  int base = 1;
  for (int p = 1; p < pots.count; p++)
    if (pots.items[p].central) base = 0;
  // Entry k lists the potential numbered k + base among all potentials.
  int index_of[kMenuListMax];
  int n = 0;
  for (int k = 0; k < kMenuListMax; k++) index_of[k] = -1;
  for (int p = 1; p < pots.count; p++) {
    int k = pots.items[p].ipot_all - base;
    // Numbers outside the list are skipped. When two potentials share a number, the later one
    // takes the entry.
    if (k < 0 || k >= kMenuListMax) continue;
    index_of[k] = p;
    if (k + 1 > n) n = k + 1;
  }
  for (int k = 0; k < n; k++) {
    int p = index_of[k];
    if (p < 0) {
      add_entry(m, " ", -1, -1);
      continue;
    }
    char label[kMenuLabelMax];
    // Label form "  <ipot_all> : <label>  "; the entry's value is the potential's index in the
    // table.
    std::snprintf(label, sizeof label, "  %i : %s  ", pots.items[p].ipot_all, pots.items[p].label);
    add_entry(m, label, p, -1);
  }
  // Tells the window layer to replace the toolkit's entries of this slot.
  m.rebuilt = 1;
  // Marks the current potential's entry (k + 1, since entries are 1-based). A current potential of
  // 0 or out of range leaves the list unmarked, because marked was reset above.
  int cur = g_editor.current_potential;
  if (cur > 0 && cur < pots.count) {
    int k = pots.items[cur].ipot_all - base;
    if (pots.items[cur].ipot_all >= 0 && pots.items[cur].ipot_all < kMenuListMax && k >= 0 &&
        k < m.count)
      menu_mark(k + 1, slot);
  }
}

} // namespace

// in_use survives because it describes an open toolkit menu, not table content. The memset clears
// every glut_id too, while element_ids and attachments are left alone.
void menu_table_init() {
  int in_use = g_menus.in_use;
  for (MenuSlot &m : g_menus.slots) std::memset(&m, 0, sizeof m);
  g_menus.in_use = in_use;
  for (const StaticMenu &s : kStaticMenus) fill_static(s);
  fill_limits(MENU_RESTRICT_RANGE);
  fill_limits(MENU_NEAREST_VIEW);
  fill_limits(MENU_NEAREST_PANEL);
  // The element list's entries get values 1..9 and submenu -1. tree_made therefore does not
  // recurse into them and checks element_ids instead.
  MenuSlot &el = g_menus.slots[MENU_ELEMENTS];
  el.used = 1;
  for (int k = 0; k < kElementMenuCount; k++) add_entry(el, kElementMenus[k].label, k + 1, -1);
  // Default marks are applied only after every slot is filled. The slot number is recovered from
  // the slot's position in the array.
  for (MenuSlot &m : g_menus.slots)
    if (m.used && m.default_mark >= 1 && m.default_mark <= m.count) {
      int slot = (int)(&m - g_menus.slots);
      menu_mark(m.default_mark, slot);
    }
  // After the dynamic lists are filled, every flag is cleared, because the toolkit's menus are
  // made from the whole table afterwards.
  rebuild_potential_menus();
  rebuild_group_menus();
  for (MenuSlot &m : g_menus.slots) m.relabel = m.rebuilt = 0;
}

// Unused or out-of-range slots and the group lists are ignored. The old mark gets its plain label
// back. An entry outside 1..count then only unmarks. Limit menus show "* 5 *" (%.58s keeps the
// result within 64 bytes), potential lists rebuild "*n : label*" from the potential, and the rest
// go upper case.
void menu_mark(int entry, int slot) {
  if (slot < 0 || slot >= kMenuSlotCount || !g_menus.slots[slot].used) return;
  MenuSlot &m = g_menus.slots[slot];
  if (is_group_list(slot)) return; // group lists show the current group by case
  if (m.marked >= 1 && m.marked <= m.count) {
    MenuEntry &old = m.entries[m.marked - 1];
    copy_label(old.shown, old.label);
  }
  m.marked = 0;
  m.relabel = 1;
  if (entry < 1 || entry > m.count) return;
  MenuEntry &e = m.entries[entry - 1];
  m.marked = entry;
  if (slot == MENU_RESTRICT_RANGE || slot == MENU_NEAREST_VIEW || slot == MENU_NEAREST_PANEL) {
    char plain[kMenuLabelMax];
    copy_label(plain, e.label);
    std::snprintf(e.shown, kMenuLabelMax, "* %.58s *", plain);
  } else if (is_potential_list(slot)) {
    const Potential *p = e.value > 0 && e.value < g_model.potentials.count
                             ? &g_model.potentials.items[e.value]
                             : nullptr;
    // An entry whose value names no potential keeps its plain text but still counts as marked.
    if (p) std::snprintf(e.shown, kMenuLabelMax, "*%i : %s*", p->ipot_all, p->label);
  } else {
    int n = 0;
    for (; e.label[n]; n++) e.shown[n] = (char)std::toupper((unsigned char)e.label[n]);
    e.shown[n] = 0;
  }
}

// Returns "" for an invalid slot or entry, so callers always get a string.
const char *menu_label_shown(int slot, int entry) {
  if (!valid_entry(slot, entry)) return "";
  return g_menus.slots[slot].entries[entry - 1].shown;
}

// Replaces both potential lists from the model and sets their rebuilt and relabel flags.
void rebuild_potential_menus() {
  fill_potential_list(MENU_POTENTIALS);
  fill_potential_list(MENU_POTENTIALS_DELETE);
}

// Replaces all three group lists from the model; each gets rebuilt set.
void rebuild_group_menus() {
  fill_group_list(MENU_GROUPS);
  fill_group_list(MENU_GROUPS_DELETE);
  fill_group_list(MENU_GROUPS_DELETE_ATOMS);
}

// Only recases the existing entries, for when the current group changes but the groups do not
// (choose_group uses it).
void remark_group_menus() {
  group_list_labels(MENU_GROUPS);
  group_list_labels(MENU_GROUPS_DELETE);
  group_list_labels(MENU_GROUPS_DELETE_ATOMS);
}

int menu_entry_valid(int slot, int entry) { return valid_entry(slot, entry) ? 1 : 0; }

namespace {

// A slot counts only when it is in range and filled.
int slot_listed(const MenuTable &t, int slot) {
  return slot >= 0 && slot < kMenuSlotCount && t.slots[slot].used;
}

// An unused slot or -1 (a command entry) counts as made. Otherwise the slot needs a toolkit id,
// slot 10 also needs all nine element ids, and every sub-menu must be made. The depth cap stops a
// cycle of '>' references from recursing forever.
int tree_made(const MenuTable &t, int slot, int depth) {
  if (!slot_listed(t, slot)) return 1; // nothing to make
  const MenuSlot &m = t.slots[slot];
  if (m.glut_id <= 0) return 0;
  if (slot == MENU_ELEMENTS)
    for (int id : t.element_ids)
      if (id <= 0) return 0;
  if (depth >= kMenuSlotCount) return 1; // a loop of sub-menus ends here
  for (int k = 0; k < m.count; k++)
    if (!tree_made(t, m.entries[k].submenu, depth + 1)) return 0;
  return 1;
}

// Within a slot whose tree is not made: the first menu all of whose own
// sub-menus exist.
MenuBuildStep first_missing(const MenuTable &t, int slot, int depth) {
  const MenuSlot &m = t.slots[slot];
  if (depth < kMenuSlotCount)
    for (int k = 0; k < m.count; k++) {
      int sub = m.entries[k].submenu;
      if (!tree_made(t, sub, depth + 1)) return first_missing(t, sub, depth + 1);
    }
  if (slot == MENU_ELEMENTS)
    for (int k = 0; k < kElementMenuCount; k++)
      if (t.element_ids[k] <= 0) return {slot, k};
  return {slot, -1};
}

} // namespace

// Attachments are checked in the order they were recorded, then every slot by number. {-1, -1}
// means everything is made.
MenuBuildStep menu_next_to_build(const MenuTable &t) {
  // Menus that belong to a window come first: they are the ones a user can
  // open.
  for (int k = 0; k < t.attachment_count; k++) {
    int slot = t.attachments[k].slot;
    if (!tree_made(t, slot, 0)) return first_missing(t, slot, 0);
  }
  for (int slot = 0; slot < kMenuSlotCount; slot++)
    if (!tree_made(t, slot, 0)) return first_missing(t, slot, 0);
  return {-1, -1};
}

int menu_tree_made(const MenuTable &t, int slot) { return tree_made(t, slot, 0); }

// The same window and button replace the earlier record and reset attached to 0; a new pair is
// appended. Once kMenuAttachmentMax pairs exist, further new pairs are dropped.
void menu_attach_later(MenuTable *t, int window, int button, int slot) {
  int k = 0;
  while (k < t->attachment_count &&
         !(t->attachments[k].window == window && t->attachments[k].button == button))
    k++;
  if (k == kMenuAttachmentMax) return;
  if (k == t->attachment_count) t->attachment_count++;
  t->attachments[k] = {window, button, slot, 0};
}

// Returns the first unattached attachment whose whole tree exists.
int menu_attachment_ready(const MenuTable &t) {
  for (int k = 0; k < t.attachment_count; k++)
    if (!t.attachments[k].attached && tree_made(t, t.attachments[k].slot, 0)) return k;
  return -1;
}

// Counts only attachments not yet handed to the toolkit.
int menu_window_waiting(const MenuTable &t, int window) {
  for (int k = 0; k < t.attachment_count; k++)
    if (t.attachments[k].window == window && !t.attachments[k].attached) return 1;
  return 0;
}
