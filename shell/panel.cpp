// Panel table and redisplay requests (see panel.h).
#include "shell/panel.h"

#include "shell/page.h"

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

int panel_page(int panel) {
  switch (panel) {
  case 4: return 0;
  case 5: return 1;
  case 6: return 2;
  default: return -1;
  }
}

int page_panel(int page) {
  switch (page) {
  case 0: return 4;
  case 1: return 5;
  case 2: return 6;
  default: return -1;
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

static void post_panel(int panel) {
  int w = panel_window(panel);
  if (w > 0 && g_panels.post_redisplay) g_panels.post_redisplay(w);
}

void status_redisplay(int n) {
  if (!g_panels.any_created) return;
  if (n == -1) {
    for (int k = 0; k < kPanelSlots; k++) post_panel(k);
    return;
  }
  if (n < 0 || n >= kStatusCount) return;
  post_panel(g_pages.status[n].panel);
}

void page_redisplay(int p) {
  if (!g_panels.any_created) return;
  post_panel(page_panel(p));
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
