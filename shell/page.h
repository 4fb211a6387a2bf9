// Text pages and status lines: storage and view logic, no drawing.
//
// A page is an ordered list of coloured, tagged lines (page 0 information,
// 1 FEFF input text, 2 FEFF output); a status line is one short coloured
// label in a window bar. Pages 0..4 may have a view: the scroll position,
// the row held by the mouse and a snapshot of the page taken at the last
// refresh. The window layer draws from these records and feeds mouse and
// key input through the functions below.
//
// Slot numbers out of range (page 0..10, view 0..4, status line 0..19,
// panel 0..7) are ignored. Operations that can refuse return 0 (or -1 for
// "no line"); a refusal changes nothing. When the storage of a page cannot
// grow, the line is not added and the page stays as it was.
#pragma once

struct ViewRecord;

constexpr int kPageCount = 11;
constexpr int kPageViewCount = 5;
constexpr int kStatusCount = 20;
constexpr int kStatusTextMax = 100;  // a line holds at most 99 characters
constexpr int kPanelCount = 8;
// Longest run of raw text page_append_text gathers into one line; a longer
// run continues on the next line.
constexpr int kAppendLineMax = 503;
// At most this many characters of a line are drawn.
constexpr int kPageDrawMax = 100;

struct PageLine {
  int offset;    // start of the NUL-terminated text in the page's buffer
  int length;
  int colour;    // palette index of the first word
  int colour2;   // palette index from the first blank on; -1 = keep colour
  int selectable;
  int marked;
  int data1, data2, data3, data4;
};

struct TextPage {
  char *text = nullptr;  // all line texts, one growable buffer
  int text_used = 0;
  int text_capacity = 0;
  int text_garbage = 0;  // bytes of replaced texts still in the buffer
  PageLine *lines = nullptr;
  int count = 0;
  int line_capacity = 0;
  int first = 0;           // first visible line
  int append_continue = 0; // page_append_text: join the next text to the last line
  int after_cr = 0;        // the last raw byte was a carriage return
  // defaults for new lines
  int colour = 0, colour2 = -1, selectable = 1, marked = 0;
  int data1 = 0, data2 = 0, data3 = 0, data4 = 0;
};

// callback(line, page, state): state 1 when the mouse starts holding a
// line, 0 when it leaves it or is released.
typedef void (*PageSelectCallback)(int line, int page, int state);

struct PageView {
  int in_use;       // set by page_view_setup
  int panel;        // panel slot the view is drawn in
  int x, y;         // first baseline, pixels
  int font;         // font code
  int line_height;  // pixels
  int panel_height; // pixels, kept by the window layer
  int held_row;     // row under the mouse, -1 = none
  int held_line;    // page line of held_row, -1 = none
  int repeat;       // damps repeated picks of the same line
  PageSelectCallback callback;
  // Snapshot at the last refresh: the view draws lines first .. count - 1.
  int count;
  int first;
};

struct StatusLine {
  bool in_use;
  int panel;
  int x, y;
  int align; // 0 left at x, 1 centred, 2 right-aligned x pixels from the right edge
  char text[kStatusTextMax];
  unsigned char font[kStatusTextMax];
  unsigned char colour[kStatusTextMax];
  int length;
  int width; // pixels
};

struct PageStore {
  TextPage pages[kPageCount];
  PageView views[kPageViewCount];
  StatusLine status[kStatusCount];
};

extern PageStore g_pages;

// Text palette, RGB 0..1, indices 0..12.
constexpr int kTextPaletteCount = 13;
extern const float kTextPalette[kTextPaletteCount][3];

// Pixel width of one character in a font code: 0 Helvetica 10, 2 Helvetica
// 18, 3 fixed 8x13, any other code Helvetica 12 (the toolkit's bitmap fonts).
int text_char_width(int font, unsigned char c);
int text_width(int font, const char *text);

// Pages
void page_init(int p);
void page_free(int p);
void page_empty(int p);
void page_set_defaults(int p, int colour, int colour2, int selectable);
void page_set_data_defaults(int p, int data1, int data2);
void page_add_line(int p, const char *text);
// Raw text (child-program output): CR, LF or CR LF end a line, other control
// bytes and bytes >= 128 are dropped; an unfinished last line is continued
// by the next call.
void page_append_text(int p, const char *text);
// Replaces the text of an existing line, keeping its attributes. Returns 1
// when the line lies in the page's visible window, else 0.
int page_replace_line(int p, int line, const char *text);
void page_set_marked(int p, int line, int flag);
void page_clear_marks(int p);
int page_line_count(int p);
struct LineData { int ok, data1, data2, data3, data4; };
LineData page_line_data(int p, int line);
// The line's text, valid until the page changes; "" for a line outside the page.
const char *page_line_text(int p, int line);
const PageLine *page_line(int p, int line); // nullptr outside the page
// First line at or after max(from, 0) tagged (data1, data2); -1 when none.
// Logarithmic: callers may look up every atom of a large page.
int page_find_line(int p, int from, int data1, int data2);
// Writes every line followed by "\n", replacing the file atomically.
// Returns 1 on success, 0 when the file cannot be written (errno tells why).
int page_save(int p, const char *path);

// Views (view v shows page v)
void page_view_setup(int v, int panel, int x, int y, int font, int line_height,
                     PageSelectCallback callback);
void page_view_set_height(int v, int panel_height);
int page_view_of_panel(int panel); // -1 when the panel shows no page
int page_visible_rows(int v);
// Rows the view draws now: min(visible rows, count - first), at least 0.
int page_view_rows(int v);
// What row `row` of view v draws: the line, whether it is highlighted (grey
// bar, black text), the baseline, and each visible character with its x
// offset from the view's x and its palette index. Leading blanks advance by
// the width of the digit zero; each later blank does too and switches to
// colour2. Returns 0 when the view draws no such row.
struct PageRowLayout {
  int line;
  int highlighted;
  double baseline;
  int count;
  char chars[kPageDrawMax];
  int x[kPageDrawMax];
  unsigned char colour[kPageDrawMax];
};
int page_row_layout(int v, int row, PageRowLayout *out);
void page_refresh(int p);
// Codes -1 line up, -2 line down, -9 home, -10 end, -11 page up,
// -12 page down. Returns 1 when the view moved.
int page_scroll(int p, int code);
// Row picking for mouse y in the view's panel. Returns 1 when the panel
// is to be redisplayed.
int page_view_pick(int v, double y);
// Mouse released or left: the held line gets callback state 0. Returns 1
// when a line was held.
int page_view_release(int v);

// Column panels (4..7): dragging the border between the drawing area and
// the column. Mode 0..3 for a press on the bevel, -1 when the press does not
// start a drag. button: 0 left, 2 right (the toolkit's numbering).
int column_drag_mode(int panel, int button);
// Applies the offset d (pixels from the grab point) to the window layout;
// returns 1 when applied, 0 when refused (nothing changed).
int column_drag_apply(ViewRecord *r, int mode, int d);

// Status lines
void status_place(int n, int panel, int x, int y, int align);
void status_clear(int n);
void status_append(int n, const char *text, int font, int colour);
void status_set(int n, const char *text, int font, int colour);
// Pixel x of the first character in a panel of the given width.
int status_start_x(int n, int panel_width);

// ---------------------------------------------------------------------------
// Bounded pages (a child program's output kept within a memory budget)

// Bytes of text the page's lines hold, terminators included.
long page_text_bytes(int p);
// Removes lines 0 .. n - 1 (n is cut to the page's line count). With a
// marker, line 0 is then a line holding it, with the page's defaults, so a
// reader sees where lines went. The view keeps showing the same lines where
// they remain. Returns the number of lines removed.
int page_drop_first_lines(int p, int n, const char *marker);
