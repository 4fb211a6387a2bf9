#include "edit/model_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "edit/editor.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "files/inp_cards.h"
#include "model/elements.h"
#include "model/model.h"
#include "text/field_reason.h"

namespace {

constexpr int kCardChars = 60;  // header cards hold 60 characters, the title 80


// Copies at most capacity - 1 characters: texts longer than a field are cut.
void copy_cut(char *dest, int capacity, const char *src) {
  int n = 0;
  if (src)
    for (; n < capacity - 1 && src[n]; n++) dest[n] = src[n];
  dest[n] = '\0';
}

const char *skip_blanks(const char *text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

// Blanks removed at both ends.
void trimmed(char *out, int capacity, const char *text) {
  copy_cut(out, capacity, skip_blanks(text));
  int n = (int)std::strlen(out);
  while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t')) out[--n] = '\0';
}

// A label or name as typed: blanks around it dropped. Labels and names are
// single tokens in the FEFF input, so a blank inside would split them when
// the file is read back.
enum WordCheck { WORD_OK = 0, WORD_EMPTY = 1, WORD_BLANKS = 2 };
int one_word(char *out, int capacity, const char *text) {
  trimmed(out, capacity, text);
  if (!out[0]) return WORD_EMPTY;
  return std::strpbrk(out, " \t") ? WORD_BLANKS : WORD_OK;
}

// Flags field i with the reason for a label or name that one_word refused.
void refuse_word(int *errors, int i, int verdict, const char *what) {
  errors[i] = 1;
  char reason[kFieldChars];
  if (verdict == WORD_EMPTY) std::snprintf(reason, sizeof reason, "%s is needed", what);
  else std::snprintf(reason, sizeof reason, "one word, without blanks");
  field_reason_set(i, reason);
}

void refuse(int *errors, int i, const char *reason) {
  errors[i] = 1;
  field_reason_set(i, reason);
}

template <typename Record> bool deleted(const Record &r) { return r.hidden == 1 && r.hide_reason == 0; }

const char *group_name(int g) { return group_ok(g) ? g_model.groups.items[g].name : ""; }

// The potential that the potential lists show with menu number n.
int potential_by_menu_number(int n) {
  for (int p = 1; p < g_model.potentials.count; p++) {
    const Potential &pot = g_model.potentials.items[p];
    if (pot.ipot_all == n && pot.ipot_all >= 0 && !(pot.hidden == 1 && pot.hide_reason == 0)) return p;
  }
  return -1;
}

// The group whose whole name equals the text, ignoring case and the blanks
// around it; "None" is group 0. Deleted groups are not offered.
int group_by_name(const char *text) {
  char name[kFieldChars];
  trimmed(name, sizeof name, text);
  if (!name[0]) return -1;
  for (int g = 0; g < g_model.groups.count; g++) {
    const Group &r = g_model.groups.items[g];
    if (g > 0 && r.hidden == 1 && r.hide_reason == 0) continue;
    if (strcasecmp(r.name, name) == 0) return g;
  }
  return -1;
}

// A group other than `except` that the name would be taken for: the atom
// dialog finds groups by name ignoring case, and a file read back merges
// group lines of one name, so two groups may not share a name that way.
// The name is compared as it would be stored (cut to the record's length).
int group_holding_name(const char *name, int except) {
  char stored[sizeof(Group{}.name)];
  copy_cut(stored, sizeof stored, name);
  int g = group_by_name(stored);
  return g != except ? g : -1;
}

// Renumbering after a potential or atom change, keeping the current
// potential and group even while no written atom uses them (a potential
// just created has none yet).
void renumber_keeping_current() { model_renumber_visible(); }

// An accepted dialog: the FEFF text, the given menu lists, status line 1
// and the picture follow the change.
CheckOutcome accepted(int menus) {
  CheckOutcome r;
  r.edit.input_changed = 1;
  r.edit.menus_changed = menus;
  r.edit.mode_status = 1;
  r.edit.redraw = 1;
  return r;
}

int refused_count(const int *errors, int count) {
  int n = 0;
  for (int i = 0; i < count; i++) n += errors[i] ? 1 : 0;
  return n;
}

void header_field(ModelDialog *d, int i, const char *label, const char *value, const char *default_value) {
  model_dialog_field(d, i, label, value, default_value);
}

} // namespace

void model_dialog_init(ModelDialog *d, int kind, const char *title, int field_chars, int field_count,
                       ModelDialogCheck check) {
  std::memset(d, 0, sizeof *d);
  d->kind = kind;
  copy_cut(d->title, sizeof d->title, title);
  d->field_chars = field_chars;
  d->field_count = field_count < kDialogFieldMax ? field_count : kDialogFieldMax;
  d->x = 150;
  d->y = 85;
  d->check = check;
}

void model_dialog_field(ModelDialog *d, int i, const char *label, const char *value, const char *default_value) {
  if (i < 0 || i >= kDialogFieldMax) return;
  copy_cut(d->labels[i], kFieldChars, label);
  copy_cut(d->values[i], kFieldChars, value);
  copy_cut(d->defaults[i], kFieldChars, default_value);
}

int dialog_read_number(const char *text, double *value) {
  text = skip_blanks(text);
  if (!*text) return 0;
  char *end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v)) return 0;
  end = const_cast<char *>(skip_blanks(end));
  if (*end) return 0;
  *value = v;
  return 1;
}

// ---- header and comments ----

// The header cards of the dialog after the title, in field order; an empty
// field is the card left out of the file.
const int kHeaderCards[] = {INP_HOLE, INP_CONTROL, INP_DEBYE, INP_CRITERIA, INP_NLEG, INP_RMAX, INP_PRINT};
constexpr int kHeaderCardCount = (int)(sizeof kHeaderCards / sizeof kHeaderCards[0]);

char *header_card_value(InpHeader &h, int card) {
  char *values[INP_CARD_COUNT] = {h.hole, h.control, h.print, h.debye, h.criteria, h.nleg, h.rmax};
  return values[card];
}

int model_dialog_header(ModelDialog *d) {
  InpHeader &h = g_inp_header;
  InpHeader def;
  inp_header_fill_default(&def, "default");
  model_dialog_init(d, MODEL_DIALOG_HEADER, "Edit INP Header", 60, 1 + kHeaderCardCount, check_header);
  header_field(d, 0, "TITLE", h.title, h.title);
  for (int k = 0; k < kHeaderCardCount; k++) {
    int card = kHeaderCards[k];
    header_field(d, k + 1, inp_card_name(card), header_card_value(h, card), header_card_value(def, card));
    copy_cut(d->hints[k + 1], kDialogReasonChars, "not in the file (FEFF default)");
  }
  return 1;
}

CheckOutcome check_header(int count, char (*values)[kFieldChars], int *errors) {
  std::memset(g_editor.model_dialogs.reasons, 0, sizeof g_editor.model_dialogs.reasons);
  if (count < 1 + kHeaderCardCount) return CheckOutcome();
  for (int i = 0; i < count; i++) errors[i] = 0;
  for (int k = 0; k < kHeaderCardCount; k++) {
    char value[kFieldChars];
    trimmed(value, sizeof value, values[k + 1]);
    if (const char *problem = inp_card_problem(kHeaderCards[k], value)) {
      errors[k + 1] = 1;
      copy_cut(g_editor.model_dialogs.reasons[k + 1], kDialogReasonChars, problem);
    }
  }
  int refused = refused_count(errors, count);
  if (refused) return check_refused(refused);
  InpHeader &h = g_inp_header;
  undo_begin("Edit Header");
  copy_cut(h.title, sizeof h.title, values[0]);
  for (int k = 0; k < kHeaderCardCount; k++) {
    char value[kFieldChars];
    trimmed(value, sizeof value, values[k + 1]);
    copy_cut(header_card_value(h, kHeaderCards[k]), kCardChars + 1, value);
  }
  undo_commit();
  return accepted(0);
}

int model_dialog_comments(ModelDialog *d) {
  model_dialog_init(d, MODEL_DIALOG_COMMENTS, "Edit INP Comments", 80, kInpCommentSlots, check_comments);
  for (int i = 0; i < kInpCommentSlots; i++) model_dialog_field(d, i, "*", g_inp_header.comments[i], "");
  return 1;
}

CheckOutcome check_comments(int count, char (*values)[kFieldChars], int *errors) {
  InpHeader &h = g_inp_header;
  undo_begin("Edit Comments");
  int last = 0;
  for (int i = 0; i < kInpCommentSlots; i++) {
    copy_cut(h.comments[i], sizeof h.comments[i], i < count ? values[i] : "");
    if (h.comments[i][0]) last = i + 1;
  }
  // The slots in use run up to the last text given; later comments read
  // from a file then go after them.
  h.comment_count = last;
  undo_commit();
  return accepted(0);
}

// ---- atom ----

int model_dialog_atom(int atom, ModelDialog *d) {
  char potential[16], x[32], y[32], z[32];
  g_editor.model_dialogs.atom = atom_ok(atom) ? atom : -1;
  const char *label, *group;
  if (g_editor.model_dialogs.atom < 0) {
    int p = g_editor.current_potential;
    // The menu number: the one the check looks up, so "OK" without changes
    // keeps the potential (the output number differs for unused ones).
    std::snprintf(potential, sizeof potential, "%i", potential_ok(p) ? g_model.potentials.items[p].ipot_all : 0);
    int element = potential_ok(p) ? g_model.potentials.items[p].element : 0;
    label = g_elements.entries[element].symbol;
    std::snprintf(x, sizeof x, "%.4f", 0.0);
    std::snprintf(y, sizeof y, "%.4f", 0.0);
    std::snprintf(z, sizeof z, "%.4f", 0.0);
    group = group_name(g_editor.current_group);
    model_dialog_init(d, MODEL_DIALOG_ATOM, "New Atom", 40, 6, check_atom);
  } else {
    const Atom &a = g_model.atoms.items[atom];
    std::snprintf(potential, sizeof potential, "%i",
                  potential_ok(a.potential) ? g_model.potentials.items[a.potential].ipot_all : 0);
    label = a.label;
    std::snprintf(x, sizeof x, "%.4f", a.pos.x);
    std::snprintf(y, sizeof y, "%.4f", a.pos.y);
    std::snprintf(z, sizeof z, "%.4f", a.pos.z);
    group = group_name(a.group);
    model_dialog_init(d, MODEL_DIALOG_ATOM, "Edit Atom", 40, 6, check_atom);
  }
  const char *labels[6] = {"Potential:", "Label:", "x:", "y:", "z:", "Group:"};
  const char *texts[6] = {potential, label, x, y, z, group};
  for (int i = 0; i < 6; i++) model_dialog_field(d, i, labels[i], texts[i], texts[i]);
  return 1;
}

CheckOutcome check_atom(int count, char (*values)[kFieldChars], int *errors) {
  if (count < 6) return check_refused(1);
  for (int i = 0; i < 6; i++) errors[i] = 0;

  int potential = -1;
  char *end = nullptr;
  const char *text = skip_blanks(values[0]);
  long n = std::strtol(text, &end, 10);
  bool number = end != text && *skip_blanks(end) == '\0';
  if (number && n >= 0 && n < 1000000) potential = potential_by_menu_number((int)n);
  if (potential < 0) refuse(errors, 0, number ? "no potential has this number" : "a potential number, as listed");

  char label[kFieldChars];
  int word = one_word(label, sizeof label, values[1]);
  if (word != WORD_OK) refuse_word(errors, 1, word, "a label");

  double xyz[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++)
    if (!dialog_read_number(values[2 + i], &xyz[i]) || xyz[i] > 1000.0 || xyz[i] < -1000.0)
      refuse(errors, 2 + i, "a number from -1000 to 1000 A");

  int group = group_by_name(values[5]);
  if (group < 0) refuse(errors, 5, skip_blanks(values[5])[0] ? "no group of this name" : "a group name, or None");

  int refused = refused_count(errors, 6);
  if (refused) return check_refused(refused);

  AbsorberCount absorbers = absorbers_in_sight();
  int atom = g_editor.model_dialogs.atom;
  if (atom_ok(atom)) {
    undo_begin("Edit Atom");
    atom_edit(atom, potential, xyz[0], xyz[1], xyz[2], label, group);
  } else {
    undo_begin("New Atom");
    atom_add(potential, xyz[0], xyz[1], xyz[2], 0, label, group);
  }
  // The atom may start or stop the use of a potential or group.
  renumber_keeping_current();
  undo_commit();
  report_absorber_change(absorbers);
  return accepted(EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS);
}

// ---- potential ----

int model_dialog_potential(int create, ModelDialog *d) {
  g_editor.model_dialogs.potential_create = create ? 1 : 0;
  if (create) {
    model_dialog_init(d, MODEL_DIALOG_POTENTIAL, "Create Potential", 40, 2, check_potential);
    model_dialog_field(d, 0, "Element:", "", "Fe");
    model_dialog_field(d, 1, "Label:", "", "Fe");
  } else {
    int p = g_editor.current_potential;
    g_editor.model_dialogs.potential = p;
    int element = potential_ok(p) ? g_model.potentials.items[p].element : 0;
    const char *symbol = g_elements.entries[element].symbol;
    model_dialog_init(d, MODEL_DIALOG_POTENTIAL, "Edit Current Potential", 40, 2, check_potential);
    model_dialog_field(d, 0, "Element:", symbol, symbol);
    model_dialog_field(d, 1, "Label:", potential_ok(p) ? g_model.potentials.items[p].label : "", symbol);
  }
  return 1;
}

CheckOutcome check_potential(int count, char (*values)[kFieldChars], int *errors) {
  if (count < 2) return check_refused(1);
  errors[0] = errors[1] = 0;
  char symbol[kFieldChars];
  trimmed(symbol, sizeof symbol, values[0]);
  int length = (int)std::strlen(symbol);
  int z = length == 1 || length == 2 ? element_from_text(symbol, 0) : 0;
  if (z <= 0 || z >= kElementCount) refuse(errors, 0, "an element symbol, such as Fe");
  char label[kFieldChars];
  int word = one_word(label, sizeof label, values[1]);
  if (word != WORD_OK) refuse_word(errors, 1, word, "a label");
  int refused = refused_count(errors, 2);
  if (refused) return check_refused(refused);

  if (g_editor.model_dialogs.potential_create) {
    undo_begin("Create Potential");
    int p = potential_add(z, label, 0);
    if (p > 0) g_editor.current_potential = p;
  } else {
    int p = g_editor.model_dialogs.potential;
    // Gone meanwhile (deleted, or taken off the table by an undo): nothing
    // to edit.
    if (p <= 0 || !potential_ok(p) || deleted(g_model.potentials.items[p])) return CheckOutcome();
    undo_begin("Edit Potential");
    potential_edit(p, z, label, 1);
  }
  renumber_keeping_current();
  undo_commit();
  return accepted(EDIT_MENUS_POTENTIALS);
}

// ---- group ----

int model_dialog_group(int create, ModelDialog *d) {
  if (!create && (g_editor.current_group <= 0 || !group_ok(g_editor.current_group))) return 0;
  g_editor.model_dialogs.group_create = create ? 1 : 0;
  if (create) {
    char name[32];
    std::snprintf(name, sizeof name, "GROUP_%i", g_model.groups.count);
    model_dialog_init(d, MODEL_DIALOG_GROUP, "Create Group", 40, 1, check_group);
    model_dialog_field(d, 0, "New Group:", "", name);
  } else {
    g_editor.model_dialogs.group = g_editor.current_group;
    const char *name = group_name(g_editor.current_group);
    char label[kFieldChars];
    std::snprintf(label, sizeof label, "%s:", name);
    model_dialog_init(d, MODEL_DIALOG_GROUP, "Rename Group", 40, 1, check_group);
    model_dialog_field(d, 0, label, name, name);
  }
  return 1;
}

CheckOutcome check_group(int count, char (*values)[kFieldChars], int *errors) {
  if (count < 1) return check_refused(1);
  char name[kFieldChars];
  errors[0] = 0;
  int word = one_word(name, sizeof name, values[0]);
  if (word != WORD_OK) {
    refuse_word(errors, 0, word, "a name");
    return check_refused(1);
  }
  int holder = group_holding_name(name, g_editor.model_dialogs.group_create ? -1 : g_editor.model_dialogs.group);
  if (holder >= 0) {
    char reason[kFieldChars];
    std::snprintf(reason, sizeof reason, "group %s exists", g_model.groups.items[holder].name);
    refuse(errors, 0, reason);
    return check_refused(1);
  }
  if (g_editor.model_dialogs.group_create) {
    undo_begin("Create Group");
    int g = group_add(name);
    if (g > 0) g_editor.current_group = g;
  } else {
    int g = g_editor.model_dialogs.group;
    if (g <= 0 || !group_ok(g) || deleted(g_model.groups.items[g])) return CheckOutcome();
    undo_begin("Rename Group");
    group_rename(g, name);
  }
  undo_commit();
  return accepted(EDIT_MENUS_GROUPS);
}
