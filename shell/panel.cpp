// Panel table and redisplay requests (see panel.h).
#include "shell/panel.h"

#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

PanelTable g_panels;

PanelRect panel_rect(int panel, const ViewRecord &r) {
  switch (panel) {
  case 0:
  case 2: return {0, 0, r.lo + r.aw + r.cw, r.tb};
  case 1:
  case 3: return {0, r.tb + r.ah, r.lo + r.aw + r.cw, r.bb};
  case 4:
  case 6: return {r.lo + r.aw, r.tb, r.cw - r.sw, r.ah};
  case 5:
  case 7: return {r.lo + r.aw + r.cw - r.sw, r.tb, r.sw, r.ah};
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

void panel_post(int panel) {
  if (!g_panels.any_created) return;
  int w = panel_window(panel);
  if (w > 0 && g_panels.post_redisplay) g_panels.post_redisplay(w);
}

WindowGeometry structure_window_geometry(int screen_w, int screen_h) {
  WindowGeometry g = {50, 50, 900, 500};
  if (screen_w > 600 && screen_h > 400) {
    if (g.x + g.width > screen_w) {
      g.x = 50;
      g.width = screen_w - 50 - 25;
    }
    if (g.y + g.height > screen_h) {
      g.y = 50;
      g.height = screen_h - 50 - 50;
    }
  }
  return g;
}
