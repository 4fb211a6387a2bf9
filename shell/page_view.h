// Views of the text pages: which panel shows a page, its scroll position
// and the snapshot it draws, the rows and characters a panel draws, and the
// line the mouse holds. Pages 0..4 may have a view (view v shows page v).
// The window layer draws from these records and feeds mouse and key input
// through the functions below. View numbers out of range are ignored.
#pragma once

#include "text/page.h"

constexpr int kPageViewCount = 5;
// At most this many characters of a line are drawn.
constexpr int kPageDrawMax = 100;

// callback(line, page, state): state 1 when the mouse starts holding a
// line, 0 when it leaves it or is released.
typedef void (*PageSelectCallback)(int line, int page, int state);

struct PageView {
  int in_use;       // set by page_view_setup
  int panel;        // panel slot the view is drawn in
  int x, y;         // first baseline, pixels
  int font;         // font code
  int line_height;  // pixels
  int panel_height; // pixels, kept by the window layer
  int held_row;     // row under the mouse, -1 = none
  int held_line;    // page line of held_row, -1 = none
  int repeat;       // damps repeated picks of the same line
  PageSelectCallback callback;
  // Snapshot at the last refresh: the view draws lines first .. count - 1.
  int count;
  int first;
};

struct PageViews {
  PageView views[kPageViewCount];
};

extern PageViews g_page_views;

// Scroll codes of page_scroll (the special-key codes of the keyboard).
enum ScrollCode {
  SCROLL_LINE_UP = -1, SCROLL_LINE_DOWN = -2, SCROLL_HOME = -9, SCROLL_END = -10,
  SCROLL_PAGE_UP = -11, SCROLL_PAGE_DOWN = -12,
};

void page_view_setup(int v, int panel, int x, int y, int font, int line_height,
                     PageSelectCallback callback);
void page_view_set_height(int v, int panel_height);
int page_view_of_panel(int panel); // -1 when the panel shows no page
int page_visible_rows(int v);
// Rows the view draws now: min(visible rows, count - first), at least 0.
int page_view_rows(int v);
// What row `row` of view v draws: the line, whether it is highlighted (grey
// bar, black text), the baseline, and each visible character with its x
// offset from the view's x and its palette index. Leading blanks advance by
// the width of the digit zero; each later blank does too and switches to
// colour2. Returns 0 when the view draws no such row.
struct PageRowLayout {
  int line;
  int highlighted;
  double baseline;
  int count;
  char chars[kPageDrawMax];
  int x[kPageDrawMax];
  unsigned char colour[kPageDrawMax];
};
int page_row_layout(int v, int row, PageRowLayout *out);
// ScrollCode; returns 1 when the view moved.
int page_scroll(int p, int code);
// Row picking for mouse y in the view's panel. Returns 1 when the panel
// is to be redisplayed.
int page_view_pick(int v, double y);
// Mouse released or left: the held line gets callback state 0. Returns 1
// when a line was held.
int page_view_release(int v);
