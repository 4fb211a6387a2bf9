// Drawing helpers and window hooks of the widgets in GLUT subwindows.
#include "gl/widgets_gl.h"

#include <GL/freeglut.h>

#include "shell/trace.h"
#include "shell/widgets.h"

// One unit per pixel, with the origin at the bottom left and an identity modelview.
void ortho(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, w, 0, h); // y upward
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

void grey(float g) { glColor3f(g, g, g); }

void line(float x0, float y0, float x1, float y1) {
  glBegin(GL_LINES);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glEnd();
}

void frame(int w, int h) {
  grey(0);
  glBegin(GL_LINE_LOOP);
  // Half-pixel offsets put the loop on pixel centres, so it covers the outermost row and column.
  glVertex2f(0.5f, 0.5f);
  glVertex2f(w - 0.5f, 0.5f);
  glVertex2f(w - 0.5f, h - 0.5f);
  glVertex2f(0.5f, h - 0.5f);
  glEnd();
}

void text_at(float x, float y, void *font, const char *text) {
  glRasterPos2f(x, y);
  // The cast keeps bytes above 127 from reaching glutBitmapCharacter as negative values.
  for (const char *c = text; *c; c++) glutBitmapCharacter(font, (unsigned char)*c);
}

void post_window_redisplay(int window) {
  if (window > 0) glutPostWindowRedisplay(window);
}

void widget_window_destroy(int window) {
  if (window > 0) glutDestroyWindow(window);
  // The trace line is written when the destroyed window is the dialog's, or when no dialog is
  // open.
  if (window == g_widgets.dialog.window || !g_widgets.dialog.open) trace_write("dialog\tclosed\t\n");
  trace_flush();
}

void widget_window_move(int window, int x, int y) {
  int current = glutGetWindow();
  glutSetWindow(window);
  glutPositionWindow(x, y);
  // The previously current window is made current again; if there was none, the moved window stays
  // current.
  if (current > 0) glutSetWindow(current);
}

void widget_window_resize(int window, int width, int height) {
  int current = glutGetWindow();
  glutSetWindow(window);
  glutReshapeWindow(width, height);
  if (current > 0) glutSetWindow(current);
}

