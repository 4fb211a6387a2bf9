// Panel rectangles, the structure window's fit to the screen and the
// redisplay requests of status lines and pages.
#include <gtest/gtest.h>

#include <vector>

#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "shell/window.h"
#include "view/view_record.h"

namespace {

TEST(PanelTest, WindowFitsTheScreen) {
  struct Case { int sw, sh, x, y, w, h; } cases[] = {
      {1024, 768, 50, 50, 900, 500},
      {800, 600, 50, 50, 725, 500},
      {1024, 500, 50, 50, 900, 400},
      {600, 480, 50, 50, 900, 500},  // too small to fit: the defaults stay
      {1920, 400, 50, 50, 900, 500},
  };
  for (const Case &c : cases) {
    WindowGeometry g = structure_window_geometry(c.sw, c.sh);
    EXPECT_EQ(c.x, g.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(c.y, g.y) << c.sw << "x" << c.sh;
    EXPECT_EQ(c.w, g.width) << c.sw << "x" << c.sh;
    EXPECT_EQ(c.h, g.height) << c.sw << "x" << c.sh;
  }
}

TEST(PanelTest, RectanglesFrameTheDrawingArea) {
  ViewRecord r{};
  r.lo = 0;
  r.cw = 300;
  r.sw = 150;
  r.tb = 30;
  r.bb = 30;
  r.aw = 600;
  r.ah = 440;
  struct Case { int panel, x, y, w, h; } cases[] = {
      {0, 0, 0, 900, 30},   {1, 0, 470, 900, 30}, {4, 600, 30, 150, 440},
      {5, 750, 30, 150, 440}, {2, 0, 0, 900, 30}, {7, 750, 30, 150, 440},
  };
  for (const Case &c : cases) {
    PanelRect p = panel_rect(c.panel, r);
    EXPECT_EQ(c.x, p.x) << c.panel;
    EXPECT_EQ(c.y, p.y) << c.panel;
    EXPECT_EQ(c.w, p.width) << c.panel;
    EXPECT_EQ(c.h, p.height) << c.panel;
  }
}

std::vector<int> g_posted;
void record_post(int window) { g_posted.push_back(window); }

TEST(PanelTest, RedisplayRequestsReachThePanelOfTheLineOrPage) {
  g_panels = PanelTable{};
  g_posted.clear();
  status_place(2, 1, 5, 17, 0);
  status_redisplay(2);
  page_redisplay(1);
  EXPECT_TRUE(g_posted.empty()); // no panel exists yet

  g_panels.any_created = 1;
  g_panels.post_redisplay = record_post;
  g_status.post_panel = panel_post;
  for (int k = 0; k < kPanelSlots; k++) g_panels.window[k] = 10 + k;
  g_panels.window[6] = 0; // the plot window's panels do not exist
  status_redisplay(2);
  page_redisplay(1);
  page_redisplay(2);
  status_redisplay(40);
  EXPECT_EQ((std::vector<int>{11, 15}), g_posted);
  g_posted.clear();
  status_redisplay(-1);
  EXPECT_EQ(7u, g_posted.size());
  EXPECT_EQ(5, panel_of_window(15));
  EXPECT_EQ(-1, panel_of_window(99));
  g_panels = PanelTable{};
}

} // namespace
