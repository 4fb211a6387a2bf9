// Pop-up menus of the structure window: one table of slots 0..29, each
// with its entry labels, the entry marked by default and the entry marked
// now. A settings menu shows its chosen entry marked in the label (upper
// case, "* 5 *", "*1 : Fe*" or the current group in capitals).
//
// The table is the truth; the window layer creates the toolkit's menus from
// it and copies every relabelled or rebuilt slot back to the toolkit when
// no menu is in use (a menu may not change while it is open).
//
// menu_choose() looks the entry up in a table from (menu, entry) to a named
// command and runs it: it marks, changes the interface state and the render
// settings, opens dialogs, has the model changed by a command of edit/
// (commands.h, building.h, operation.h) and applies the outcome it returns,
// and leaves what only the window layer can do (redisplays, the button
// label, quitting) as actions.
#pragma once

constexpr int kMenuSlotCount = 30;
constexpr int kMenuEntryMax = 231;  // lists show at most 230 entries (+ "None")
constexpr int kMenuListMax = 230;
constexpr int kMenuLabelMax = 64;

enum MenuSlotNumber {
  MENU_VIEW = 0, MENU_RESOLUTION = 1, MENU_BACKGROUND = 2, MENU_RENDER = 3,
  MENU_SELECT_BONDS = 4, MENU_EDIT = 5, MENU_OPERATIONS = 6,
  MENU_POTENTIALS = 7, MENU_GROUPS = 8, MENU_ELEMENTS = 10,
  MENU_POTENTIALS_DELETE = 11, MENU_GROUPS_DELETE = 13,
  MENU_GROUPS_DELETE_ATOMS = 14, MENU_FILES = 15, MENU_POTENTIAL = 16,
  MENU_MOVE = 18, MENU_RESTRICT = 19, MENU_RESTRICT_RANGE = 20,
  MENU_GROUP = 21, MENU_REPORT_PANEL = 22, MENU_INP = 23,
  MENU_REPORT_VIEW = 24, MENU_NEAREST_VIEW = 25, MENU_NEAREST_PANEL = 26,
  MENU_FEFF = 27, MENU_VECTOR = 28, MENU_COLOURS = 29,
};

// Entry numbers (1-based) of the static menus, named after their labels.
// Separators and sub-menu openers have numbers too, so that the numbers
// stay those the menus show.
enum ViewEntry {
  VIEW_MAKE_ANGLES_ZERO = 1, VIEW_SELECT_BONDS = 2, VIEW_CENTER_ON_ATOM = 4,
  VIEW_CENTER_ON_MOLECULE = 5, VIEW_RENDER = 7, VIEW_RESOLUTION = 8, VIEW_BACKGROUND = 9,
  VIEW_REPORT = 10, VIEW_DEFAULT_SETTINGS = 12, VIEW_REDRAW_EVERYTHING = 13, VIEW_COLOURS = 14,
};
// Entry k chooses colour scheme k - 1 (element_colours.h).
enum ColoursEntry { COLOURS_ENTRY_ELEMENT = 1, COLOURS_ENTRY_CPK = 2 };
enum ResolutionEntry { RESOLUTION_LOW = 1, RESOLUTION_MEDIUM, RESOLUTION_HIGH, RESOLUTION_VERY_HIGH };
enum BackgroundEntry { BACKGROUND_BLACK = 1, BACKGROUND_DARK_GRAY, BACKGROUND_OFF_WHITE, BACKGROUND_WHITE };
enum RenderEntry {
  RENDER_ENTRY_WIREFRAME = 1, RENDER_ENTRY_BOLD_WIREFRAME, RENDER_ENTRY_STICK,
  RENDER_ENTRY_BALL_AND_STICK, RENDER_ENTRY_THIN_STICK, RENDER_ENTRY_THIN_BALL_AND_STICK,
  RENDER_ENTRY_ATOMS, RENDER_ENTRY_SPACEFILL,
};
enum SelectBondsEntry { SELECT_BONDS_ON = 1, SELECT_BONDS_OFF = 2 };
enum EditEntry {
  EDIT_ADD_ATOMS = 1, EDIT_ADD_BONDS = 2, EDIT_NEW_EDIT_ATOMS = 3, EDIT_DELETE = 4,
  EDIT_SET_ATOM_POTENTIAL = 6, EDIT_SET_CURRENT_POTENTIAL = 7, EDIT_EDIT_POTENTIAL = 8,
  EDIT_ADD_ATOM_TO_GROUP = 10, EDIT_SET_CURRENT_GROUP = 11, EDIT_EDIT_GROUP = 12,
  EDIT_RESTRICT = 14, EDIT_DELETE_RESTRICTED = 15, EDIT_CHECK_BONDS = 17,
};
// Entries 1..7 choose the operation of mode entry + 1.
enum OperationsEntry {
  OPERATIONS_LENGTH = 1, OPERATIONS_TILT = 7, OPERATIONS_MOVE = 9, OPERATIONS_VECTORS = 10,
  OPERATIONS_RESET = 12, OPERATIONS_FIX = 13, OPERATIONS_SET_VALUE = 14,
  OPERATIONS_ADD_REFINE = 16, OPERATIONS_REMOVE_REFINE = 17, OPERATIONS_REFINE = 18, OPERATIONS_STOP_REFINE = 19,
};
enum FilesEntry {
  FILES_OPEN_INP = 1, FILES_OPEN_PDB = 2, FILES_OPEN_EXAFS = 3, FILES_OPEN_EXAFS_AND_FIT = 4,
  FILES_SAVE_INP = 6, FILES_SAVE_EXAFS_AND_FIT = 7, FILES_SAVE_FIT = 8, FILES_QUIT = 10,
  FILES_SAVE_AS_PDB = 12, FILES_SAVE_AS_XYZ = 13,
};
enum PotentialEntry {
  POTENTIAL_CREATE = 1, POTENTIAL_EDIT_CURRENT = 2, POTENTIAL_CHANGE_ELEMENT = 3,
  POTENTIAL_MAKE_ZERO = 4, POTENTIAL_DELETE = 6,
};
enum MoveEntry { MOVE_ATOM = 1, MOVE_GROUP = 2 };
enum RestrictEntry {
  RESTRICT_TO_ATOM = 1, RESTRICT_TO_POTENTIAL = 2, RESTRICT_TO_GROUP = 3,
  RESTRICT_UNRESTRICT_ALL = 5, RESTRICT_RANGE = 6, RESTRICT_CLUSTER_AROUND_ATOM = 7,
};
enum GroupEntry { GROUP_CREATE = 1, GROUP_RENAME = 2, GROUP_DELETE = 3, GROUP_DELETE_ATOMS = 4 };
enum ReportEntry {
  REPORT_SAVE_IN_FILE = 1, REPORT_DISTANCES_AND_ANGLES = 3, REPORT_NEAREST_ATOMS = 4,
  REPORT_NEAREST_LIMIT = 5,
};
// The "INP" and "FEFF" menus share their entries.
enum InpEntry {
  INP_EDIT_HEADER = 1, INP_EDIT_COMMENTS = 2, INP_SAVE_INP = 4, INP_SAVE_FEFF_TEXT = 5,
  INP_SAVE_FEFF_EXAFS = 6, INP_STOP_FEFF = 8,
};
enum VectorEntry { VECTOR_SHOW = 1, VECTOR_HIDE = 2 };
// The limit menus list 3..16 Angstrom: entry k stands for k + 2.
constexpr int kLimitEntryOffset = 2;

struct MenuEntry {
  char label[kMenuLabelMax]; // plain label
  char shown[kMenuLabelMax]; // label as shown now (marked or plain)
  int value;                 // what the entry stands for (potential, group, Z)
  int submenu;               // slot of the sub-menu it opens, -1 for a command
};

struct MenuSlot {
  int used;
  int count;
  int default_mark;  // 0 = none
  int marked;        // entry marked now, 0 = none
  int glut_id;       // toolkit menu id once created, 0 before
  int relabel;       // 1: shown labels changed since the toolkit last saw them
  int rebuilt;       // 1: entries were replaced since the toolkit last saw them
  MenuEntry entries[kMenuEntryMax];
};

// A menu the toolkit shows when a mouse button is pressed in a window;
// recorded before the menu is made and attached once it and every menu
// below it exist.
struct MenuAttachment {
  int window;
  int button;   // toolkit mouse button
  int slot;
  int attached; // 1 once handed to the toolkit
};
constexpr int kMenuAttachmentMax = 16;

// Element list (slot 10): nine sub-menus of element symbols.
constexpr int kElementMenuCount = 9;

struct MenuTable {
  MenuSlot slots[kMenuSlotCount];
  int in_use = 0; // a pop-up menu is open
  // Toolkit ids of the element sub-menus, 0 before they are made; they
  // outlive menu_table_init as the slots' ids do not need to.
  int element_ids[kElementMenuCount] = {};
  MenuAttachment attachments[kMenuAttachmentMax] = {};
  int attachment_count = 0;
};

extern MenuTable g_menus;

struct ElementMenuRange { const char *label; int first[2], last[2]; };
extern const ElementMenuRange kElementMenus[kElementMenuCount];

// Fills every static slot with its labels and default marks and the
// dynamic lists from the model. Called once, before the toolkit's menus
// are made (and by tests for a fresh table).
void menu_table_init();
// Marks an entry (1-based) of a slot in that slot's marking style; the
// previously marked entry gets its plain label back. 0 unmarks.
void menu_mark(int entry, int slot);
const char *menu_label_shown(int slot, int entry);
// 1 when the slot is in use and has that entry.
int menu_entry_valid(int slot, int entry);
// Lists of potentials (slots 7, 11) and groups (8, 13, 14) from the model.
void rebuild_potential_menus();
void rebuild_group_menus();
void remark_group_menus();

// Making the toolkit's menus. Each costs the toolkit a window and a GL
// context of its own, so the window makes them one at a time once its first
// picture is up (all at once when the pointer reaches a window whose menu is
// still missing). A menu is made after the menus its entries open.
struct MenuBuildStep {
  int slot;    // the slot to make, or the element list's slot ...
  int element; // ... with the element sub-menu to make (>= 0), else -1
};
// The next menu to make; slot -1 when every used slot and element sub-menu
// has its toolkit id.
MenuBuildStep menu_next_to_build(const MenuTable &t);
// 1 when the slot and every menu it opens, down to the last level, exist.
int menu_tree_made(const MenuTable &t, int slot);
// Records that the slot's menu belongs to a mouse button of a window.
void menu_attach_later(MenuTable *t, int window, int button, int slot);
// Index of an attachment whose menu tree is made and that is not attached
// yet, or -1.
int menu_attachment_ready(const MenuTable &t);
// 1 when the window has an attachment still waiting for its menus.
int menu_window_waiting(const MenuTable &t, int window);

// What menu_choose leaves to the window layer.
enum MenuActionKind {
  ACT_NONE = 0,
  ACT_REDISPLAY,          // redisplay the structure window
  ACT_OPERATION_LABEL,    // value: operations menu entry whose label the button shows
  ACT_QUIT,               // "Quit Velmora": stop the helpers after confirming
};
struct MenuAction { int kind; int value; };
constexpr int kMenuActionMax = 16;
struct MenuActions {
  int count = 0;
  MenuAction list[kMenuActionMax];
};

// Runs the command of entry (1-based) of a slot. Entries that open a
// sub-menu and separators do nothing.
void menu_choose(int slot, int entry, MenuActions *out);
// The name of the command an entry runs ("set_value", "delete_group", ...);
// "" for separators, sub-menu openers and entries without one.
const char *menu_command_name(int slot, int entry);

// "Change Current Potential Element": the chosen atomic number.
void menu_choose_element(int z);

// The FEFF input page composed again and its view refreshed.
void rebuild_input_page();
