// Text pages and status lines: the storage side. A page is an ordered list
// of coloured, tagged lines (page 0 information, 1 FEFF input text, 2 FEFF
// output); a status line is one short coloured label in a window bar.
// Slot numbers out of range (page 0..10, view 0..4, status line 0..19) are
// ignored. Drawing, scrolling views and row picking live in the window layer.
#pragma once

constexpr int kPageCount = 11;
constexpr int kStatusCount = 20;
constexpr int kStatusTextMax = 100; // a line holds at most 99 characters

struct PageLine {
  int offset;    // start of the text in the page's character buffer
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
  PageLine *lines = nullptr;
  int count = 0;
  int line_capacity = 0;
  int first = 0;         // first visible line
  int append_continue = 0; // page_append_text: join the next text to the last line
  // defaults for new lines
  int colour = 0, colour2 = -1, selectable = 1, marked = 0;
  int data1 = 0, data2 = 0, data3 = 0, data4 = 0;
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
  StatusLine status[kStatusCount];
};

extern PageStore g_pages;

// Pixel width of one character in a font code (0 Helvetica 10, 2 Helvetica
// 18, 3 fixed 8x13, else Helvetica 12). The window layer may install the
// toolkit's own measure; the built-in tables give the same widths.
int text_char_width(int font, unsigned char c);

void page_init(int p);
void page_free(int p);
void page_empty(int p);
void page_set_defaults(int p, int colour, int colour2, int selectable);
void page_set_data_defaults(int p, int data1, int data2);
void page_add_line(int p, const char *text);
void page_append_text(int p, const char *text);
int page_replace_line(int p, int line, const char *text);
void page_set_marked(int p, int line, int flag);
void page_clear_marks(int p);
int page_line_count(int p);
struct LineData { int ok, data1, data2, data3, data4; };
LineData page_line_data(int p, int line);
const char *page_line_text(int p, int line); // NUL-terminated copy valid until the next page change
int page_find_line(int p, int from, int data1, int data2);
int page_save(int p, const char *path);

void status_place(int n, int panel, int x, int y, int align);
void status_clear(int n);
void status_append(int n, const char *text, int font, int colour);
void status_set(int n, const char *text, int font, int colour);
