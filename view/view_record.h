// The layout of one window or panel: margins, the drawing area they leave,
// the column split, background and quadric resolution. Every window and
// panel keeps one. Pure arithmetic; the GL layer applies it.
#pragma once

struct ViewRecord {
  int lo;            // left offset of the drawing area
  int cw;            // width of the column of panels right of the drawing area
  int tb, bb;        // top and bottom bar heights
  int aw, ah;        // drawing area, derived; at least 1 each way
  int sw;            // width of the column's right panel, 0 when it has one panel
  double aw_d, ah_d;
  double aspect;
  int viewport[4];
  int slices;        // quadric resolution
  int background;
  int lists_built;
  int cursor;
};

void init_view_record(ViewRecord *r, int lo, int cw, int tb, int bb, int window_w, int window_h);
void layout_view_record(ViewRecord *r, int window_w, int window_h);
