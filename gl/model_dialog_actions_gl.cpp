// The model dialogs shown as form dialogs over the structure window.
#include "shell/model_dialog_actions.h"
#include "gl/window_gl.h"
#include "view/view.h"

int model_dialog_open_form(DialogCheck on_ok, const ModelDialog &d, const char *values) {
  const char *labels[kDialogFieldMax], *defaults[kDialogFieldMax];
  model_dialog_pointers(d, labels, defaults);
  return dialog_open(DIALOG_FORM, on_ok, d.title, d.field_chars, d.field_count, values, labels, defaults,
                     nullptr, g_view.window, &g_view.record, d.x, d.y);
}
