// Text pages: storage of tagged, coloured lines; no views and no drawing.
#include "text/page.h"

#include "text/platform.h"
#include "text/status.h"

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

#include "base/big_memory.h"
#include "base/file_replace.h"

PageStore g_pages;

const float kTextPalette[kTextPaletteCount][3] = {
    {1, 1, 1},     {1, 0.2f, 0.2f}, {1, 0.5f, 0},   {1, 1, 0},   {0.5f, 1, 0},
    {0, 1, 0},     {0, 1, 0.5f},    {0, 1, 1},      {0, 0.5f, 1}, {0.5f, 0.5f, 1},
    {0.5f, 0, 1},  {1, 0, 1},       {1, 0, 0.5f},
};

namespace {

constexpr int kTextStep = 5000;  // bytes
constexpr int kLineStep = 100;   // lines

// Per page: for each (data1, data2) the ascending line numbers carrying it.
// Built on the first lookup, extended as lines are added, dropped when the
// page is emptied.
struct PageIndex {
  bool valid = false;
  std::unordered_map<unsigned long long, std::vector<int>> by_tags;
};
PageIndex g_index[kPageCount];

unsigned long long tag_key(int data1, int data2) {
  return ((unsigned long long)(unsigned)data1 << 32) | (unsigned)data2;
}

bool page_ok(int p) { return p >= 0 && p < kPageCount; }

void index_drop(int p) {
  g_index[p].valid = false;
  g_index[p].by_tags.clear();
}

// Makes room for `extra` more bytes of text; false when memory runs out.
bool reserve_text(TextPage &pg, long extra) {
  long need = (long)pg.text_used + extra;
  if (need <= pg.text_capacity) return true;
  if (need > 0x7fffffffL - kTextStep) return false;
  // Whole steps, at least half the present size at a time, so that filling
  // a page of a large model copies its text a few times, not once per step.
  long want = need > pg.text_capacity + pg.text_capacity / 2L ? need : pg.text_capacity + pg.text_capacity / 2L;
  long cap = (want + kTextStep - 1) / kTextStep * kTextStep;
  if (cap > 0x7fffffffL) cap = need;
  char *grown = (char *)realloc(pg.text, (size_t)cap);
  if (!grown) return false;
  memory_prefer_huge_pages(grown, (size_t)cap);
  pg.text = grown;
  pg.text_capacity = (int)cap;
  return true;
}

bool reserve_line(TextPage &pg) {
  if (pg.count < pg.line_capacity) return true;
  const int most = 0x7fffffff / (int)sizeof(PageLine);
  if (pg.line_capacity > most - kLineStep) return false;
  long want = pg.line_capacity + (pg.line_capacity / 2 > kLineStep ? pg.line_capacity / 2 : kLineStep);
  int cap = (int)((want + kLineStep - 1) / kLineStep * kLineStep);
  if (cap > most) cap = pg.line_capacity + kLineStep;
  PageLine *grown = (PageLine *)realloc(pg.lines, (size_t)cap * sizeof(PageLine));
  if (!grown) return false;
  memory_prefer_huge_pages(grown, (size_t)cap * sizeof(PageLine));
  pg.lines = grown;
  pg.line_capacity = cap;
  return true;
}

// Text handed in may point into the page's own buffer (a line copied from
// the same page), which growing would move: such text is copied first.
bool inside_buffer(const TextPage &pg, const char *s) {
  return pg.text && s >= pg.text && s < pg.text + pg.text_capacity;
}

// Rewrites the buffer without the texts of replaced lines.
void compact_text(TextPage &pg) {
  int live = pg.text_used - pg.text_garbage;
  int cap = (live + kTextStep - 1) / kTextStep * kTextStep;
  if (cap < kTextStep) cap = kTextStep;
  char *fresh = (char *)malloc((size_t)cap);
  if (!fresh) return;
  int used = 0;
  for (int i = 0; i < pg.count; i++) {
    PageLine &l = pg.lines[i];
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
  if (pg.text_garbage > kTextStep && pg.text_garbage * 2 > pg.text_used) compact_text(pg);
}

// Lines added to a diverted page go to its file through this buffer and are
// not kept (page_save_composed).
constexpr int kDivertBuffer = 1 << 16;
struct Divert {
  FILE *file = nullptr;
  char *buffer = nullptr;
  int used = 0;
  bool failed = false;
};
Divert g_divert[kPageCount];

bool divert_flush(Divert &d) {
  if (!d.failed && d.used > 0 && fwrite(d.buffer, 1, (size_t)d.used, d.file) != (size_t)d.used) d.failed = true;
  d.used = 0;
  return !d.failed;
}

void divert_line(Divert &d, const char *s, int len) {
  if (d.failed) return;
  if (d.used + len + 1 > kDivertBuffer && !divert_flush(d)) return;
  if (len + 1 > kDivertBuffer) {
    if (fwrite(s, 1, (size_t)len, d.file) != (size_t)len || fputc('\n', d.file) == EOF) d.failed = true;
    return;
  }
  memcpy(d.buffer + d.used, s, (size_t)len);
  d.buffer[d.used + len] = '\n';
  d.used += len + 1;
}

// Adds a line with the page's defaults. False (page unchanged) when the
// storage cannot grow.
bool add_line_raw(int p, const char *s, int len) {
  if (g_divert[p].file) {
    divert_line(g_divert[p], s, len);
    return true;
  }
  TextPage &pg = g_pages.pages[p];
  std::string copy;
  if (inside_buffer(pg, s)) {
    copy.assign(s, (size_t)len);
    s = copy.c_str();
  }
  if (!reserve_line(pg) || !reserve_text(pg, (long)len + 1)) return false;
  PageLine &l = pg.lines[pg.count];
  l.offset = pg.text_used;
  l.length = len;
  memcpy(pg.text + pg.text_used, s, (size_t)len);
  pg.text[pg.text_used + len] = 0;
  pg.text_used += len + 1;
  l.colour = (signed char)(pg.colour >= 0 && pg.colour < kTextPaletteCount ? pg.colour : 0);
  l.colour2 = (signed char)(pg.colour2 < 0 ? -1 : pg.colour2 < kTextPaletteCount ? pg.colour2 : 0);
  l.selectable = pg.selectable != 0;
  l.marked = pg.marked != 0;
  l.data1 = pg.data1;
  l.data2 = pg.data2;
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
  bool at_end = l.offset + l.length + 1 == pg.text_used;
  if (at_end) {
    if (!reserve_text(pg, len)) return false;
    memcpy(pg.text + l.offset + l.length, s, (size_t)len);
    l.length += len;
    pg.text[l.offset + l.length] = 0;
    pg.text_used += len;
    return true;
  }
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

} // namespace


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
  if (g_pages.on_reset) g_pages.on_reset(p);
}

void page_free(int p) { page_init(p); }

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

void page_add_line(int p, const char *text) {
  if (!page_ok(p)) return;
  if (!text) text = "";
  size_t len = strlen(text);
  if (len > 0x7ffffff0u) return;
  add_line_raw(p, text, (int)len);
}
static void append_in_mode(int p, const char *s, int len) {
  TextPage &pg = g_pages.pages[p];
  if (pg.append_continue && pg.count > 0 && pg.lines[pg.count - 1].length > 0)
    extend_last_line(pg, s, len);
  else
    add_line_raw(p, s, len);
  if (g_pages.on_append) g_pages.on_append(p);
}

void page_append_text(int p, const char *text) {
  if (!page_ok(p) || !text) return;
  TextPage &pg = g_pages.pages[p];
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
    if (c == '\r' || c == '\n') {
      append_in_mode(p, work, n);
      pg.append_continue = 0;
      n = 0;
      pg.after_cr = c == '\r';
      continue;
    }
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
  if (n > 0) {
    append_in_mode(p, work, n);
    pg.append_continue = 1;
  }
}

int page_replace_line(int p, int line, const char *text) {
  if (!page_ok(p)) return 0;
  TextPage &pg = g_pages.pages[p];
  if (line < 0 || line >= pg.count) return 0;
  if (!text) text = "";
  size_t len = strlen(text);
  if (len <= 0x7ffffff0u) {
    PageLine &l = pg.lines[line];
    if ((int)len <= l.length) {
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
  int rows = g_pages.visible_rows ? g_pages.visible_rows(p) : 0;
  return pg.first <= line && line < pg.first + rows ? 1 : 0;
}

void page_set_marked(int p, int line, int flag) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  if (line < 0 || line >= pg.count) return;
  pg.lines[line].marked = flag != 0;
}

int page_line_count(int p) { return page_ok(p) ? g_pages.pages[p].count : 0; }

LineData page_line_data(int p, int line) {
  const PageLine *l = page_line(p, line);
  if (!l) return LineData{0, 0, 0};
  return LineData{1, l->data1, l->data2};
}

const PageLine *page_line(int p, int line) {
  if (!page_ok(p)) return nullptr;
  const TextPage &pg = g_pages.pages[p];
  if (line < 0 || line >= pg.count) return nullptr;
  return &pg.lines[line];
}

const char *page_line_text(int p, int line) {
  const PageLine *l = page_line(p, line);
  return l ? g_pages.pages[p].text + l->offset : "";
}

void page_index_build(int p) {
  if (!page_ok(p)) return;
  const TextPage &pg = g_pages.pages[p];
  PageIndex &index = g_index[p];
  if (index.valid) return;
  index.by_tags.clear();
  for (int i = 0; i < pg.count; i++)
    index.by_tags[tag_key(pg.lines[i].data1, pg.lines[i].data2)].push_back(i);
  index.valid = true;
}

int page_find_line(int p, int from, int data1, int data2) {
  if (!page_ok(p)) return -1;
  const TextPage &pg = g_pages.pages[p];
  if (from < 0) from = 0;
  if (from >= pg.count) return -1;
  page_index_build(p);
  PageIndex &index = g_index[p];
  auto it = index.by_tags.find(tag_key(data1, data2));
  if (it == index.by_tags.end()) return -1;
  const std::vector<int> &rows = it->second;
  auto at = std::lower_bound(rows.begin(), rows.end(), from);
  return at == rows.end() ? -1 : *at;
}

int page_save(int p, const char *path) {
  if (!page_ok(p) || !path || !*path) {
    errno = EINVAL;
    return 0;
  }
  // The file is replaced whole or not at all, links written through
  // (base/file_replace.h).
  FileWriter write_lines = [](FILE *f, void *context) {
    const TextPage &pg = *static_cast<const TextPage *>(context);
    for (int i = 0; i < pg.count; i++) {
      const PageLine &l = pg.lines[i];
      if (fwrite(pg.text + l.offset, 1, (size_t)l.length, f) != (size_t)l.length || fputc('\n', f) == EOF)
        return -1;
    }
    return 0;
  };
  if (file_replace(path, write_lines, &g_pages.pages[p], kReplaceDefault) == 0) return 1;
  return status_save_failed(path);
}

int page_save_composed(int p, const char *path, void (*compose)()) {
  if (!page_ok(p) || !path || !*path || !compose) {
    errno = EINVAL;
    return 0;
  }
  struct Job {
    int p;
    void (*compose)();
  } job = {p, compose};
  FileWriter write_composed = [](FILE *f, void *context) {
    const Job &j = *static_cast<const Job *>(context);
    Divert &d = g_divert[j.p];
    d = Divert{};
    d.buffer = (char *)malloc(kDivertBuffer);
    if (!d.buffer) return -1;
    d.file = f;
    // The composer sets the page's line defaults as it goes: the page keeps its own.
    TextPage &pg = g_pages.pages[j.p];
    const TextPage defaults = pg;
    j.compose();
    pg.colour = defaults.colour, pg.colour2 = defaults.colour2;
    pg.selectable = defaults.selectable, pg.marked = defaults.marked;
    pg.data1 = defaults.data1, pg.data2 = defaults.data2;
    bool ok = divert_flush(d);
    int err = errno;
    free(d.buffer);
    d = Divert{};
    errno = err;
    return ok ? 0 : -1;
  };
  if (file_replace(path, write_composed, &job, kReplaceDefault) == 0) return 1;
  return status_save_failed(path);
}

void page_redisplay(int p) {
  if (g_platform.post_panel && page_panel(p) >= 0) g_platform.post_panel(page_panel(p));
}

int page_reserve(int p, int lines, long bytes) {
  if (!page_ok(p) || lines < 0 || bytes < 0) return 0;
  if (g_divert[p].file) return 1; // lines go to the file
  TextPage &pg = g_pages.pages[p];
  if (!reserve_text(pg, bytes)) return 0;
  if (pg.count + lines > pg.line_capacity) {
    long want = (long)pg.count + lines;
    if (want > 0x7fffffffL / (long)sizeof(PageLine)) return 0;
    PageLine *grown = (PageLine *)realloc(pg.lines, (size_t)want * sizeof(PageLine));
    if (!grown) return 0;
    pg.lines = grown;
    pg.line_capacity = (int)want;
  }
  return 1;
}

void page_refresh(int p) {
  if (!page_ok(p)) return;
  TextPage &pg = g_pages.pages[p];
  if (pg.first > pg.count) pg.first = 0;
  if (g_pages.on_refresh) g_pages.on_refresh(p);
}

// ---------------------------------------------------------------------------
// Bounded pages

long page_text_bytes(int p) {
  if (!page_ok(p)) return 0;
  const TextPage &pg = g_pages.pages[p];
  return (long)pg.text_used - pg.text_garbage;
}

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
  if (marker && inside_buffer(pg, marker)) marker = "";
  // The marker takes the slot of the first removed line; its text goes to
  // the end of the buffer like any added line. Without room it is left out.
  int len = marker ? (int)strlen(marker) : 0;
  if (marker && reserve_text(pg, (long)len + 1)) {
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
    pg.count++;
    shift = n - 1;
  }
  pg.first = pg.first > shift ? pg.first - shift : 0;
  index_drop(p);
  // A line held in the page's view may be gone: the view lets it go.
  if (g_pages.on_reset) g_pages.on_reset(p);
  maybe_compact(pg);
  page_refresh(p);
  return n;
}
