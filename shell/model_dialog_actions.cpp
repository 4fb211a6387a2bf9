#include "shell/model_dialog_actions.h"

#include <cstdio>
#include <string>
#include <cstring>

#include "edit/editor.h"
#include "edit/modes.h"
#include "edit/operation.h"
#include "model/model.h"
#include "shell/dialog.h"
#include "shell/dispatch.h"
#include "shell/trace.h"
#include "text/font_metrics.h"
#include "text/platform.h"
#include "text/status.h"
#include "view/view.h"

ModelDialogActions g_model_dialog_actions;

namespace {

template <typename Record> bool gone(const Table<Record> &t, int index) {
  return index < 0 || index >= t.count || (t.items[index].hidden == 1 && t.items[index].hide_reason == 0);
}

// What an editing dialog was opened on and is no longer there: deleted, or
// taken off its table by an undo, while the dialog was open. Returns the
// kind of record ("atom", "potential", "group") or null.
const char *edited_record_gone() {
  const ModelDialogState &s = g_editor.model_dialogs;
  switch (g_model_dialog_actions.kind) {
  case MODEL_DIALOG_ATOM:
    return s.atom >= 0 && gone(g_model.atoms, s.atom) ? "atom" : nullptr;
  case MODEL_DIALOG_POTENTIAL:
    return !s.potential_create && gone(g_model.potentials, s.potential) ? "potential" : nullptr;
  case MODEL_DIALOG_GROUP:
    return !s.group_create && gone(g_model.groups, s.group) ? "group" : nullptr;
  default:
    return nullptr;
  }
}

} // namespace

DialogRequest model_dialog_request(const ModelDialog &d) {
  DialogRequest request;
  dialog_request_title(&request, d.title);
  request.field_chars = d.field_chars;
  request.field_count = d.field_count;
  for (int i = 0; i < d.field_count && i < kDialogFieldMax; i++) {
    dialog_request_field(&request, i, d.labels[i], d.values[i], d.defaults[i]);
    std::snprintf(request.hints[i], sizeof request.hints[i], "%s", d.hints[i]);
  }
  request.on_ok = model_dialog_ok;
  request.parent = g_view.window;
  request.parent_size = &g_view.record;
  request.x = d.x;
  request.y = d.y;
  return request;
}

int open_model_dialog(const ModelDialog &d, void (*on_cancel)()) {
  ModelDialogActions &a = g_model_dialog_actions;
  if (dialog_is_open()) return 0;
  a.kind = d.kind;
  std::memcpy(a.title, d.title, sizeof a.title);
  a.check = d.check;
  DialogRequest request = model_dialog_request(d);
  request.on_cancel = on_cancel;
  return dialog_open(request);
}

// Describing a dialog sets the state its check reads (which atom, create or
// rename), so nothing is described while another dialog is open.
int open_header_dialog() {
  ModelDialog d;
  return !dialog_is_open() && model_dialog_header(&d) && open_model_dialog(d);
}

int open_comments_dialog() {
  ModelDialog d;
  return !dialog_is_open() && model_dialog_comments(&d) && open_model_dialog(d);
}

int open_atom_dialog(int atom) {
  ModelDialog d;
  return !dialog_is_open() && model_dialog_atom(atom, &d) && open_model_dialog(d);
}

int open_potential_dialog(int create) {
  ModelDialog d;
  // Index 0 is the placeholder "None", not a potential to edit.
  if (!create && g_editor.current_potential <= 0) return 0;
  return !dialog_is_open() && model_dialog_potential(create, &d) && open_model_dialog(d);
}

int open_group_dialog(int create) {
  ModelDialog d;
  return !dialog_is_open() && model_dialog_group(create, &d) && open_model_dialog(d);
}

int open_value_dialog(int mode) {
  ModelDialog d;
  if (dialog_is_open()) return 0;
  int opened = operation_value_dialog(mode, &d) && open_model_dialog(d);
  status_redisplay(STATUS_PICK); // the refusal is said there
  return opened;
}

void fix_structure() {
  EditOutcome out;
  operation_fix_structure(&out);
  apply_edit_outcome(out);
  status_redisplay(STATUS_PICK);
}

int model_dialog_ok(int count, char (*values)[kFieldChars], int *errors) {
  ModelDialogActions &a = g_model_dialog_actions;
  if (!a.check) return 0;
  if (const char *what = edited_record_gone()) {
    // A long title cuts the end: the line takes no more than it holds.
    std::string text = std::string(a.title) + " : the " + what + " was deleted meanwhile; nothing changed";
    if (text.size() >= (size_t)kStatusTextMax) text.resize(kStatusTextMax - 1);
    status_set(STATUS_PICK, text.c_str(), FONT_HELVETICA_12, 7);
    status_redisplay(STATUS_PICK);
    trace_write("dialog\tgone\t%s\n", a.title);
    trace_flush();
    return 0;
  }
  std::memset(g_editor.model_dialogs.reasons, 0, sizeof g_editor.model_dialogs.reasons);
  CheckOutcome result = a.check(count, values, errors);
  for (int i = 0; i < count && i < kDialogFieldMax; i++) {
    dialog_set_reason(i, g_editor.model_dialogs.reasons[i]);
    if (result.refused > 0 && errors[i] && g_editor.model_dialogs.reasons[i][0])
      trace_write("reason\t%d\t%s\n", i, g_editor.model_dialogs.reasons[i]);
  }
  trace_write("dialog\t%s\t%s\n", result.refused > 0 ? "refused" : "accepted", a.title);
  trace_flush();
  if (result.refused > 0) return result.refused;
  apply_edit_outcome(result.edit);
  // "Set Value..." reports the new value on the selection line.
  status_redisplay(STATUS_PICK);
  return 0;
}
