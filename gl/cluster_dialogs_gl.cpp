// The cluster dialogs in the toolkit's dialog subwindow.
#include "gl/cluster_dialogs_gl.h"

#include "shell/cluster_dialogs.h"
#include "gl/window_gl.h"
#include "view/view.h"

namespace {

// Turns a dialog description into flat field values of 80 characters each, plus label and default
// pointers, then opens a form on the structure window; the caller treats a nonzero result as
// opened.
int open_described(const ModelDialog &d) {
  char flat[kDialogFieldMax * 80 + 1];
  const char *labels[kDialogFieldMax], *defaults[kDialogFieldMax];
  model_dialog_flat_values(d, flat, 80);
  model_dialog_pointers(d, labels, defaults);
  return dialog_open(DIALOG_FORM, d.check, d.title, d.field_chars, d.field_count, flat, labels, defaults, nullptr,
                     g_view.window, &g_view.record, d.x, d.y);
}

} // namespace

void open_crystal_site_dialog() {
  ModelDialog d;
  // Nothing happens while a dialog is open or when the site dialog cannot be described.
  if (dialog_is_open() || !crystal_site_dialog(&d)) return;
  crystal_site_list();
  crystal_site_stage_list();
  // If the form does not open, the cancel handler runs at once, just as if the user had cancelled.
  if (open_described(d)) dialog_set_cancel(crystal_site_cancelled);
  else crystal_site_cancelled();
}

void open_cluster_dialog() {
  ModelDialog d;
  if (dialog_is_open() || !cluster_dialog(&d)) return;
  open_described(d);
}
