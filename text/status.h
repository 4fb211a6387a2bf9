// Status lines: one short coloured label each, placed in a panel of a
// window bar (see text/page_ids.h for which line is where). Line numbers
// out of range (0..19) are ignored. Appends that would make a line 100
// characters or longer are dropped.
#pragma once

#include "text/page_ids.h"

constexpr int kStatusCount = 20;
constexpr int kStatusTextMax = 100;  // a line holds at most 99 characters

enum StatusAlign { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };

struct StatusLine {
  bool in_use;
  int panel;
  int x, y;
  int align; // StatusAlign; ALIGN_RIGHT keeps x pixels from the right edge
  char text[kStatusTextMax];
  unsigned char font[kStatusTextMax];
  unsigned char colour[kStatusTextMax];
  int length;
  int width; // pixels
  unsigned long stamp; // when last set: lines sharing a place show the newest
};

struct StatusStore {
  StatusLine lines[kStatusCount];
  unsigned long stamps = 0; // stamps given so far
};

extern StatusStore g_status;

void status_place(int n, int panel, int x, int y, int align);
void status_clear(int n);
void status_append(int n, const char *text, int font, int colour);
void status_set(int n, const char *text, int font, int colour);
// Pixel x of the first character in a panel of the given width.
int status_start_x(int n, int panel_width);
// Asks for a redraw of status line n's panel (every panel for -1).
void status_redisplay(int n);

// Says on the mode line that saving path failed, with the reason errno
// holds ("Cannot save NAME: reason"); errno is kept for callers that report
// it themselves. Returns 0.
int status_save_failed(const char *path);
// The same with a reason of the caller's ("Cannot save NAME: reason").
int status_save_refused(const char *path, const char *reason);
