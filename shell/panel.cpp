// Panel table and redisplay requests (see panel.h).
#include "shell/panel.h"

#include <algorithm>
#include <vector>

#include "process/feff.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/platform.h"
#include "text/status.h"

PanelTable g_panels;

PanelRect panel_rect(int panel, const ViewRecord &r) {
  switch (panel) {
  case PANEL_STRUCTURE_TOP:
  case PANEL_PLOT_TOP: return {0, 0, r.lo + r.aw + r.cw, r.tb};
  case PANEL_STRUCTURE_BOTTOM:
  case PANEL_PLOT_BOTTOM: return {0, r.tb + r.ah, r.lo + r.aw + r.cw, r.bb};
  case PANEL_INFO_COLUMN:
  case PANEL_PLOT_COLUMN: return {r.lo + r.aw, r.tb, r.cw - r.sw, r.ah};
  case PANEL_INPUT_COLUMN:
  case PANEL_UNUSED: return {r.lo + r.aw + r.cw - r.sw, r.tb, r.sw, r.ah};
  default: return {0, 0, 0, 0};
  }
}

int panel_window(int panel) {
  if (panel < 0 || panel >= kPanelSlots) return 0;
  return g_panels.window[panel];
}

int panel_of_window(int window) {
  if (window <= 0) return -1;
  for (int k = 0; k < kPanelSlots; k++)
    if (g_panels.window[k] == window) return k;
  return -1;
}

bool panel_status_drawn(int n, int panel_width) {
  if (n != STATUS_VIEW && n != STATUS_RUN) return true;
  const StatusLine &view = g_status.lines[STATUS_VIEW], &run = g_status.lines[STATUS_RUN];
  if (!view.in_use || !run.in_use || run.length == 0 || view.panel != run.panel) return true;
  int run_x = status_start_x(STATUS_RUN, panel_width), view_x = status_start_x(STATUS_VIEW, panel_width);
  bool overlap = run_x < view_x + view.width + 8 && view_x < run_x + run.width + 8;
  if (!overlap) return true;
  bool run_wins = g_feff.running || run.stamp > view.stamp;
  return (n == STATUS_RUN) == run_wins;
}

void panel_post(int panel) {
  if (!g_panels.any_created) return;
  int w = panel_window(panel);
  if (w > 0 && g_platform.post_redisplay) {
    g_panels.posted[panel] = 1;
    g_platform.post_redisplay(w);
  }
}

namespace {

// Status lines are measured in Helvetica 12 where the fixed font is asked for.
int measure_font(int font) { return font == 3 ? 1 : font; }

// Pixels of the first n characters of a status line.
int prefix_width(const StatusLine &s, int n) {
  int w = 0;
  for (int k = 0; k < n && k < s.length; k++) w += text_char_width(measure_font(s.font[k]), (unsigned char)s.text[k]);
  return w;
}

// Where a name line may end: after each of its words (runs of characters
// other than blanks), the last place being its whole length.
std::vector<int> word_ends(const StatusLine &s) {
  std::vector<int> ends;
  if (!s.in_use) return ends;
  for (int k = 0; k < s.length; k++)
    if (s.text[k] != ' ' && (k + 1 == s.length || s.text[k + 1] == ' ')) ends.push_back(k + 1);
  return ends;
}

struct NameFit {
  std::vector<int> ends;
  int pick = -1; // index into ends; -1 = left out
  int width(const StatusLine &s) const {
    if (pick < 0) return 0;
    bool whole = pick + 1 == (int)ends.size();
    int font = ends[pick] > 0 ? measure_font(s.font[ends[pick] - 1]) : 1;
    return prefix_width(s, ends[pick]) + (whole ? 0 : text_width(font, kTopBarEllipsis));
  }
};

// Shortens the names, the wider one first, keeping at least min_words
// words of each, until both fit in avail pixels. false when they cannot.
bool fit_names(NameFit *fit, const StatusLine *const *lines, int avail, int min_words) {
  for (int k = 0; k < 2; k++) fit[k].pick = fit[k].ends.empty() ? -1 : (int)fit[k].ends.size() - 1;
  for (;;) {
    int w0 = fit[0].width(*lines[0]), w1 = fit[1].width(*lines[1]);
    if (w0 + w1 <= avail) return true;
    int floor0 = std::min(min_words, (int)fit[0].ends.size()) - 1;
    int floor1 = std::min(min_words, (int)fit[1].ends.size()) - 1;
    bool can0 = fit[0].pick > floor0, can1 = fit[1].pick > floor1;
    if (!can0 && !can1) return false;
    if (can0 && (!can1 || w0 >= w1)) fit[0].pick--;
    else fit[1].pick--;
  }
}

} // namespace

TopBarLayout top_bar_layout(int panel_width, const StatusLine &mode, const StatusLine &undo, const StatusLine &redo,
                            const StatusLine &view) {
  TopBarLayout out;
  out.names_x = (mode.in_use ? mode.x + mode.width : mode.x);
  int view_start = panel_width - view.x - view.width;
  out.view_x = view_start;
  const StatusLine *lines[2] = {&undo, &redo};
  NameFit fit[2];
  for (int k = 0; k < 2; k++) fit[k].ends = word_ends(*lines[k]);
  // "| Undo Create...": the separator, the verb and one word of the step.
  constexpr int kWordsWithView = 3, kWordsWithoutView = 2;
  bool done = false;
  if (view.in_use) {
    out.view_shown = 1;
    done = fit_names(fit, lines, view_start - kTopBarGap - out.names_x, kWordsWithView);
  }
  if (!done) {
    out.view_shown = 0;
    int avail = panel_width - out.names_x;
    done = fit_names(fit, lines, avail, kWordsWithoutView);
    // Too narrow for both: the redo name goes, then the undo name.
    for (int drop = 1; !done && drop >= 0; drop--) {
      fit[drop].ends.clear();
      done = fit_names(fit, lines, avail, kWordsWithoutView);
    }
    if (!done) fit[0].pick = fit[1].pick = -1;
  }
  for (int k = 0; k < 2; k++) {
    out.shown[k] = fit[k].pick >= 0 ? fit[k].ends[fit[k].pick] : 0;
    out.cut[k] = fit[k].pick >= 0 && fit[k].pick + 1 < (int)fit[k].ends.size() ? 1 : 0;
    out.width[k] = fit[k].width(*lines[k]);
  }
  return out;
}
