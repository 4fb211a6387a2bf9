// Text pages: the store of tagged, coloured lines behind the information
// page, the FEFF input text and the FEFF output. No views and no drawing:
// the page views (scrolling, rows, row picking) sit above and follow the
// store through the two hooks in PageStore.
//
// Slot numbers out of range (page 0..10) are ignored. Operations that can
// refuse return 0 (or -1 for "no line"); a refusal changes nothing. When the
// storage of a page cannot grow, the line is not added and the page stays as
// it was.
#pragma once

#include "text/page_ids.h"

constexpr int kPageCount = 11;
// Longest run of raw text page_append_text gathers into one line; a longer
// run continues on the next line.
constexpr int kAppendLineMax = 503;

// One line's record, kept small: a page of a large model holds one per atom
// and one per bond. Colours outside the palette are stored as 0 (they draw
// as 0), a negative colour2 as -1; selectable and marked as 0 or 1.
struct PageLine {
  int offset;    // start of the NUL-terminated text in the page's buffer
  int length;
  int data1, data2;
  signed char colour;  // palette index of the first word
  signed char colour2; // palette index from the first blank on; -1 = keep colour
  unsigned char selectable;
  unsigned char marked;
};

struct TextPage {
  char *text = nullptr;  // all line texts, one growable buffer
  int text_used = 0;
  int text_capacity = 0;
  int text_garbage = 0;  // bytes of replaced texts still in the buffer
  PageLine *lines = nullptr;
  int count = 0;
  int line_capacity = 0;
  int first = 0;           // first visible line (the page's scroll position)
  int append_continue = 0; // page_append_text: join the next text to the last line
  int after_cr = 0;        // the last raw byte was a carriage return
  // defaults for new lines
  int colour = 0, colour2 = -1, selectable = 1, marked = 0;
  int data1 = 0, data2 = 0;
};

struct PageStore {
  TextPage pages[kPageCount];
  // Installed by the page views; null while no page has a view.
  void (*on_append)(int p) = nullptr; // raw text was appended to page p
  void (*on_reset)(int p) = nullptr;  // page p was freed (page_init)
  void (*on_refresh)(int p) = nullptr; // page p is complete: views take a snapshot
  int (*visible_rows)(int p) = nullptr; // rows the view of page p shows
};

extern PageStore g_pages;

// Text palette, RGB 0..1, indices 0..12.
constexpr int kTextPaletteCount = 13;
extern const float kTextPalette[kTextPaletteCount][3];

void page_init(int p);
void page_free(int p);
void page_set_defaults(int p, int colour, int colour2, int selectable);
void page_set_data_defaults(int p, int data1, int data2);
// Room for `lines` lines of `bytes` characters in all, reserved at once when
// the caller knows how much is coming. Returns 0 when memory runs out.
int page_reserve(int p, int lines, long bytes);
void page_add_line(int p, const char *text);
// Raw text (child-program output): CR, LF or CR LF end a line, other control
// bytes and bytes >= 128 are dropped; an unfinished last line is continued
// by the next call.
void page_append_text(int p, const char *text);
// Replaces the text of an existing line, keeping its attributes. Returns 1
// when the line lies in the page's visible window, else 0.
int page_replace_line(int p, int line, const char *text);
void page_set_marked(int p, int line, int flag);
int page_line_count(int p);
struct LineData { int ok, data1, data2; };
LineData page_line_data(int p, int line);
// The line's text, valid until the page changes; "" for a line outside the page.
const char *page_line_text(int p, int line);
const PageLine *page_line(int p, int line); // nullptr outside the page
// First line at or after max(from, 0) tagged (data1, data2); -1 when none.
// Logarithmic: callers may look up every atom of a large page.
int page_find_line(int p, int from, int data1, int data2);
// Builds the lookup page_find_line otherwise builds on its first call after
// the page changed (a large page takes a noticeable moment): for idle time.
void page_index_build(int p);
// Writes every line followed by "\n", replacing the file atomically.
// Returns 1 on success, 0 when the file cannot be written (errno tells why).
int page_save(int p, const char *path);
// Writes the lines that compose() adds to page p straight into the file at
// path, replaced as page_save replaces it, without keeping them: the page
// stays as it was. For text too large to hold twice (a batch save of a big
// model). Returns 1, or 0 with errno set.
int page_save_composed(int p, const char *path, void (*compose)());

// The page is complete after a change: a scroll position beyond the end
// goes back to the top and the page's view takes a new snapshot.
void page_refresh(int p);
// Asks the window layer to redraw the panel that shows page p.
void page_redisplay(int p);

// ---------------------------------------------------------------------------
// Bounded pages (a child program's output kept within a memory budget)

// Bytes of text the page's lines hold, terminators included.
long page_text_bytes(int p);
// Removes lines 0 .. n - 1 (n is cut to the page's line count). With a
// marker, line 0 is then a line holding it, with the page's defaults, so a
// reader sees where lines went. The view keeps showing the same lines where
// they remain. Returns the number of lines removed.
int page_drop_first_lines(int p, int n, const char *marker);
