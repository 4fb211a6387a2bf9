// Panel rectangles, the structure window's fit to the screen and the
// redisplay requests of status lines and pages.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "files/document.h"
#include "text/platform.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/column_drag.h"
#include "shell/column_width.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "shell/window.h"
#include "view/view_record.h"

namespace {

TEST(PanelTest, WindowFitsTheScreen) {
  // Three quarters of the screen, centred across, 50 pixels down or less;
  // never below 600 x 400 where the screen has room; always on the screen.
  struct Case { int sw, sh, x, y, w, h; } cases[] = {
      {1280, 1024, 160, 50, 960, 768},
      {1920, 1080, 240, 50, 1440, 810},
      {1024, 768, 128, 50, 768, 576},
      {800, 600, 100, 50, 600, 450},
      {640, 480, 20, 40, 600, 400},   // three quarters would be 480 x 360
      {500, 300, 0, 0, 500, 300},     // smaller than 600 x 400: the whole screen
      {3840, 1000, 480, 50, 2880, 750},
      {0, 0, 50, 50, 900, 500},       // screen size unknown
  };
  for (const Case &c : cases) {
    WindowGeometry g = structure_window_geometry(c.sw, c.sh);
    EXPECT_EQ(c.x, g.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(c.y, g.y) << c.sw << "x" << c.sh;
    EXPECT_EQ(c.w, g.width) << c.sw << "x" << c.sh;
    EXPECT_EQ(c.h, g.height) << c.sw << "x" << c.sh;
    if (c.sw > 0) {
      EXPECT_GE(g.x, 0);
      EXPECT_GE(g.y, 0);
      EXPECT_LE(g.x + g.width, c.sw);
      EXPECT_LE(g.y + g.height, c.sh);
    }
  }
}

TEST(PanelTest, TwoWindowsNeverCoverEachOther) {
  // One above the other where the structure window keeps 480 pixels, beside
  // each other on a wide enough screen, else the plot window over the
  // structure window's lower part (and said so).
  enum Arrangement { kStacked, kSideBySide, kCovering };
  struct Case { int sw, sh; Arrangement arrangement; } cases[] = {
      {1280, 1024, kStacked}, {1920, 1080, kStacked},   {2560, 1440, kStacked},
      {1440, 900, kStacked},   {1366, 768, kSideBySide}, {1024, 768, kSideBySide},
      {800, 600, kCovering},  {0, 0, kCovering},
  };
  for (const Case &c : cases) {
    WindowLayout l = window_layout(c.sw, c.sh, 900, 300);
    const WindowGeometry &s = l.structure, &p = l.plot;
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    EXPECT_EQ(c.arrangement == kCovering, l.plot_covers);
    if (c.arrangement == kCovering) continue;
    for (const WindowGeometry *g : {&s, &p}) {
      EXPECT_GE(g->x, 0);
      EXPECT_GE(g->y, 30); // room for a title bar
      EXPECT_LE(g->x + g->width, c.sw);
      EXPECT_LE(g->y + g->height, c.sh);
    }
    bool apart_across = s.x + s.width <= p.x || p.x + p.width <= s.x;
    bool apart_down = s.y + s.height + 30 <= p.y || p.y + p.height + 30 <= s.y;
    EXPECT_TRUE(apart_across || apart_down);
    EXPECT_EQ(c.arrangement == kStacked, apart_down);
    EXPECT_GE(s.height, 480);
    EXPECT_GE(p.height, 300);
    EXPECT_GE(p.width, 400);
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

TEST(PanelTest, ColumnsStartAsWideAsTheirLines) {
  // The rule: wanted width plus the margin, within 150 and a third of the
  // window; a third below 150 still leaves 150.
  struct Case { int window_w, info_want, input_want, info, input; } cases[] = {
      {960, 100, 200, 150, 208},
      {960, 400, 312, 320, 320},
      {960, 0, 0, 150, 150},
      {300, 90, 400, 150, 150},
      {1440, 262, 331, 270, 339},
  };
  for (const Case &c : cases) {
    ColumnWidths w = column_start_widths(c.window_w, c.info_want, c.input_want);
    EXPECT_EQ(c.info, w.info) << c.window_w << " " << c.info_want;
    EXPECT_EQ(c.input, w.input) << c.window_w << " " << c.input_want;
  }

  // A page's widest line as its view draws it: the inset of 8, blanks as
  // wide as a zero, trailing blanks dropped.
  page_init(PAGE_INPUT);
  page_view_setup(PAGE_INPUT, PANEL_INPUT_COLUMN, 8, 17, FONT_HELVETICA_12, 16, nullptr);
  EXPECT_EQ(8, page_view_widest(PAGE_INPUT));
  page_add_line(PAGE_INPUT, "ATOMS");
  page_add_line(PAGE_INPUT, "  Zn 1      ");
  int zero = text_char_width(FONT_HELVETICA_12, '0');
  EXPECT_EQ(8 + std::max(text_width(FONT_HELVETICA_12, "ATOMS"),
                         3 * zero + text_width(FONT_HELVETICA_12, "Zn") + text_width(FONT_HELVETICA_12, "1")),
            page_view_widest(PAGE_INPUT));
  EXPECT_EQ(0, page_view_widest(4)); // no view
  page_init(PAGE_INPUT);
}

TEST(PanelTest, ExampleColumnsShowTheirLinesWhole) {
  // The bundled example in a window of three quarters of a 1280 x 1024
  // screen: every line of the FEFF input text fits its column, and so does
  // an angle line between the two longest atom names.
  model_reset();
  elements_load();
  ASSERT_TRUE(inp_read(VELMORA_SOURCE_DIR "/examples/zn_imidazole.inp", g_document).ok);
  page_init(PAGE_INFO);
  page_init(PAGE_INPUT);
  page_view_setup(PAGE_INFO, PANEL_INFO_COLUMN, 8, 17, FONT_HELVETICA_12, 16, nullptr);
  page_view_setup(PAGE_INPUT, PANEL_INPUT_COLUMN, 8, 17, FONT_HELVETICA_12, 16, nullptr);
  inp_compose();
  ASSERT_GT(page_line_count(PAGE_INPUT), 40);
  int input_want = page_view_widest(PAGE_INPUT), info_want = info_line_want(PAGE_INFO);
  ColumnWidths w = column_start_widths(960, info_want, input_want);
  // The atom, bond and card lines fit (a long comment line may not: the
  // column stops at a third of the window).
  int fitting = 0;
  for (int line = 0; line < page_line_count(PAGE_INPUT); line++) {
    LineData tags = page_line_data(PAGE_INPUT, line);
    if (tags.data1 == 0) continue;
    EXPECT_LE(page_view_line_width(PAGE_INPUT, line), w.input) << page_line_text(PAGE_INPUT, line);
    fitting++;
  }
  EXPECT_GT(fitting, 40);
  EXPECT_EQ(w.input, 320); // the comment line is wider than a third of the window
  EXPECT_GE(w.info, info_want);
  EXPECT_LE(w.info + w.input, 2 * 960 / 3);
  // The angle line the information page writes for two of its atoms fits.
  int n = 0;
  for (int i = 0; i < g_model.atoms.count; i++) n = std::max(n, g_model.atoms.items[i].seq);
  char line[128];
  std::snprintf(line, sizeof line, "  %s(%d:%d)-%s(%d:%d) : 109.471", g_model.potentials.items[1].label, 1, n,
                g_model.potentials.items[1].label, 1, n);
  EXPECT_LE(8 + text_width(FONT_HELVETICA_12, line), info_want);
  page_init(PAGE_INFO);
  page_init(PAGE_INPUT);
  model_reset();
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
  g_platform.post_redisplay = record_post;
  g_platform.post_panel = panel_post;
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

// The structure window's top bar: the FEFF run line and the view line share
// it; where they would overlap, the run line shows while FEFF runs, else
// the newer of the two, so that turning the view brings its line back.
TEST(PanelTest, RunLineAndViewLineShareTheTopBar) {
  g_status = StatusStore{};
  status_place(STATUS_VIEW, PANEL_STRUCTURE_TOP, 5, 17, ALIGN_RIGHT);
  status_place(STATUS_RUN, PANEL_STRUCTURE_TOP, 0, 17, ALIGN_CENTRE);
  const char *view = "Euler Angles = 0.00  0.00  0.00  |  Translate = 0.000A  0.000A  0.000A ";
  status_set(STATUS_VIEW, view, 1, 5);
  // Nothing run yet: the view line alone.
  EXPECT_TRUE(panel_status_drawn(STATUS_VIEW, 960));
  status_set(STATUS_RUN, "FEFF done (6 paths, 3.5 s) - Plot EXAFS to see it", 1, 1);
  EXPECT_TRUE(panel_status_drawn(STATUS_RUN, 960));
  EXPECT_FALSE(panel_status_drawn(STATUS_VIEW, 960));
  // A bar wide enough for both shows both.
  EXPECT_TRUE(panel_status_drawn(STATUS_RUN, 2400));
  EXPECT_TRUE(panel_status_drawn(STATUS_VIEW, 2400));
  // The view changes after the run ended: its line comes back.
  status_set(STATUS_VIEW, view, 1, 5);
  EXPECT_FALSE(panel_status_drawn(STATUS_RUN, 960));
  EXPECT_TRUE(panel_status_drawn(STATUS_VIEW, 960));
  // Other lines are never hidden.
  EXPECT_TRUE(panel_status_drawn(STATUS_MODE, 960));
}

} // namespace

// The structure window's top bar: line 1, the undo and redo names after it,
// the view's line 3 at the right. Whatever the width and the names, nothing
// overlaps, and each name shows whole or cut at a word boundary with "...".
TEST(PanelTest, TopBarShortensTheNamesAtAWordAndNeverOverlaps) {
  struct Case {
    int width;
    const char *undo, *redo;
    const char *undo_shown, *redo_shown; // as drawn
    int view_shown;
  } cases[] = {
      {1400, "Undo Set Potential", "Redo Change Current Potential Element", "Undo Set Potential",
       "Redo Change Current Potential Element", 1},
      {1200, "Undo Set Potential", "Redo Change Current Potential Element", "Undo Set Potential",
       "Redo Change Current...", 1},
      {1000, "Undo Set Value", "", "Undo Set...", "", 1},
      {1000, "Undo Set Potential", "Redo Change Current Potential Element", "Undo Set Potential",
       "Redo Change Current Potential Element", 0},
      {800, "Undo Delete Restricted Atoms", "Redo Change Current Potential Element", "Undo Delete Restricted Atoms",
       "Redo Change Current...", 0},
      {660, "Undo Delete Restricted Atoms", "Redo Change Current Potential Element", "Undo Delete...",
       "Redo Change...", 0},
      {560, "Undo Delete Restricted Atoms", "Redo Change Current Potential Element", "Undo...", "Redo...", 0},
      {530, "Undo Delete Restricted Atoms", "Redo Change Current Potential Element", "Undo...", "", 0},
      {480, "Undo Delete Restricted Atoms", "Redo Change Current Potential Element", "", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + c.undo_shown + " / " + c.redo_shown);
    StatusLine mode{}, undo{}, redo{}, view{};
    StatusLine *lines[4] = {&mode, &undo, &redo, &view};
    // As the window places them: line 1 and the names left, line 3 right.
    g_status.lines[15] = StatusLine{};
    auto fill = [](StatusLine *l, const char *text, const char *name, int align) {
      status_clear(15);
      status_place(15, 0, 5, 17, align);
      status_set(15, text, 1, 2);
      if (name && name[0]) status_append(15, name, 1, 3);
      if (name && !name[0]) status_clear(15);
      *l = g_status.lines[15];
    };
    fill(lines[0], "Set Atom to Current Potential | Potential = 0 : Zn | Group = Very_long_group_nam", nullptr,
         ALIGN_LEFT);
    fill(lines[1], " | ", c.undo, ALIGN_LEFT);
    fill(lines[2], " | ", c.redo, ALIGN_LEFT);
    fill(lines[3], "Euler Angles = 10.00  -20.00  30.00  |  Translate = 0.000A  0.000A  -1.000A ", nullptr,
         ALIGN_RIGHT);
    TopBarLayout bar = top_bar_layout(c.width, mode, undo, redo, view);
    std::string shown[2];
    for (int k = 0; k < 2; k++)
      if (bar.shown[k] > 0)
        shown[k] = std::string(lines[1 + k]->text + 3, bar.shown[k] - 3) + (bar.cut[k] ? kTopBarEllipsis : "");
    EXPECT_EQ(shown[0], c.undo_shown);
    EXPECT_EQ(shown[1], c.redo_shown);
    EXPECT_EQ(bar.view_shown, c.view_shown);
    // The names start where line 1 ends and stay clear of line 3 (or of the
    // panel's edge when line 3 gave way).
    EXPECT_EQ(bar.names_x, 5 + mode.width);
    int end = bar.names_x + bar.width[0] + bar.width[1];
    EXPECT_LE(end, bar.view_shown ? bar.view_x - kTopBarGap : c.width);
    if (bar.view_shown) {
      EXPECT_EQ(bar.view_x, c.width - 5 - view.width);
    }
  }
}
