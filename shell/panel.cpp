// Panel table and redisplay requests (see panel.h).
#include "shell/panel.h"

#include "process/feff.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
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
  if (w > 0 && g_panels.post_redisplay) {
    g_panels.posted[panel] = 1;
    g_panels.post_redisplay(w);
  }
}
