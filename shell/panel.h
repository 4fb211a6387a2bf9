// Panels: the small subwindows that frame each top-level window (a bar
// above and below the drawing area, one or two column panels to its right).
//   0 structure top bar      status lines 1 (left), 3 (right)
//   1 structure bottom bar   status lines 2 (left), 0 (right)
//   2 plot top bar           status lines 5, 6
//   3 plot bottom bar        status lines 7, 8
//   4 structure column left  text page 0 (information)
//   5 structure column right text page 1 (FEFF input)
//   6 plot column            text page 2 (FEFF output)
//   7 unused
// The table and the redisplay requests live here; the subwindows and their
// drawing are in the window layer, which installs its redisplay hook.
// Panel numbers out of range are ignored.
#pragma once

#include "text/page_ids.h"
#include "text/status.h"
#include "view/view_record.h"

constexpr int kPanelSlots = 8;

struct PanelRect { int x, y, width, height; };

struct PanelTable {
  int window[kPanelSlots] = {};     // GLUT window id, 0 while it does not exist
  int parent[kPanelSlots] = {};     // top-level window it lies in
  ViewRecord record[kPanelSlots] = {}; // size and background of the panel itself
  int any_created = 0;
  int posted[kPanelSlots] = {};     // a redisplay asked for and not drawn yet
};

extern PanelTable g_panels;

// Rectangle of a panel in its parent window from the parent's layout record.
PanelRect panel_rect(int panel, const ViewRecord &parent);

int panel_window(int panel);
// 0..7 for the panel whose window id is `window`, else -1.
int panel_of_window(int window);

// Whether status line n is drawn in its panel of the given width. The
// structure window's top bar is shared: where the FEFF run line would
// overlap the view line, only one of them shows: the run line while FEFF
// runs, else whichever was set last (the end of a run shows until the view
// next changes).
bool panel_status_drawn(int n, int panel_width);

// Posts a redisplay of one panel (the status and page stores' hook, once
// the panels exist). Nothing happens while no panel exists.
void panel_post(int panel);

// The structure window's top bar: status line 1 (mode, potential, group)
// at the left, the undo and redo names (STATUS_UNDO_NAME,
// STATUS_REDO_NAME) right after it, the view's line 3 at the right. The
// names show whole where there is room; otherwise they are shortened at a
// word boundary and end in "...", first down to their verb and one word
// with line 3 kept, then line 3 gives way and they may go down to the verb
// alone ("| Undo..."); when even that does not fit, the redo name and then
// the undo name are left out. Nothing drawn overlaps.
struct TopBarLayout {
  int names_x = 0;          // x of the undo name; the redo name follows it
  int shown[2] = {0, 0};    // characters of the undo and redo lines drawn (0 = left out)
  int cut[2] = {0, 0};      // 1: "..." is drawn after the shown characters
  int width[2] = {0, 0};    // pixels each takes, "..." included
  int view_shown = 1;       // line 3 drawn
  int view_x = 0;           // where line 3 starts
};
constexpr int kTopBarGap = 10;  // pixels kept free before line 3
constexpr char kTopBarEllipsis[] = "...";
TopBarLayout top_bar_layout(int panel_width, const StatusLine &mode, const StatusLine &undo, const StatusLine &redo,
                            const StatusLine &view);
