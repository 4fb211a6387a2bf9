// Panels in GLUT: creating and laying out the subwindows, drawing status
// lines and page views, and the mouse in the column panels (row picking and
// dragging the column border).
#include <GL/freeglut.h>

#include <cmath>

#include "shell/dispatch.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "shell/trace.h"
#include "gl/window_gl.h"
#include "view/render.h"
#include "view/view.h"

namespace {

// The border drag of a column panel, begun in column_mouse by a press on the panel's left strip
// and ended by the release. Mode comes from column_drag_mode, and grab_x is the press x that every
// later offset is measured from.
struct ColumnDrag {
  int active = 0;
  int panel = -1;
  int mode = 0;
  int grab_x = 0;
  int last_x = 0;
};
// Holds one drag at a time. A press on another column while a drag is active replaces it.
ColumnDrag g_drag;
// The parent records the panels were laid out from, by panel.
ViewRecord *g_parent_record[kPanelSlots] = {};

// Codes 0, 2 and 3 pick their own fonts. Every other code, 1 included, gives Helvetica 12.
void *glut_font(int code) {
  switch (code) {
  case 0: return GLUT_BITMAP_HELVETICA_10;
  case 2: return GLUT_BITMAP_HELVETICA_18;
  case 3: return GLUT_BITMAP_8_BY_13;
  default: return GLUT_BITMAP_HELVETICA_12;
  }
}

bool is_bottom_bar(int panel) { return panel == PANEL_STRUCTURE_BOTTOM || panel == PANEL_PLOT_BOTTOM; }
bool is_top_bar(int panel) { return panel == PANEL_STRUCTURE_TOP || panel == PANEL_PLOT_TOP; }

void post_window(int window) {
  if (window > 0) glutPostWindowRedisplay(window);
}

// Clamps the panel to at least 1 x 1, so that glutCreateSubWindow and glutReshapeWindow never get
// a zero or negative size when the parent is too small.
PanelRect safe_rect(int panel, const ViewRecord &r) {
  PanelRect rect = panel_rect(panel, r);
  if (rect.width < 1) rect.width = 1;
  if (rect.height < 1) rect.height = 1;
  return rect;
}

// The panel's own record is sized to its rectangle, which is what panel_display later takes its
// viewport from. The aspect's fallback of 1 only guards a zero height.
void size_panel_record(int panel, const PanelRect &rect) {
  ViewRecord &own = g_panels.record[panel];
  own.aw = rect.width;
  own.ah = rect.height;
  own.aw_d = rect.width;
  own.ah_d = rect.height;
  own.aspect = rect.height > 0 ? (double)rect.width / rect.height : 1;
  // A panel that shows a page view tells it the new height, so its row count follows the panel.
  int v = page_view_of_panel(panel);
  if (v >= 0) page_view_set_height(v, rect.height);
}

void set_colour(int index) {
  // An index outside the palette falls back to entry 0.
  if (index < 0 || index >= kTextPaletteCount) index = 0;
  glColor3fv(kTextPalette[index]);
}

// Draws five one-pixel lines graded dark, light, dark. With y downward, top bars get them along
// their bottom edge, bottom bars along their top edge, and columns along their left edge, which is
// also the strip a drag starts in. The half-pixel offsets centre each line on a pixel row or
// column.
void draw_bevel(int panel, int w, int h) {
  static const float greys[5] = {0.3f, 0.6f, 0.75f, 0.6f, 0.3f};
  glBegin(GL_LINES);
  for (int k = 0; k < 5; k++) {
    glColor3f(greys[k], greys[k], greys[k]);
    if (is_top_bar(panel)) {
      float y = h - 0.5f - k;
      glVertex2f(0, y);
      glVertex2f((float)w, y);
    } else if (is_bottom_bar(panel)) {
      float y = 0.5f + k;
      glVertex2f(0, y);
      glVertex2f((float)w, y);
    } else {
      float x = 0.5f + k;
      glVertex2f(x, 0);
      glVertex2f(x, (float)h);
    }
  }
  glEnd();
}

// Draws the first n characters of status line s from x, then "..." when
// cut; traces what was drawn. Returns the x after it.
float draw_status_text(int n_line, const StatusLine &s, float x, float y, int n, bool cut) {
  int colour = -1;
  for (int k = 0; k < n && k < s.length; k++) {
    // The colour is set only when it changes from the previous character's.
    if (s.colour[k] != colour) {
      colour = s.colour[k];
      set_colour(colour);
    }
    void *font = glut_font(s.font[k]);
    // The raster position is set again for every character because x is advanced by hand, font by
    // font.
    glRasterPos2f(x, y);
    glutBitmapCharacter(font, (unsigned char)s.text[k]);
    x += glutBitmapWidth(font, (unsigned char)s.text[k]);
  }
  if (cut) {
    // The ellipsis takes the last drawn character's font, or code 1 when nothing was drawn.
    void *font = glut_font(n > 0 ? s.font[n - 1] : 1);
    for (const char *c = kTopBarEllipsis; *c; c++) {
      glRasterPos2f(x, y);
      glutBitmapCharacter(font, (unsigned char)*c);
      x += glutBitmapWidth(font, (unsigned char)*c);
    }
  }
  trace_write("status\t%d\t%.*s%s\n", n_line, n, s.text, cut ? kTopBarEllipsis : "");
  // A shortened line also names what it stands for.
  if (cut) trace_write("statuswhole\t%d\t%.*s\n", n_line, s.length, s.text);
  return x;
}

void draw_status_lines(int panel, int w) {
  // The structure window's top bar shares its width out (panel.h).
  // Its right end holds the view line or FEFF's run line, whichever
  // panel_status_drawn gives it to.
  bool top = panel == PANEL_STRUCTURE_TOP;
  TopBarLayout bar;
  int right = STATUS_VIEW;
  if (top) {
    const StatusLine *l = g_status.lines;
    // When the view line does not fit in width w, the run line takes the right end.
    if (!panel_status_drawn(STATUS_VIEW, w)) right = STATUS_RUN;
    bar = top_bar_layout(w, l[STATUS_MODE], l[STATUS_UNDO_NAME], l[STATUS_REDO_NAME], l[right]);
  }
  for (int n = 0; n < kStatusCount; n++) {
    const StatusLine &s = g_status.lines[n];
    bool right_end = top && (n == STATUS_VIEW || n == STATUS_RUN);
    // The line that lost the right end is not drawn and keeps its traced text.
    if (right_end && n != right && s.in_use) continue;
    // A right-end line is also hidden when the layout leaves it no room.
    bool hidden = right_end && !bar.view_shown;
    // An emptied line of the bars is traced too: tests see it go blank.
    bool bar_line = n <= 8 || n == STATUS_UNDO_NAME || n == STATUS_REDO_NAME;
    if (s.panel == panel && (!s.in_use || hidden) && bar_line)
      trace_write("status\t%d\t\n", n);
    if (!s.in_use || s.panel != panel || hidden) continue;
    // Rounds to a whole pixel. For example, 12.4 becomes 12.
    float x = (float)std::floor(status_start_x(n, w) + 0.5);
    float y = (float)std::floor(s.y + 0.5 + 0.5);
    // Bottom bars carry their bevel along the top, so the text is lowered 4 pixels.
    if (is_bottom_bar(panel)) y += 4;
    int shown = s.length;
    bool cut = false;
    // The undo and redo names sit side by side from names_x, the redo name after the undo name's
    // width. Their length and cut come from the layout, not from the line.
    if (top && (n == STATUS_UNDO_NAME || n == STATUS_REDO_NAME)) {
      int k = n == STATUS_UNDO_NAME ? 0 : 1;
      x = (float)(bar.names_x + (k == 1 ? bar.width[0] : 0));
      shown = bar.shown[k];
      cut = bar.cut[k] != 0;
      // A name with no room is traced as blank and not drawn.
      if (shown == 0) {
        trace_write("status\t%d\t\n", n);
        continue;
      }
    }
    float start = x;
    x = draw_status_text(n, s, x, y, shown, cut);
    // Where it lies in the bar: window tests check that nothing overlaps.
    trace_write("statusbox\t%d\t%d\t%d\n", n, (int)start, (int)(x - start));
  }
}

void draw_page_view(int panel, int w) {
  int v = page_view_of_panel(panel);
  if (v < 0) return;
  const PageView &view = g_page_views.views[v];
  if (!view.in_use) return;
  int rows = page_view_rows(v);
  void *font = glut_font(view.font);
  trace_write("page\t%d\t%d\t%d\t%d\n", v, view.first, rows, view.count);
  // Each row as page_row_layout lays it out: highlighted rows in black on
  // a grey bar, the others in their characters' colours.
  PageRowLayout r;
  // Stops at the first row that page_row_layout cannot lay out.
  for (int i = 0; i < rows; i++) {
    if (!page_row_layout(v, i, &r)) break;
    float base = (float)r.baseline;
    int colour = -1;
    if (r.highlighted) {
      glColor3f(0.6f, 0.6f, 0.6f);
      // The grey bar starts right of the bevel and runs from 12.5 pixels above the baseline to 4.5
      // below it, because y runs downward.
      glRectf(6.5f, base + 4.5f, (float)w, base - 12.5f);
      glColor3f(0, 0, 0);
    }
    for (int k = 0; k < r.count; k++) {
      // Highlighted rows keep the black set above.
      if (!r.highlighted && r.colour[k] != colour) set_colour(colour = r.colour[k]);
      glRasterPos2f((float)(view.x + r.x[k]), base);
      glutBitmapCharacter(font, (unsigned char)r.chars[k]);
    }
    trace_write("row\t%d\t%d\t%d\t%s\n", v, i, r.highlighted, page_line_text(v, r.line));
  }
}

void panel_display() {
  int panel = panel_of_window(glutGetWindow());
  if (panel < 0) return;
  // Cleared so that panel_draw_now does not draw this panel again until it is posted anew.
  g_panels.posted[panel] = 0;
  const ViewRecord &own = g_panels.record[panel];
  // The size comes from the panel's record, set by size_panel_record, not from the toolkit.
  int w = own.aw, h = own.ah;
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, w, h, 0); // y downward, origin top-left
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float *bg = background_colour(own.background);
  glClearColor(bg[0], bg[1], bg[2], bg[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  draw_bevel(panel, w, h);
  trace_write("panel\t%d\t%d\t%d\n", panel, w, h);
  draw_status_lines(panel, w);
  draw_page_view(panel, w);
  glutSwapBuffers();
  trace_flush();
}

// Lays the structure window out again by calling its reshape handler with its current size.
void relayout_parent(int panel) {
  // The reshape handler of the panel's window lays everything out again.
  if (panel == PANEL_PLOT_COLUMN || panel == PANEL_UNUSED) return; // the plot window has its own
  if (g_view.window > 0) on_reshape(g_view.window_w, g_view.window_h);
}

void column_mouse(int button, int state, int x, int y) {
  int panel = panel_of_window(glutGetWindow());
  // The middle button is ignored.
  if (panel < 4 || button == GLUT_MIDDLE_BUTTON) return;
  int v = page_view_of_panel(panel);
  if (state == GLUT_DOWN) {
    // A press on the 5-pixel bevel strip starts a drag. The left button asks column_drag_mode for
    // mode 0 and the right for 2, and a negative mode starts nothing. A press at x = 5 neither
    // drags nor picks.
    if (x < 5) {
      int mode = column_drag_mode(panel, button == GLUT_LEFT_BUTTON ? 0 : 2);
      if (mode >= 0) {
        g_drag = {1, panel, mode, x, x};
      }
    } else if (x >= 6 && v >= 0) {
      if (page_view_pick(v, y)) post_window(glutGetWindow());
    }
    return;
  }
  bool redraw = false;
  if (g_drag.active) {
    ViewRecord *r = g_parent_record[panel];
    g_drag.active = 0;
    // The offset is from the press. For example, a press at x 2 and a release at x 40 give 38.
    if (r && column_drag_apply(r, g_drag.mode, x - g_drag.grab_x)) relayout_parent(panel);
    redraw = true;
  }
  // Any release also goes to the page view, which may end a held row.
  if (v >= 0 && page_view_release(v)) redraw = true;
  if (redraw) post_window(glutGetWindow());
}

void column_motion(int x, int y) {
  int panel = panel_of_window(glutGetWindow());
  if (panel < PANEL_INFO_COLUMN) return;
  if (g_drag.active) {
    ViewRecord *r = g_parent_record[panel];
    // Each motion applies the whole offset from grab_x, not the step since the last event.
    if (r && column_drag_apply(r, g_drag.mode, x - g_drag.grab_x)) relayout_parent(panel);
    return;
  }
  int v = page_view_of_panel(panel);
  // While a row is held, the row under the pointer is picked again.
  if (v >= 0 && g_page_views.views[v].held_line >= 0 && page_view_pick(v, y))
    post_window(glutGetWindow());
}

void column_passive(int x, int y) {
  int panel = panel_of_window(glutGetWindow());
  if (panel < 0) return;
  // The left-right cursor shows over the same 5-pixel strip that starts a drag.
  set_cursor(&g_panels.record[panel], x < 5 ? GLUT_CURSOR_LEFT_RIGHT : GLUT_CURSOR_LEFT_ARROW);
}

void bar_passive(int x, int y) {
  int panel = panel_of_window(glutGetWindow());
  if (panel < 0) return;
  set_cursor(&g_panels.record[panel], GLUT_CURSOR_LEFT_ARROW);
}

} // namespace

void panel_create(int parent_window, ViewRecord *parent_record, int panel) {
  // Out-of-range slots and panels that already have a window are ignored.
  if (panel < 0 || panel >= kPanelSlots || g_panels.window[panel] > 0) return;
  // sw is set to half of cw when it is zero, before the rectangle is computed from it.
  if (panel == PANEL_INPUT_COLUMN && parent_record->sw == 0) parent_record->sw = parent_record->cw / 2;
  PanelRect rect = safe_rect(panel, *parent_record);
  // glutCreateSubWindow makes the new window current, so the callbacks below are registered on it.
  int window = glutCreateSubWindow(parent_window, rect.x, rect.y, rect.width, rect.height);
  if (window <= 0) return;
  g_panels.window[panel] = window;
  g_panels.parent[panel] = parent_window;
  g_parent_record[panel] = parent_record;
  ViewRecord &own = g_panels.record[panel];
  own = ViewRecord{};
  own.cursor = -1;
  own.background = parent_record->background;
  size_panel_record(panel, rect);
  glutDisplayFunc(panel_display);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);
  // Bars only set the cursor. Columns also take clicks and drags.
  if (panel < PANEL_INFO_COLUMN) {
    glutPassiveMotionFunc(bar_passive);
  } else {
    glutMouseFunc(column_mouse);
    glutMotionFunc(column_motion);
    glutPassiveMotionFunc(column_passive);
  }
  g_panels.any_created = 1;
  // Lines set before the panel existed are drawn now.
  g_panels.posted[panel] = 1;
  // Makes the parent current again, since creating the subwindow changed it.
  glutSetWindow(parent_window);
}

void panel_layout_all() {
  int current = glutGetWindow();
  // Only panels that have a window and a parent record are moved and resized.
  for (int panel = 0; panel < kPanelSlots; panel++) {
    int window = g_panels.window[panel];
    if (window <= 0 || !g_parent_record[panel]) continue;
    PanelRect rect = safe_rect(panel, *g_parent_record[panel]);
    glutSetWindow(window);
    glutPositionWindow(rect.x, rect.y);
    glutReshapeWindow(rect.width, rect.height);
    size_panel_record(panel, rect);
  }
  // Every panel is posted afterwards. post_window skips slots without a window.
  for (int panel = 0; panel < kPanelSlots; panel++) post_window(g_panels.window[panel]);
  if (current > 0) glutSetWindow(current);
}

void panel_draw_now(int panel) {
  // Draws only a panel that is posted, synchronously, by making its window current around
  // panel_display and then restoring the caller's window.
  if (panel < 0 || panel >= kPanelSlots || !g_panels.posted[panel]) return;
  int window = g_panels.window[panel], current = glutGetWindow();
  if (window <= 0) return;
  glutSetWindow(window);
  panel_display();
  if (current > 0) glutSetWindow(current);
}

