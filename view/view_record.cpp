#include "view/view_record.h"

void init_view_record(ViewRecord *r, int lo, int cw, int tb, int bb, int window_w, int window_h) {
  r->lo = lo;
  r->cw = cw;
  r->tb = tb;
  r->bb = bb;
  r->sw = 0;
  layout_view_record(r, window_w, window_h);
  r->background = 0;
  r->lists_built = 0;
  r->cursor = -1;
}

void layout_view_record(ViewRecord *r, int window_w, int window_h) {
  if (window_w - r->lo - r->cw < 6) r->cw = window_w - r->lo - 6 > 6 ? window_w - r->lo - 6 : 6;
  if (r->sw > 0 && r->cw < r->sw + 6) r->sw = r->cw - 6;
  r->aw = window_w - r->lo - r->cw;
  r->ah = window_h - r->tb - r->bb;
  // However small the window, the drawing area keeps one pixel each way so
  // that the aspect and every division by the area's size stay finite.
  if (r->aw < 1) r->aw = 1;
  if (r->ah < 1) r->ah = 1;
  r->aw_d = r->aw;
  r->ah_d = r->ah;
  r->aspect = r->aw_d / r->ah_d;
}
