// Status lines: short coloured labels in the window bars.
#include "text/platform.h"
#include "text/status.h"

#include <cmath>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/file_replace.h"
#include "text/font_metrics.h"

StatusStore g_status;

namespace {
bool status_ok(int n) { return n >= 0 && n < kStatusCount; }
}  // namespace

// Any argument given as -1 keeps that field as it was, so a caller can move a line without
// resetting its panel or alignment.
void status_place(int n, int panel, int x, int y, int align) {
  if (!status_ok(n)) return;
  StatusLine &s = g_status.lines[n];
  if (panel != -1) s.panel = panel;
  if (x != -1) s.x = x;
  if (y != -1) s.y = y;
  if (align != -1) s.align = align;
}

void status_clear(int n) {
  if (!status_ok(n)) return;
  StatusLine &s = g_status.lines[n];
  s.text[0] = 0;
  s.length = 0;
  s.width = 0;
  s.in_use = false;
}

// A null text clears the line. An append that would reach 100 characters is dropped whole: 90 held
// plus 10 new gives 100 >= 100 and is refused, which keeps room for the terminator.
void status_append(int n, const char *text, int font, int colour) {
  if (!status_ok(n)) return;
  if (!text) {
    status_clear(n);
    return;
  }
  StatusLine &s = g_status.lines[n];
  size_t len = strlen(text);
  if ((size_t)s.length + len >= (size_t)kStatusTextMax) return;
  // Status lines are measured in Helvetica 12 where the fixed font is asked for.
  int measure = font == 3 ? 1 : font;
  for (size_t i = 0; i < len; i++) {
    unsigned char c = (unsigned char)text[i];
    s.text[s.length] = (char)c;
    s.font[s.length] = (unsigned char)font;
    s.colour[s.length] = (unsigned char)colour;
    s.width += text_char_width(measure, c);
    s.length++;
  }
  s.text[s.length] = 0;
  s.in_use = true;
}

void status_set(int n, const char *text, int font, int colour) {
  status_clear(n);
  status_append(n, text, font, colour);
  // The stamp is taken even when the text was null or refused and the line stays empty, so it
  // still counts as the newest at its place.
  if (status_ok(n)) g_status.lines[n].stamp = ++g_status.stamps;
}

int status_start_x(int n, int panel_width) {
  if (!status_ok(n)) return 0;
  const StatusLine &s = g_status.lines[n];
  if (s.align == 2) return panel_width - s.x - s.width;
  // Centred start rounds half up: a panel of 101 and a width of 50 give floor(25.5 + 0.5) = 26.
  if (s.align == 1) return (int)std::floor((panel_width - s.width) / 2.0 + 0.5);
  return s.x;
}

void status_redisplay(int n) {
  if (!g_platform.post_panel) return;
  if (n == -1) {
    for (int k = 0; k < kPanelCount; k++) g_platform.post_panel(k);
    return;
  }
  if (!status_ok(n)) return;
  g_platform.post_panel(g_status.lines[n].panel);
}

int status_save_refused(const char *path, const char *reason) {
  // errno is saved first, because building the message and setting the status line may change it.
  int err = errno;
  const char *name = strrchr(path, '/');
  // A path ending in a slash shows whole.
  name = name && name[1] ? name + 1 : path;
  std::string message = std::string("Cannot save ") + name + ": " + reason;
  // Cut to 99 characters so that status_append does not drop the whole message.
  if (message.size() >= kStatusTextMax) message.resize(kStatusTextMax - 1);
  status_set(STATUS_MODE, message.c_str(), 1, 1);
  status_redisplay(STATUS_MODE);
  errno = err;
  return 0;
}

int status_save_failed(const char *path) { return status_save_refused(path, file_replace_reason(errno)); }
