// Starting widths of the text columns (see column_width.h).
#include "shell/column_width.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/model.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"

namespace {

// Width of a text as a page view draws it: every blank as wide as the
// digit 0, trailing blanks dropped, at most kPageDrawMax characters.
int drawn_width(int font, const char *text, int length) {
  int blank = text_char_width(font, '0');
  int width = 0, inked = 0;
  for (int i = 0; i < length && i < kPageDrawMax; i++) {
    unsigned char c = (unsigned char)text[i];
    width += c == ' ' ? blank : text_char_width(font, c);
    if (c != ' ') inked = width;
  }
  return inked;
}

bool view_ok(int v) { return v >= 0 && v < kPageViewCount && g_page_views.views[v].in_use; }

} // namespace

ColumnWidths column_start_widths(int window_w, int info_want, int input_want) {
  int most = std::max(window_w / 3, kColumnLeast);
  auto fit = [&](int want) { return std::clamp(want + kColumnMargin, kColumnLeast, most); };
  return {fit(info_want), fit(input_want)};
}

int page_view_line_width(int v, int line) {
  if (!view_ok(v) || line < 0 || line >= g_pages.pages[v].count) return 0;
  const PageView &view = g_page_views.views[v];
  const TextPage &page = g_pages.pages[v];
  const PageLine &l = page.lines[line];
  return view.x + drawn_width(view.font, page.text + l.offset, l.length);
}

int page_view_widest(int v) {
  if (!view_ok(v)) return 0;
  int widest = g_page_views.views[v].x;
  for (int line = 0; line < g_pages.pages[v].count; line++) widest = std::max(widest, page_view_line_width(v, line));
  return widest;
}

int info_line_want(int v) {
  if (!view_ok(v)) return 0;
  const PageView &view = g_page_views.views[v];
  // The longest name: the widest potential label with the largest
  // potential index and atom number (digits are all of one width).
  const char *label = "";
  int label_width = 0;
  for (int p = 0; p < g_model.potentials.count; p++) {
    const char *l = g_model.potentials.items[p].label;
    int w = text_width(view.font, l);
    if (w > label_width) {
      label_width = w;
      label = l;
    }
  }
  int seq = 0;
  for (int i = 0; i < g_model.atoms.count; i++) seq = std::max(seq, g_model.atoms.items[i].seq);
  char name[64];
  std::snprintf(name, sizeof name, "%.20s(%d:%d)", label, std::max(g_model.potentials.count - 1, 0), seq);
  char line[160];
  int n = std::snprintf(line, sizeof line, "  %s-%s : 000.000", name, name);
  return view.x + drawn_width(view.font, line, std::min(n, (int)sizeof line - 1));
}
