// Views of the text pages: scrolling, the rows a panel draws, row picking.
#include "shell/page_view.h"

#include <cassert>

#include "text/font_metrics.h"

// View v shows g_pages.pages[v]. The slot number is shared with the page, so pages numbered
// kPageViewCount and above never have a view.
PageViews g_page_views;

namespace {

bool view_ok(int v) { return v >= 0 && v < kPageViewCount; }

// An empty snapshot makes page_view_rows return 0, and the cleared hold leaves no row highlighted.
// in_use is not changed.
void view_empty(int v) {
  PageView &view = g_page_views.views[v];
  view.count = 0;
  view.first = 0;
  view.held_row = -1;
  view.held_line = -1;
}

// Follows the end of a page that is being appended to: a view that shows
// the last line keeps showing it; a view scrolled back stays where it is.
void follow_end(int p) {
  if (!view_ok(p) || !g_page_views.views[p].in_use) return;
  TextPage &pg = g_pages.pages[p];
  // k is the row of the last line. Example with 20 visible rows and first 10: count 30 gives k 19,
  // so only a refresh. An append to 31 gives k 20 == r, so first becomes 11 and the new line stays
  // on the bottom row. A larger k means the view is scrolled back.
  int k = pg.count - pg.first - 1;
  int r = page_visible_rows(p);
  if (k > r) return;
  if (k == r) pg.first++;
  page_refresh(p);
}

// The store's page p is complete: its view takes a new snapshot.
void view_refresh(int p) {
  if (!view_ok(p)) return;
  g_page_views.views[p].count = g_pages.pages[p].count;
  g_page_views.views[p].first = g_pages.pages[p].first;
}

// The store freed page p: its view shows nothing until the next refresh.
void view_reset(int p) {
  if (view_ok(p)) view_empty(p);
}

} // namespace


void page_view_setup(int v, int panel, int x, int y, int font, int line_height,
                     PageSelectCallback callback) {
  if (!view_ok(v)) return;
  // Every setup installs these hooks, so appends, frees and refreshes in the store reach the
  // views.
  g_pages.on_append = follow_end;
  g_pages.on_reset = view_reset;
  g_pages.on_refresh = view_refresh;
  g_pages.visible_rows = page_visible_rows;
  PageView &view = g_page_views.views[v];
  // panel_height is set through page_view_set_height independently of setup, so it survives the
  // reset below.
  int height = view.panel_height;
  view = PageView{};
  view.in_use = 1;
  view.panel = panel;
  view.x = x;
  view.y = y;
  view.font = font;
  view.line_height = line_height;
  view.panel_height = height;
  view.held_row = -1;
  view.held_line = -1;
  view.repeat = 1;
  view.callback = callback;
  view.count = g_pages.pages[v].count;
  view.first = g_pages.pages[v].first;
}

void page_view_set_height(int v, int panel_height) {
  if (!view_ok(v)) return;
  g_page_views.views[v].panel_height = panel_height;
}

int page_view_of_panel(int panel) {
  for (int v = 0; v < kPageViewCount; v++)
    if (g_page_views.views[v].in_use && g_page_views.views[v].panel == panel) return v;
  return -1;
}

int page_visible_rows(int v) {
  if (!view_ok(v)) return 0;
  const PageView &view = g_page_views.views[v];
  if (!view.in_use || view.line_height <= 0) return 0;
  // The +1 counts the row whose baseline is y itself. Example: height 300, y 12, line height 16
  // gives 288 / 16 + 1 = 19 rows.
  int rows = (view.panel_height - view.y) / view.line_height + 1;
  return rows > 0 ? rows : 0;
}

int page_view_rows(int v) {
  if (!view_ok(v)) return 0;
  const PageView &view = g_page_views.views[v];
  // A page that shrank since the snapshot is only drawn up to its current count.
  int count = view.count < g_pages.pages[v].count ? view.count : g_pages.pages[v].count;
  int rows = page_visible_rows(v);
  if (count - view.first < rows) rows = count - view.first;
  return rows > 0 ? rows : 0;
}

int page_row_layout(int v, int row, PageRowLayout *out) {
  assert(out);
  out->count = 0;
  if (!view_ok(v) || row < 0 || row >= page_view_rows(v)) return 0;
  const PageView &view = g_page_views.views[v];
  // Because row < page_view_rows, the index lies below both counts.
  const PageLine &l = g_pages.pages[v].lines[view.first + row];
  const char *text = g_pages.pages[v].text + l.offset;
  out->line = view.first + row;
  // Marked lines are always highlighted. The held row is highlighted only when selectable.
  out->highlighted = l.marked || (l.selectable && row == view.held_row) ? 1 : 0;
  out->baseline = view.y + row * view.line_height + 0.5;
  // Palette indices out of range fall back to 0.
  auto palette = [](int c) { return c >= 0 && c < kTextPaletteCount ? c : 0; };
  int colour = palette(l.colour);
  int blank = text_char_width(view.font, '0');
  bool leading = true;
  int x = 0;
  for (int i = 0; i < l.length && i < kPageDrawMax; i++) {
    unsigned char c = (unsigned char)text[i];
    // Blanks emit no character. With "  ab cd", 'a' sits at twice the zero width, and 'c' and 'd'
    // take colour2 when it is >= 0.
    if (c == ' ') {
      if (!leading && l.colour2 >= 0) colour = palette(l.colour2);
      x += blank;
      continue;
    }
    leading = false;
    out->chars[out->count] = (char)c;
    out->x[out->count] = x;
    out->colour[out->count] = (unsigned char)colour;
    out->count++;
    x += text_char_width(view.font, c);
  }
  return 1;
}

int page_scroll(int p, int code) {
  if (!view_ok(p) || !g_page_views.views[p].in_use) return 0;
  TextPage &pg = g_pages.pages[p];
  // Scrolling moves the page's first line, not the snapshot. page_refresh copies the new value
  // into the view.
  int r = page_visible_rows(p), f = pg.first, n = pg.count;
  switch (code) {
  case SCROLL_LINE_UP: if (f > 0) f--; break;
  case SCROLL_LINE_DOWN: if (f + r < n) f++; break;
  case SCROLL_HOME: if (f > 0) f = 0; break;
  // With n 50 and r 20, End gives f = 30, so the last line lands on the bottom row.
  case SCROLL_END: if (f + r < n) f = n - r; break;
  // Paging moves by r - 2, so two lines stay on screen. Example: f 30 and r 20 give 12.
  case SCROLL_PAGE_UP: if (f > 0) f = f - r + 2 > 0 ? f - r + 2 : 0; break;
  case SCROLL_PAGE_DOWN: if (f + r < n) f = f + r - 2; break;
  default: return 0;
  }
  if (f == pg.first) return 0;
  pg.first = f;
  page_refresh(p);
  return 1;
}

int page_view_pick(int v, double y) {
  if (!view_ok(v) || !g_page_views.views[v].in_use) return 0;
  PageView &view = g_page_views.views[v];
  if (view.line_height <= 0) return 0;
  int rows = page_visible_rows(v);
  int row = (int)((y + 4.5 - 12) / view.line_height);  // truncated toward zero
  // A drag beyond the rows scrolls the view. Five or more rows out scrolls by a page, fewer by a
  // line.
  if (row >= rows + 5) page_scroll(v, SCROLL_PAGE_DOWN);
  else if (row >= rows) page_scroll(v, SCROLL_LINE_DOWN);
  else if (row < -5) page_scroll(v, SCROLL_PAGE_UP);
  else if (row < 0) page_scroll(v, SCROLL_LINE_UP);
  // in_range is taken before clamping. An out-of-range pick holds the clamped row but sends no
  // state 1.
  bool in_range = row >= 0 && row < rows;
  if (row > rows - 1) row = rows - 1;
  if (row < 0) row = 0;
  int line = g_pages.pages[v].first + row;
  // A pick of the held line is ignored while repeat is set. An in-range pick clears repeat, so the
  // next pick of that line sends state 0, then state 1 again.
  if (line == view.held_line && view.repeat) {
    view.repeat = in_range ? 0 : 1;
    return 0;
  }
  view.repeat = 1;
  // The previous holder gets state 0 before the new line gets state 1.
  if (view.held_line >= 0 && view.callback) view.callback(view.held_line, v, 0);
  if (in_range && view.callback) view.callback(line, v, 1);
  view.held_row = row;
  view.held_line = line;
  return 1;
}

int page_view_release(int v) {
  if (!view_ok(v)) return 0;
  PageView &view = g_page_views.views[v];
  if (view.held_line < 0) return 0;
  int line = view.held_line;
  // The hold is cleared before the callback, so the callback already sees the view released.
  view.held_row = -1;
  view.held_line = -1;
  if (view.callback) view.callback(line, v, 0);
  return 1;
}
