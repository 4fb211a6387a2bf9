// Dragging the border between a window's drawing area and its text columns
// (panels 4..7).
#pragma once

#include "view/view_record.h"

// How a press on a column panel's bevel drags: the left column's left edge,
// both columns together, the border between the two columns, or the plot
// window's column.
enum ColumnDragMode {
  COLUMN_DRAG_NONE = -1,
  COLUMN_DRAG_LEFT_EDGE = 0,
  COLUMN_DRAG_BOTH = 1,
  COLUMN_DRAG_SPLIT = 2,
  COLUMN_DRAG_PLOT = 3,
};

// The drag mode for a press on the bevel of a panel; button: 0 left,
// 2 right (the toolkit's numbering). COLUMN_DRAG_NONE when the press does
// not start a drag.
int column_drag_mode(int panel, int button);
// Applies the offset d (pixels from the grab point) to the window layout;
// returns 1 when applied, 0 when refused (nothing changed).
int column_drag_apply(ViewRecord *r, int mode, int d);
