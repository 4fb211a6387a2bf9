// Dragging the border between a window's drawing area and its text columns.
#include "shell/column_drag.h"

#include <cassert>

#include "text/page_ids.h"

// Maps a press on a column panel's bevel to a drag mode, then column_drag_apply shifts the
// ViewRecord's cw, sw and aw fields by the offset d. Each mode checks its lower bounds before
// changing anything, so a refused drag leaves the layout as it was.
int column_drag_mode(int panel, int button) {
  const int left = 0, right = 2;
  if (button != left && button != right) return COLUMN_DRAG_NONE;
  if (panel == PANEL_INFO_COLUMN) return button == left ? COLUMN_DRAG_LEFT_EDGE : COLUMN_DRAG_BOTH;
  if (panel == PANEL_INPUT_COLUMN) return button == left ? COLUMN_DRAG_SPLIT : COLUMN_DRAG_BOTH;
  if (panel == PANEL_PLOT_COLUMN) return COLUMN_DRAG_PLOT;
  return COLUMN_DRAG_NONE;
}

int column_drag_apply(ViewRecord *r, int mode, int d) {
  assert(r);
  switch (mode) {
  case COLUMN_DRAG_LEFT_EDGE:
    // Once cw would come within 6 of sw, sw moves too; e.g. cw 100, sw 95, d 3 gives 97 ≤ 101, so
    // sw becomes 92.
    if (r->cw - d <= r->sw + 6) {
      if (r->sw - d < 7) return 0;
      r->sw -= d;
    }
    r->cw -= d;
    r->aw += d;
    return 1;
  case COLUMN_DRAG_BOTH:
    if (r->sw - d < 7 || r->aw + d < 13) return 0;
    r->cw -= d;
    r->sw -= d;
    r->aw += d;
    return 1;
  case COLUMN_DRAG_SPLIT:
    if (r->sw - d < 7) return 0;
    // When the split would leave cw within 6 of the new sw, all three fields move together instead
    // of sw alone.
    if (r->cw <= r->sw - d + 6) {
      if (r->aw + d < 7) return 0;
      r->sw -= d;
      r->cw -= d;
      r->aw += d;
      return 1;
    }
    r->sw -= d;
    return 1;
  case COLUMN_DRAG_PLOT:
    if (r->cw - d < 7) return 0;
    r->cw -= d;
    r->aw += d;
    return 1;
  default:
    return 0;
  }
}
