// Text pages and status lines: storage, view arithmetic and status labels.
#include "shell/page.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include "view/view_record.h"

// Pages, views and status lines. View v shows page v, so page and view share an index wherever
// view_ok(p) is tested.
PageStore g_pages;

// Colours indexed by a line's colour number; page_row_layout maps any number outside the table to
// 0.
const float kTextPalette[kTextPaletteCount][3] = {
    {1, 1, 1},     {1, 0.2f, 0.2f}, {1, 0.5f, 0},   {1, 1, 0},   {0.5f, 1, 0},
    {0, 1, 0},     {0, 1, 0.5f},    {0, 1, 1},      {0, 0.5f, 1}, {0.5f, 0.5f, 1},
    {0.5f, 0, 1},  {1, 0, 1},       {1, 0, 0.5f},
};

// Advance widths in pixels of the toolkit's bitmap fonts, character codes
// 0..255 (Latin-1), as glutBitmapWidth reports them in freeglut 3.4.0
// (measured with a throwaway program under Xvfb).
static const unsigned char kFontWidths[4][256] = {
  // Helvetica 10
  {0,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,
   3,3,4,6,6,9,8,3,4,4,4,6,3,7,3,3,6,6,6,6,6,6,6,6,6,6,3,3,6,5,6,6,
   11,7,7,8,8,7,6,8,8,3,5,7,6,9,8,8,7,8,7,7,5,8,7,9,7,7,7,3,3,3,6,6,
   3,5,6,5,6,5,4,6,6,2,2,5,2,8,6,6,6,6,4,5,4,5,6,8,6,5,5,3,3,3,7,3,
   3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,
   3,3,6,6,5,6,3,6,3,9,4,6,7,4,9,3,4,6,3,3,3,5,6,3,3,3,4,6,9,9,9,6,
   7,7,7,7,7,7,10,8,7,7,7,7,3,3,3,3,8,8,8,8,8,8,8,6,8,8,8,8,8,7,7,5,
   5,5,5,5,5,5,8,5,5,5,5,5,2,2,2,2,6,5,6,6,6,6,6,6,6,5,5,5,5,5,6,5},
  // Helvetica 12
  {0,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,
   4,3,5,7,7,11,9,3,4,4,5,7,4,8,3,4,7,7,7,7,7,7,7,7,7,7,3,3,7,7,7,7,
   12,9,8,9,9,8,8,9,9,3,7,8,7,11,9,10,8,10,8,8,7,8,9,11,9,9,9,3,4,3,6,7,
   3,7,7,7,7,7,3,7,7,3,3,6,3,9,7,7,7,7,4,6,3,7,7,9,6,7,6,4,3,4,7,4,
   4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,4,
   4,3,7,7,7,7,3,6,3,11,5,7,8,5,11,4,5,7,4,4,2,7,7,3,3,4,5,7,10,10,10,7,
   9,9,9,9,9,9,11,9,8,8,8,8,3,3,3,3,9,9,10,10,10,10,10,7,10,8,8,8,8,9,8,7,
   7,7,7,7,7,7,11,7,7,7,7,7,3,3,3,3,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7},
  // Helvetica 18
  {0,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,
   5,6,5,10,10,16,13,4,6,6,7,10,5,11,5,5,10,10,10,10,10,10,10,10,10,10,5,5,10,11,10,10,
   18,12,13,14,13,11,11,14,13,6,10,13,10,16,13,15,12,15,12,13,12,13,14,18,13,14,12,5,5,5,9,10,
   4,9,11,10,11,10,6,11,10,4,4,9,4,14,10,11,11,11,6,9,6,10,10,14,10,10,9,6,4,6,10,5,
   5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,
   5,6,10,10,10,10,4,10,6,15,7,9,11,7,14,5,7,10,6,6,4,10,10,4,5,6,7,9,15,15,15,10,
   12,12,12,12,12,12,18,14,11,11,11,11,6,6,6,6,13,13,15,15,15,15,15,10,15,13,13,13,13,14,12,9,
   9,9,9,9,9,9,15,10,10,10,10,10,4,4,4,4,11,10,11,11,11,11,11,10,11,10,10,10,10,10,11,10},
  // fixed 8x13
  {0,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,
   8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,
   8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,
   8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,
   8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,
   8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,
   8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,
   8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8},
};

// Fonts 0, 2 and 3 select their own table; every other value falls back to table 1, so font 7 is
// measured like font 1.
int text_char_width(int font, unsigned char c) {
  int table = font == 0 ? 0 : font == 2 ? 2 : font == 3 ? 3 : 1;
  return kFontWidths[table][c];
}

// Sum of the per-character widths; a null text measures 0.
int text_width(int font, const char *text) {
  int w = 0;
  if (text)
    for (const unsigned char *s = (const unsigned char *)text; *s; s++) w += text_char_width(font, *s);
  return w;
}

// ---------------------------------------------------------------------------
// Page storage

namespace {

constexpr int kTextStep = 5000;  // bytes
constexpr int kLineStep = 100;   // lines

// Per page: for each (data1, data2) the ascending line numbers carrying it.
// Built on the first lookup, extended as lines are added, dropped when the
// page is emptied.
struct PageIndex {
  // While false, by_tags is not trusted; page_find_line rebuilds it over all lines on the next
  // lookup.
  bool valid = false;
  std::unordered_map<unsigned long long, std::vector<int>> by_tags;
};
PageIndex g_index[kPageCount];

// data1 fills the high 32 bits and data2 the low ones; going through unsigned keeps negative tags
// distinct, e.g. (-1, 0) and (0, -1) give different keys.
unsigned long long tag_key(int data1, int data2) {
  return ((unsigned long long)(unsigned)data1 << 32) | (unsigned)data2;
}

bool page_ok(int p) { return p >= 0 && p < kPageCount; }
bool view_ok(int v) { return v >= 0 && v < kPageViewCount; }
bool status_ok(int n) { return n >= 0 && n < kStatusCount; }

void index_drop(int p) {
  g_index[p].valid = false;
  g_index[p].by_tags.clear();
}

// Makes room for `extra` more bytes of text; false when memory runs out.
bool reserve_text(TextPage &pg, long extra) {
  // Sizes are summed in long so that a large request cannot overflow int before the check below.
  long need = (long)pg.text_used + extra;
  if (need <= pg.text_capacity) return true;
  // Capacities are stored as int, so a request within one step of INT_MAX is refused.
  if (need > 0x7fffffffL - kTextStep) return false;
  // Whole steps, at least half the present size at a time, so that filling
  // a page of a large model copies its text a few times, not once per step.
  long want = need > pg.text_capacity + pg.text_capacity / 2L ? need : pg.text_capacity + pg.text_capacity / 2L;
  // Example: capacity 10000, used 9990, extra 20. need is 10010, and 1.5 × capacity is 15000,
  // which is larger, so want is 15000, already a whole step. With capacity 0 and need 1, want is
  // 1, rounded up to 5000.
  long cap = (want + kTextStep - 1) / kTextStep * kTextStep;
  // When rounding up passes the int range, exactly the needed size is taken.
  if (cap > 0x7fffffffL) cap = need;
  char *grown = (char *)realloc(pg.text, (size_t)cap);
  if (!grown) return false;
  pg.text = grown;
  pg.text_capacity = (int)cap;
  return true;
}

bool reserve_line(TextPage &pg) {
  // Same growth plan for the line array. most is the largest line count whose byte size still fits
  // an int.
  if (pg.count < pg.line_capacity) return true;
  const int most = 0x7fffffff / (int)sizeof(PageLine);
  if (pg.line_capacity > most - kLineStep) return false;
  // Grows by half the capacity, but at least one step, rounded up to whole steps: 100 becomes 200,
  // and 400 becomes 600.
  long want = pg.line_capacity + (pg.line_capacity / 2 > kLineStep ? pg.line_capacity / 2 : kLineStep);
  int cap = (int)((want + kLineStep - 1) / kLineStep * kLineStep);
  if (cap > most) cap = pg.line_capacity + kLineStep;
  PageLine *grown = (PageLine *)realloc(pg.lines, (size_t)cap * sizeof(PageLine));
  if (!grown) return false;
  pg.lines = grown;
  pg.line_capacity = cap;
  return true;
}

// Text handed in may point into the page's own buffer (a line copied from
// the same page), which growing would move: such text is copied first.
bool inside_buffer(const TextPage &pg, const char *s) {
  // Compared against the whole capacity, not just the used part.
  return pg.text && s >= pg.text && s < pg.text + pg.text_capacity;
}

// Rewrites the buffer without the texts of replaced lines.
void compact_text(TextPage &pg) {
  // text_garbage counts the bytes, terminators included, of texts no line points at any more.
  int live = pg.text_used - pg.text_garbage;
  int cap = (live + kTextStep - 1) / kTextStep * kTextStep;
  if (cap < kTextStep) cap = kTextStep;
  char *fresh = (char *)malloc((size_t)cap);
  // If the allocation fails, compaction is skipped; the old buffer stays valid, garbage and all.
  if (!fresh) return;
  int used = 0;
  for (int i = 0; i < pg.count; i++) {
    PageLine &l = pg.lines[i];
    // Copies each line's text and terminator in line order, so afterwards offsets rise with the
    // line number and no gaps remain.
    memcpy(fresh + used, pg.text + l.offset, (size_t)l.length + 1);
    l.offset = used;
    used += l.length + 1;
  }
  free(pg.text);
  pg.text = fresh;
  pg.text_capacity = cap;
  pg.text_used = used;
  pg.text_garbage = 0;
}

void maybe_compact(TextPage &pg) {
  // Example: used 12000, garbage 7000 compacts; garbage 5000 does not, since it is under half of
  // used.
  if (pg.text_garbage > kTextStep && pg.text_garbage * 2 > pg.text_used) compact_text(pg);
}

// Adds a line with the page's defaults. False (page unchanged) when the
// storage cannot grow.
bool add_line_raw(int p, const char *s, int len) {
  TextPage &pg = g_pages.pages[p];
  std::string copy;
  // The copy is taken before reserving, since realloc may move the buffer s points into.
  if (inside_buffer(pg, s)) {
    copy.assign(s, (size_t)len);
    s = copy.c_str();
  }
  // Both reservations come before any change, so a failure leaves count, offsets and the index as
  // they were.
  if (!reserve_line(pg) || !reserve_text(pg, (long)len + 1)) return false;
  PageLine &l = pg.lines[pg.count];
  l.offset = pg.text_used;
  l.length = len;
  memcpy(pg.text + pg.text_used, s, (size_t)len);
  pg.text[pg.text_used + len] = 0;
  pg.text_used += len + 1;
  l.colour = pg.colour;
  l.colour2 = pg.colour2;
  l.selectable = pg.selectable;
  l.marked = pg.marked;
  l.data1 = pg.data1;
  l.data2 = pg.data2;
  l.data3 = pg.data3;
  l.data4 = pg.data4;
  // New line numbers are appended in increasing order, keeping each vector sorted for the
  // lower_bound in page_find_line.
  if (g_index[p].valid) g_index[p].by_tags[tag_key(l.data1, l.data2)].push_back(pg.count);
  pg.count++;
  return true;
}

// Joins text to the end of the last line (there is one).
bool extend_last_line(TextPage &pg, const char *s, int len) {
  std::string copy;
  if (inside_buffer(pg, s)) {
    copy.assign(s, (size_t)len);
    s = copy.c_str();
  }
  PageLine &l = pg.lines[pg.count - 1];
  // When the line's text is the last in the buffer, it grows in place over its own terminator.
  bool at_end = l.offset + l.length + 1 == pg.text_used;
  if (at_end) {
    // Only len is reserved, because the terminator's byte is already counted in text_used.
    if (!reserve_text(pg, len)) return false;
    memcpy(pg.text + l.offset + l.length, s, (size_t)len);
    l.length += len;
    pg.text[l.offset + l.length] = 0;
    pg.text_used += len;
    return true;
  }
  // Otherwise the old text is copied to the end followed by the new text, and the old copy becomes
  // garbage. Offsets, not pointers, are used after the reservation, because the buffer may have
  // moved.
  if (!reserve_text(pg, (long)l.length + len + 1)) return false;
  int offset = pg.text_used;
  memcpy(pg.text + offset, pg.text + l.offset, (size_t)l.length);
  memcpy(pg.text + offset + l.length, s, (size_t)len);
  pg.text[offset + l.length + len] = 0;
  pg.text_garbage += l.length + 1;
  l.offset = offset;
  l.length += len;
  pg.text_used += l.length + 1;
  maybe_compact(pg);
  return true;
}

void view_empty(int v) {
  PageView &view = g_pages.views[v];
  view.count = 0;
  view.first = 0;
  view.held_row = -1;
  view.held_line = -1;
}

} // namespace

// Frees both buffers, resets every field to TextPage's defaults, and then allocates one step of
// each. If an allocation fails, its capacity stays 0 and the first add grows it.
void page_init(int p) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  free(pg.text);
  free(pg.lines);
  pg = TextPage{};
  // Room for one empty line; a failure here only postpones the allocation.
  pg.text = (char *)malloc(kTextStep);
  if (pg.text) pg.text_capacity = kTextStep;
  pg.lines = (PageLine *)malloc(kLineStep * sizeof(PageLine));
  if (pg.lines) pg.line_capacity = kLineStep;
  index_drop(p);
  if (view_ok(p)) view_empty(p);
}

// Releasing a page leaves it as page_init does, with fresh initial buffers.
void page_free(int p) { page_init(p); }

// Keeps the buffers and their capacity. first and the view are not touched here; page_refresh
// later sets first back to 0 when it lies past the count.
void page_empty(int p) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  pg.count = 0;
  pg.text_used = 0;
  pg.text_garbage = 0;
  pg.append_continue = 0;
  pg.after_cr = 0;
  pg.colour = 0;
  pg.colour2 = -1;
  pg.selectable = 1;
  pg.marked = 0;
  pg.data1 = pg.data2 = pg.data3 = pg.data4 = 0;
  index_drop(p);
}

// Defaults are copied into each line as it is added; lines already on the page keep their own
// values.
void page_set_defaults(int p, int colour, int colour2, int selectable) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  pg.colour = colour;
  pg.colour2 = colour2;
  pg.selectable = selectable;
}

void page_set_data_defaults(int p, int data1, int data2) {
  if (!page_ok(p)) return;
  g_pages.pages[p].data1 = data1;
  g_pages.pages[p].data2 = data2;
}

// A null text adds an empty line. A text longer than the limit is ignored, and the line is
// silently not added when storage cannot grow.
void page_add_line(int p, const char *text) {
  if (!page_ok(p)) return;
  if (!text) text = "";
  size_t len = strlen(text);
  if (len > 0x7ffffff0u) return;
  add_line_raw(p, text, (int)len);
}

// Follows the end of a page that is being appended to: a view that shows
// the last line keeps showing it; a view scrolled back stays where it is.
static void follow_end(int p) {
  // k is the last line's position relative to first. With first 10, count 31 and 20 visible rows,
  // k is 20 == r, so first becomes 11 and the new last line moves into view. When k > r the view
  // was already scrolled back and stays put.
  if (!view_ok(p) || !g_pages.views[p].in_use) return;
  TextPage &pg = g_pages.pages[p];
  int k = pg.count - pg.first - 1;
  int r = page_visible_rows(p);
  if (k > r) return;
  if (k == r) pg.first++;
  page_refresh(p);
}

static void append_in_mode(int p, const char *s, int len) {
  TextPage &pg = g_pages.pages[p];
  // The previous call ended in the middle of a line, so text joins that line; when the last line
  // is empty, a new line is added instead.
  if (pg.append_continue && pg.count > 0 && pg.lines[pg.count - 1].length > 0)
    extend_last_line(pg, s, len);
  else
    add_line_raw(p, s, len);
  follow_end(p);
}

void page_append_text(int p, const char *text) {
  if (!page_ok(p) || !text) return;
  TextPage &pg = g_pages.pages[p];
  // Holds one line's printable characters; it is not terminated, since its length is passed along.
  char work[kAppendLineMax];
  int n = 0;
  for (const unsigned char *s = (const unsigned char *)text; *s; s++) {
    unsigned char c = *s;
    // CR, LF and CR LF each end one line; the pair may be split between calls.
    if (c == '\n' && pg.after_cr) {
      pg.after_cr = 0;
      continue;
    }
    pg.after_cr = 0;
    // A line end flushes the work even when it is empty, so "\n\n" adds two empty lines.
    if (c == '\r' || c == '\n') {
      append_in_mode(p, work, n);
      pg.append_continue = 0;
      n = 0;
      pg.after_cr = c == '\r';
      continue;
    }
    // Control characters (tab included) and bytes of 128 and above are dropped.
    if (c < 32 || c >= 128) continue;
    if (n == kAppendLineMax) {
      // A run longer than a working line goes on in the next line, so no
      // output is lost.
      append_in_mode(p, work, n);
      pg.append_continue = 0;
      n = 0;
    }
    work[n++] = (char)c;
  }
  // An unterminated tail is stored, and append_continue makes the next call continue that same
  // line.
  if (n > 0) {
    append_in_mode(p, work, n);
    pg.append_continue = 1;
  }
}

// Returns 1 when the line is inside the view's rows, telling the caller to redraw. A line that
// cannot grow keeps its old text, and a text over the limit changes nothing, but the return value
// is computed either way.
int page_replace_line(int p, int line, const char *text) {
  if (!page_ok(p)) return 0;
  TextPage &pg = g_pages.pages[p];
  if (line < 0 || line >= pg.count) return 0;
  if (!text) text = "";
  size_t len = strlen(text);
  if (len <= 0x7ffffff0u) {
    PageLine &l = pg.lines[line];
    if ((int)len <= l.length) {
      // memmove, because the text may overlap the line's own bytes. Example: shortening 10 to 6
      // characters adds 4 bytes of garbage.
      memmove(pg.text + l.offset, text, len);
      pg.text[l.offset + len] = 0;
      pg.text_garbage += l.length - (int)len;
      l.length = (int)len;
    } else {
      std::string copy;
      if (inside_buffer(pg, text)) {
        copy = text;
        text = copy.c_str();
      }
      if (reserve_text(pg, (long)len + 1)) {
        PageLine &m = pg.lines[line];
        pg.text_garbage += m.length + 1;
        m.offset = pg.text_used;
        m.length = (int)len;
        memcpy(pg.text + m.offset, text, len + 1);
        pg.text_used += (int)len + 1;
      }
    }
    maybe_compact(pg);
  }
  // With no view in use, rows is 0 and the result 0.
  int rows = view_ok(p) && g_pages.views[p].in_use ? page_visible_rows(p) : 0;
  return pg.first <= line && line < pg.first + rows ? 1 : 0;
}

void page_set_marked(int p, int line, int flag) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  if (line < 0 || line >= pg.count) return;
  pg.lines[line].marked = flag;
}

void page_clear_marks(int p) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  for (int i = 0; i < pg.count; i++) pg.lines[i].marked = 0;
}

int page_line_count(int p) { return page_ok(p) ? g_pages.pages[p].count : 0; }

// The leading 1 tells the caller that the line exists; a missing line gives all zeros.
LineData page_line_data(int p, int line) {
  const PageLine *l = page_line(p, line);
  if (!l) return LineData{0, 0, 0, 0, 0};
  return LineData{1, l->data1, l->data2, l->data3, l->data4};
}

const PageLine *page_line(int p, int line) {
  if (!page_ok(p)) return nullptr;
  const TextPage &pg = g_pages.pages[p];
  if (line < 0 || line >= pg.count) return nullptr;
  return &pg.lines[line];
}

// A missing line reads as "", so callers can use the result without a null check.
const char *page_line_text(int p, int line) {
  const PageLine *l = page_line(p, line);
  return l ? g_pages.pages[p].text + l->offset : "";
}

// Returns the first line at or after from whose data1 and data2 match, or -1. Example: if the
// tag's lines are {2, 7, 15} and from is 8, lower_bound gives 15.
int page_find_line(int p, int from, int data1, int data2) {
  if (!page_ok(p)) return -1;
  const TextPage &pg = g_pages.pages[p];
  if (from < 0) from = 0;
  if (from >= pg.count) return -1;
  PageIndex &index = g_index[p];
  if (!index.valid) {
    index.by_tags.clear();
    for (int i = 0; i < pg.count; i++)
      index.by_tags[tag_key(pg.lines[i].data1, pg.lines[i].data2)].push_back(i);
    index.valid = true;
  }
  auto it = index.by_tags.find(tag_key(data1, data2));
  if (it == index.by_tags.end()) return -1;
  const std::vector<int> &rows = it->second;
  auto at = std::lower_bound(rows.begin(), rows.end(), from);
  return at == rows.end() ? -1 : *at;
}

// Returns 1 when the file was replaced and 0 otherwise; on a failed write or rename, errno still
// holds the failing step's error after the cleanup.
int page_save(int p, const char *path) {
  if (!page_ok(p) || !path || !*path) return 0;
  const TextPage &pg = g_pages.pages[p];
  // Written beside the target and renamed over it, so that the file is
  // either the old one or the complete new one. A symbolic link is written
  // through: its target gets the new text, the link stays.
  std::string target = path;
  struct stat link;
  // When realpath fails, the given path is used as is.
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char *real = realpath(path, nullptr)) {
      target = real;
      free(real);
    }
  }
  path = target.c_str();
  // Renaming over a file needs only the folder's permission; a file the
  // user may not write (one kept read-only on purpose) is refused as
  // opening it for writing would be.
  if (access(path, F_OK) == 0 && access(path, W_OK) != 0) return 0;
  // mkstemp puts a unique temporary file in the target's folder, so the rename stays within one
  // file system.
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return 0;
  // umask can only be read by setting it, so it is set and at once restored.
  mode_t mask = umask(0);
  umask(mask);
  struct stat old;
  // An existing file keeps its permission bits; a new one gets 0666 less the umask.
  mode_t mode = stat(path, &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask);
  fchmod(fd, mode);
  FILE *f = fdopen(fd, "w");
  if (!f) {
    int err = errno;
    close(fd);
    unlink(temp.c_str());
    errno = err;
    return 0;
  }
  bool ok = true;
  for (int i = 0; i < pg.count && ok; i++) {
    const PageLine &l = pg.lines[i];
    // Each line is written with a trailing newline; the loop stops at the first failed write.
    if (fwrite(pg.text + l.offset, 1, (size_t)l.length, f) != (size_t)l.length || fputc('\n', f) == EOF)
      ok = false;
  }
  if (fflush(f) != 0) ok = false;
  if (fclose(f) != 0) ok = false;
  // The rename happens only after flush and close succeeded, so a partial file never replaces the
  // target.
  if (ok && rename(temp.c_str(), path) != 0) ok = false;
  if (!ok) {
    int err = errno;  // the caller reports why
    unlink(temp.c_str());
    errno = err;
  }
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Views

void page_view_setup(int v, int panel, int x, int y, int font, int line_height,
                     PageSelectCallback callback) {
  if (!view_ok(v)) return;
  PageView &view = g_pages.views[v];
  int height = view.panel_height;
  view = PageView{};
  view.in_use = 1;
  view.panel = panel;
  view.x = x;
  view.y = y;
  view.font = font;
  view.line_height = line_height;
  view.panel_height = height;
  view.held_row = -1;
  view.held_line = -1;
  view.repeat = 1;
  view.callback = callback;
  view.count = g_pages.pages[v].count;
  view.first = g_pages.pages[v].first;
}

void page_view_set_height(int v, int panel_height) {
  if (!view_ok(v)) return;
  g_pages.views[v].panel_height = panel_height;
}

int page_view_of_panel(int panel) {
  for (int v = 0; v < kPageViewCount; v++)
    if (g_pages.views[v].in_use && g_pages.views[v].panel == panel) return v;
  return -1;
}

// Example: panel height 200, y 20, line height 15 gives 180 / 15 + 1 = 13 rows; the + 1 counts the
// row that starts at y.
int page_visible_rows(int v) {
  if (!view_ok(v)) return 0;
  const PageView &view = g_pages.views[v];
  if (!view.in_use || view.line_height <= 0) return 0;
  int rows = (view.panel_height - view.y) / view.line_height + 1;
  return rows > 0 ? rows : 0;
}

// Rows actually drawn: at most the lines from first to the smaller of the view's and the page's
// counts. Example: count 30, first 25, 13 visible rows gives 5.
int page_view_rows(int v) {
  if (!view_ok(v)) return 0;
  const PageView &view = g_pages.views[v];
  int count = view.count < g_pages.pages[v].count ? view.count : g_pages.pages[v].count;
  int rows = page_visible_rows(v);
  if (count - view.first < rows) rows = count - view.first;
  return rows > 0 ? rows : 0;
}

// Spaces are not emitted but move x by the width of '0'. Leading spaces keep the first colour; a
// space after text switches all later characters to colour2 when it is set (>= 0). At most
// kPageDrawMax characters are laid out.
int page_row_layout(int v, int row, PageRowLayout *out) {
  assert(out);
  out->count = 0;
  if (!view_ok(v) || row < 0 || row >= page_view_rows(v)) return 0;
  const PageView &view = g_pages.views[v];
  const PageLine &l = g_pages.pages[v].lines[view.first + row];
  const char *text = g_pages.pages[v].text + l.offset;
  out->line = view.first + row;
  out->highlighted = l.marked || (l.selectable && row == view.held_row) ? 1 : 0;
  out->baseline = view.y + row * view.line_height + 0.5;
  auto palette = [](int c) { return c >= 0 && c < kTextPaletteCount ? c : 0; };
  int colour = palette(l.colour);
  int blank = text_char_width(view.font, '0');
  bool leading = true;
  int x = 0;
  for (int i = 0; i < l.length && i < kPageDrawMax; i++) {
    unsigned char c = (unsigned char)text[i];
    if (c == ' ') {
      if (!leading && l.colour2 >= 0) colour = palette(l.colour2);
      x += blank;
      continue;
    }
    leading = false;
    out->chars[out->count] = (char)c;
    out->x[out->count] = x;
    out->colour[out->count] = (unsigned char)colour;
    out->count++;
    x += text_char_width(view.font, c);
  }
  return 1;
}

// first may equal count, giving an empty view; anything past count goes back to 0. The view then
// takes the page's count and first.
void page_refresh(int p) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  if (pg.first > pg.count) pg.first = 0;
  if (!view_ok(p)) return;
  g_pages.views[p].count = pg.count;
  g_pages.views[p].first = pg.first;
}

// Codes: -1 and -2 move one line, -9 goes to the top, -10 to the bottom, and -11 and -12 move a
// page keeping two rows of overlap. With f 30 and r 13, -11 gives 19 and -12 gives 41. Returns 1
// only when first changed.
int page_scroll(int p, int code) {
  if (!view_ok(p) || !g_pages.views[p].in_use) return 0;
  TextPage &pg = g_pages.pages[p];
  int r = page_visible_rows(p), f = pg.first, n = pg.count;
  switch (code) {
  case -1: if (f > 0) f--; break;
  case -2: if (f + r < n) f++; break;
  case -9: if (f > 0) f = 0; break;
  case -10: if (f + r < n) f = n - r; break;
  case -11: if (f > 0) f = f - r + 2 > 0 ? f - r + 2 : 0; break;
  case -12: if (f + r < n) f = f + r - 2; break;
  default: return 0;
  }
  if (f == pg.first) return 0;
  pg.first = f;
  page_refresh(p);
  return 1;
}

int page_view_pick(int v, double y) {
  if (!view_ok(v) || !g_pages.views[v].in_use) return 0;
  PageView &view = g_pages.views[v];
  if (view.line_height <= 0) return 0;
  int rows = page_visible_rows(v);
  // Example: line height 15 and y 40 give (40 + 4.5 - 12) / 15 = 2.16, so row 2. Because of
  // truncation, values in (-1, 0) also give row 0.
  int row = (int)((y + 4.5 - 12) / view.line_height);  // truncated toward zero
  // A drag more than 5 rows past either edge scrolls a page; a drag just past an edge scrolls one
  // line.
  if (row >= rows + 5) page_scroll(v, -12);
  else if (row >= rows) page_scroll(v, -2);
  else if (row < -5) page_scroll(v, -11);
  else if (row < 0) page_scroll(v, -1);
  bool in_range = row >= 0 && row < rows;
  if (row > rows - 1) row = rows - 1;
  if (row < 0) row = 0;
  int line = g_pages.pages[v].first + row;
  // A pick on the held line while repeat is set is swallowed; inside the rows it clears repeat, so
  // the next pick of that line goes through and calls the callback again.
  if (line == view.held_line && view.repeat) {
    view.repeat = in_range ? 0 : 1;
    return 0;
  }
  view.repeat = 1;
  // The held line is first released (flag 0), then the new line is selected (flag 1). A pick
  // outside the rows releases, and holds the clamped row without a select call.
  if (view.held_line >= 0 && view.callback) view.callback(view.held_line, v, 0);
  if (in_range && view.callback) view.callback(line, v, 1);
  view.held_row = row;
  view.held_line = line;
  return 1;
}

int page_view_release(int v) {
  if (!view_ok(v)) return 0;
  PageView &view = g_pages.views[v];
  if (view.held_line < 0) return 0;
  int line = view.held_line;
  view.held_row = -1;
  view.held_line = -1;
  if (view.callback) view.callback(line, v, 0);
  return 1;
}

int column_drag_mode(int panel, int button) {
  const int left = 0, right = 2;
  // Only button values 0 and 2 start a drag; any other button or panel gives -1.
  if (button != left && button != right) return -1;
  if (panel == 4) return button == left ? 0 : 1;
  if (panel == 5) return button == left ? 2 : 1;
  if (panel == 6) return 3;
  return -1;
}

// Every mode keeps cw + aw unchanged. A move that would push a value under its minimum returns 0
// with the record untouched. Example for mode 3: cw 50 and d 10 give cw 40 and aw + 10; d 44 would
// leave cw 6 < 7, so 0.
int column_drag_apply(ViewRecord *r, int mode, int d) {
  assert(r);
  switch (mode) {
  case 0:
    // When cw would come within 6 of sw, sw moves down by d as well, unless that takes it under 7.
    if (r->cw - d <= r->sw + 6) {
      if (r->sw - d < 7) return 0;
      r->sw -= d;
    }
    r->cw -= d;
    r->aw += d;
    return 1;
  case 1:
    if (r->sw - d < 7 || r->aw + d < 13) return 0;
    r->cw -= d;
    r->sw -= d;
    r->aw += d;
    return 1;
  case 2:
    if (r->sw - d < 7) return 0;
    if (r->cw <= r->sw - d + 6) {
      if (r->aw + d < 7) return 0;
      r->sw -= d;
      r->cw -= d;
      r->aw += d;
      return 1;
    }
    r->sw -= d;
    return 1;
  case 3:
    if (r->cw - d < 7) return 0;
    r->cw -= d;
    r->aw += d;
    return 1;
  default:
    return 0;
  }
}

// ---------------------------------------------------------------------------
// Status lines

void status_place(int n, int panel, int x, int y, int align) {
  // -1 in any argument keeps that field's present value.
  if (!status_ok(n)) return;
  StatusLine &s = g_pages.status[n];
  if (panel != -1) s.panel = panel;
  if (x != -1) s.x = x;
  if (y != -1) s.y = y;
  if (align != -1) s.align = align;
}

void status_clear(int n) {
  if (!status_ok(n)) return;
  StatusLine &s = g_pages.status[n];
  s.text[0] = 0;
  s.length = 0;
  s.width = 0;
  s.in_use = false;
}

// A text that does not fit together with the terminator is dropped whole. Each character keeps its
// own font and colour, and the width grows by its advance. A null text clears the line.
void status_append(int n, const char *text, int font, int colour) {
  if (!status_ok(n)) return;
  if (!text) {
    status_clear(n);
    return;
  }
  StatusLine &s = g_pages.status[n];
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
}

// Example with panel width 400 and text width 120: align 2 treats x 10 as a right margin, giving
// 270; align 1 centres, giving 140; any other align starts at x.
int status_start_x(int n, int panel_width) {
  if (!status_ok(n)) return 0;
  const StatusLine &s = g_pages.status[n];
  if (s.align == 2) return panel_width - s.x - s.width;
  if (s.align == 1) return (int)std::floor((panel_width - s.width) / 2.0 + 0.5);
  return s.x;
}

// ---------------------------------------------------------------------------
// Bounded pages

long page_text_bytes(int p) {
  // Live bytes, terminators included; the garbage of replaced texts is not counted.
  if (!page_ok(p)) return 0;
  const TextPage &pg = g_pages.pages[p];
  return (long)pg.text_used - pg.text_garbage;
}

// Removes the oldest n lines (at most count) and returns how many went. Held selection and the tag
// index are dropped because line numbers shift.
int page_drop_first_lines(int p, int n, const char *marker) {
  if (!page_ok(p)) return 0;
  TextPage &pg = g_pages.pages[p];
  if (n > pg.count) n = pg.count;
  if (n <= 0) return 0;
  // The last line gone, raw text must not continue the marker.
  if (n == pg.count) pg.append_continue = 0;
  for (int i = 0; i < n; i++) pg.text_garbage += pg.lines[i].length + 1;
  memmove(pg.lines, pg.lines + n, (size_t)(pg.count - n) * sizeof(PageLine));
  pg.count -= n;
  int shift = n;
  // A marker inside the buffer could move with the reservation below, so such a marker becomes "".
  if (marker && inside_buffer(pg, marker)) marker = "";
  // The marker takes the slot of the first removed line; its text goes to
  // the end of the buffer like any added line. Without room it is left out.
  int len = marker ? (int)strlen(marker) : 0;
  if (marker && reserve_text(pg, (long)len + 1)) {
    // Lines shift down one to free slot 0; PageLine{} leaves the marker unmarked.
    memmove(pg.lines + 1, pg.lines, (size_t)pg.count * sizeof(PageLine));
    PageLine &l = pg.lines[0];
    l = PageLine{};
    l.offset = pg.text_used;
    l.length = len;
    memcpy(pg.text + pg.text_used, marker, (size_t)len + 1);
    pg.text_used += len + 1;
    l.colour = pg.colour;
    l.colour2 = pg.colour2;
    l.selectable = pg.selectable;
    l.data1 = pg.data1;
    l.data2 = pg.data2;
    l.data3 = pg.data3;
    l.data4 = pg.data4;
    pg.count++;
    shift = n - 1;
  }
  // The marker fills one removed slot: with first 50, dropping 20 plus a marker gives first 31.
  pg.first = pg.first > shift ? pg.first - shift : 0;
  index_drop(p);
  if (view_ok(p)) {
    PageView &v = g_pages.views[p];
    v.held_row = -1;
    v.held_line = -1;
  }
  maybe_compact(pg);
  page_refresh(p);
  return n;
}
