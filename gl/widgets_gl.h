// Drawing helpers and window hooks shared by the buttons and the dialog in
// GLUT subwindows.
#pragma once

// An orthographic 2D projection of a w x h subwindow, y upward, without
// lighting or depth test.
void ortho(int w, int h);
void grey(float g);
void line(float x0, float y0, float x1, float y1);
// A one-pixel black frame round a w x h subwindow.
void frame(int w, int h);
void text_at(float x, float y, void *font, const char *text);
// The toolkit's side of the widgets (g_platform): redisplay of one window
// without changing the current one; destroy, move and size a subwindow.
void post_window_redisplay(int window);
void widget_window_destroy(int window);
void widget_window_move(int window, int x, int y);
void widget_window_resize(int window, int width, int height);
