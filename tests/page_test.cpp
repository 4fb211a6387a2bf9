// Text pages, page views and status lines.
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "view/view_record.h"

namespace {

std::vector<std::string> lines_of(int p) {
  std::vector<std::string> out;
  for (int i = 0; i < page_line_count(p); i++) out.push_back(page_line_text(p, i));
  return out;
}

// A view on page 2 with 18 visible rows: (300 - 17) / 16 + 1.
void setup_view_18() {
  page_init(2);
  page_view_setup(2, 6, 8, 17, 1, 16, nullptr);
  page_view_set_height(2, 300);
  ASSERT_EQ(page_visible_rows(2), 18);
}

void fill(int p, int n) {
  for (int i = 0; i < n; i++) page_add_line(p, ("line " + std::to_string(i)).c_str());
  page_refresh(p);
}

} // namespace

TEST(Page, AppendTextSplitsRawStreamIntoLines) {
  struct Case {
    std::vector<const char *> chunks;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"abc", "def\r"}, {"abcdef"}},
      {{"x\ry\r"}, {"x", "y"}},
      {{"\r"}, {""}},
      {{"a\tb\r\n"}, {"ab"}},
      // FEFF on Linux ends its lines with a line feed alone.
      {{"one\ntwo\n"}, {"one", "two"}},
      {{"a\r\n\r\nb\n"}, {"a", "", "b"}},
      // a CR LF pair split between two reads of a pipe is still one line end
      {{"a\r", "\nb\r\n"}, {"a", "b"}},
      {{"Zn\xc5\x01 K\x7f\r"}, {"Zn K\x7f"}},
      // continuing onto a blank last line starts a new line instead
      {{"\r", "ab", "cd"}, {"", "abcd"}},
      {{"ab", "", "cd\nef"}, {"abcd", "ef"}},
  };
  for (const Case &c : cases) {
    page_init(3);
    std::string label;
    for (const char *chunk : c.chunks) {
      page_append_text(3, chunk);
      label += std::string("[") + chunk + "]";
    }
    EXPECT_EQ(lines_of(3), c.lines) << label;
  }
}

TEST(Page, AppendTextSplitsLongRunsWithoutLosingText) {
  page_init(3);
  std::string run;
  for (int i = 0; i < 1200; i++) run += (char)('a' + i % 26);
  page_append_text(3, (run + "\n").c_str());
  ASSERT_EQ(page_line_count(3), 3);
  EXPECT_EQ(strlen(page_line_text(3, 0)), (size_t)kAppendLineMax);
  EXPECT_EQ(std::string(page_line_text(3, 0)) + page_line_text(3, 1) + page_line_text(3, 2), run);
  // exactly one working line's worth ends in one line
  page_init(3);
  page_append_text(3, (std::string(kAppendLineMax, 'x') + "\r").c_str());
  EXPECT_EQ(lines_of(3), std::vector<std::string>{std::string(kAppendLineMax, 'x')});
}

// Line records are kept small: colours outside the palette are stored as
// the colour they draw as, flags as 0 or 1.
TEST(Page, LineRecordsStoreColoursAndFlagsAsTheyDraw) {
  page_init(4);
  struct Case {
    int colour, colour2, selectable;
    int stored_colour, stored_colour2, stored_selectable;
  } cases[] = {{12, 0, 1, 12, 0, 1}, {13, 13, 7, 0, 0, 1}, {-5, -7, 0, 0, -1, 0}, {300, 1000, -1, 0, 0, 1}};
  for (const Case &c : cases) {
    page_set_defaults(4, c.colour, c.colour2, c.selectable);
    page_add_line(4, "x");
    const PageLine *l = page_line(4, page_line_count(4) - 1);
    EXPECT_EQ(l->colour, c.stored_colour) << c.colour;
    EXPECT_EQ(l->colour2, c.stored_colour2) << c.colour2;
    EXPECT_EQ(l->selectable, c.stored_selectable) << c.selectable;
  }
  page_set_marked(4, 0, 256);
  EXPECT_EQ(page_line(4, 0)->marked, 1);
}

// page_save_composed writes what a composer adds to the page, as page_save
// writes the page, and keeps none of it: the page and its line defaults stay.
TEST(Page, SaveComposedWritesTheLinesWithoutKeepingThem) {
  static const std::string long_line(70000, 'w'); // longer than the write buffer
  auto compose = [] {
    page_set_defaults(3, 5, 3, 1);
    page_set_data_defaults(3, 1, 9);
    page_add_line(3, "TITLE composed");
    for (int i = 0; i < 20000; i++) page_add_line(3, (std::to_string(i) + " atom").c_str());
    page_add_line(3, "");
    page_add_line(3, long_line.c_str());
    page_add_line(3, "END");
  };
  std::string dir = scratch_dir();
  page_init(3);
  compose();
  ASSERT_EQ(page_save(3, (dir + "/kept.inp").c_str()), 1);

  page_init(3);
  page_set_defaults(3, 2, -1, 0);
  page_add_line(3, "already here");
  write_file_text(dir + "/out.inp", "old\n");
  ASSERT_EQ(page_save_composed(3, (dir + "/out.inp").c_str(), +compose), 1);
  EXPECT_EQ(read_file_text(dir + "/out.inp"), read_file_text(dir + "/kept.inp"));
  ASSERT_EQ(page_line_count(3), 1);
  EXPECT_STREQ(page_line_text(3, 0), "already here");
  page_add_line(3, "next");
  EXPECT_EQ(page_line(3, 1)->colour, 2);
  EXPECT_EQ(page_line_data(3, 1).data1, 0);

  // a file that cannot be written: nothing is left, the page is as it was
  errno = 0;
  EXPECT_EQ(page_save_composed(3, (dir + "/missing/out.inp").c_str(), +compose), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(page_line_count(3), 2);
  // a composer that adds nothing gives an empty file
  ASSERT_EQ(page_save_composed(3, (dir + "/out.inp").c_str(), +[] {}), 1);
  EXPECT_EQ(read_file_text(dir + "/out.inp"), "");
}

TEST(Page, AddLineTakesDefaultsAndEmptyResetsThem) {
  page_init(4);
  page_set_defaults(4, 5, 3, 0);
  page_set_data_defaults(4, 1, 42);
  page_add_line(4, "atom");
  page_add_line(4, nullptr);
  ASSERT_EQ(lines_of(4), (std::vector<std::string>{"atom", ""}));
  const PageLine *l = page_line(4, 0);
  EXPECT_EQ(l->colour, 5);
  EXPECT_EQ(l->colour2, 3);
  EXPECT_EQ(l->selectable, 0);
  LineData d = page_line_data(4, 1);
  EXPECT_EQ(d.ok, 1);
  EXPECT_EQ(d.data1, 1);
  EXPECT_EQ(d.data2, 42);
  EXPECT_EQ(page_line_data(4, 2).ok, 0);
  EXPECT_EQ(page_line_data(4, -1).ok, 0);
  EXPECT_STREQ(page_line_text(4, 7), "");

  page_set_marked(4, 1, 1);
  EXPECT_EQ(page_line(4, 1)->marked, 1);

  page_free(4);
  EXPECT_EQ(page_line_count(4), 0);
  page_add_line(4, "plain");
  l = page_line(4, 0);
  EXPECT_EQ(l->colour, 0);
  EXPECT_EQ(l->colour2, -1);
  EXPECT_EQ(l->selectable, 1);
  EXPECT_EQ(l->data1, 0);
  EXPECT_EQ(l->data2, 0);
}

TEST(Page, SlotsOutOfRangeAreIgnored) {
  page_add_line(-1, "x");
  page_add_line(kPageCount, "x");
  page_append_text(kPageCount, "x\n");
  EXPECT_EQ(page_line_count(kPageCount), 0);
  EXPECT_EQ(page_find_line(-1, 0, 0, 0), -1);
  EXPECT_EQ(page_save(kPageCount, (scratch_dir() + "/x").c_str()), 0);
  status_set(kStatusCount, "x", 1, 0);
  status_place(-1, 0, 0, 0, 0);
}

TEST(Page, ReplaceLineKeepsAttributesAndSurvivesGrowth) {
  page_init(5);
  page_set_defaults(5, 3, -1, 1);
  page_set_data_defaults(5, 1, 7);
  page_add_line(5, "short");
  page_add_line(5, "second");
  page_replace_line(5, 0, "a much longer text than before");
  page_replace_line(5, 1, "2nd");
  EXPECT_EQ(lines_of(5), (std::vector<std::string>{"a much longer text than before", "2nd"}));
  EXPECT_EQ(page_line(5, 0)->colour, 3);
  EXPECT_EQ(page_line(5, 0)->data2, 7);
  // a line's own text, or another line of the same page, as the new text
  for (int i = 0; i < 3000; i++) page_add_line(5, page_line_text(5, 0));
  page_replace_line(5, 1, page_line_text(5, 0));
  EXPECT_STREQ(page_line_text(5, 1), "a much longer text than before");
  EXPECT_STREQ(page_line_text(5, 3000), "a much longer text than before");
  // many replacements keep the text intact while the buffer is compacted
  auto text_for = [](int i) { return "replacement " + std::to_string(i) + std::string(i % 50, '+'); };
  for (int i = 0; i < 20000; i++) page_replace_line(5, i % 3001, text_for(i).c_str());
  long live = 0;
  for (int i = 0; i < 3001; i++) {
    int last = 20000 - 3001 + ((i - (20000 - 3001)) % 3001 + 3001) % 3001;
    ASSERT_EQ(page_line_text(5, i), text_for(last)) << i;
    live += (long)text_for(last).size() + 1;
  }
  EXPECT_LE(g_pages.pages[5].text_capacity, 2 * live + 20000);
  EXPECT_EQ(g_pages.pages[5].text_capacity % 5000, 0);
  EXPECT_EQ(page_replace_line(5, 3001, "x"), 0);
}

TEST(Page, ReplaceLineReportsWhetherTheLineIsVisible) {
  setup_view_18();
  fill(2, 40);
  page_scroll(2, -2);  // first = 1
  EXPECT_EQ(page_replace_line(2, 0, "x"), 0);
  EXPECT_EQ(page_replace_line(2, 1, "x"), 1);
  EXPECT_EQ(page_replace_line(2, 18, "x"), 1);
  EXPECT_EQ(page_replace_line(2, 19, "x"), 0);
}

TEST(Page, FindLineMatchesForwardScan) {
  std::mt19937 rng(7);
  page_init(1);
  auto scan = [](int from, int d1, int d2) {
    for (int i = from < 0 ? 0 : from; i < page_line_count(1); i++) {
      LineData d = page_line_data(1, i);
      if (d.data1 == d1 && d.data2 == d2) return i;
    }
    return -1;
  };
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 2000; i++) {
      page_set_data_defaults(1, (int)(rng() % 3), (int)(rng() % 50) - 1);
      page_add_line(1, "x");
    }
    for (int q = 0; q < 2000; q++) {
      int from = (int)(rng() % 7000) - 10, d1 = (int)(rng() % 4), d2 = (int)(rng() % 52) - 1;
      ASSERT_EQ(page_find_line(1, from, d1, d2), scan(from, d1, d2)) << from << " " << d1 << " " << d2;
    }
    if (round == 1) page_free(1);
  }
}

TEST(Page, SaveWritesLinesAndReplacesAtomically) {
  std::string dir = scratch_dir();
  std::string path = dir + "/out.inp";
  page_init(0);
  page_add_line(0, "TITLE x");
  page_add_line(0, "");
  page_add_line(0, "END");
  write_file_text(path, "old content that is longer than the new one\n");
  ASSERT_EQ(page_save(0, path.c_str()), 1);
  EXPECT_EQ(read_file_text(path), "TITLE x\n\nEND\n");

  page_init(0);
  ASSERT_EQ(page_save(0, path.c_str()), 1);
  EXPECT_EQ(read_file_text(path), "");

  // a link to the file is written through and stays a link
  std::string link = dir + "/feff.inp";
  ASSERT_EQ(symlink("out.inp", link.c_str()), 0);
  page_add_line(0, "through the link");
  ASSERT_EQ(page_save(0, link.c_str()), 1);
  EXPECT_EQ(read_file_text(path), "through the link\n");
  char target[64] = {};
  EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "out.inp");

  // A failure keeps errno for the caller and tells the window's user on
  // the mode line, naming the file.
  status_clear(1);
  errno = 0;
  EXPECT_EQ(page_save(0, (dir + "/missing/out.inp").c_str()), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_STREQ(g_status.lines[1].text, "Cannot save out.inp: No such file or directory");
  // a file kept read-only is left alone, also when root saves
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  errno = 0;
  EXPECT_EQ(page_save(0, path.c_str()), 0);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(read_file_text(path), "through the link\n");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // a device or a named pipe that no one reads is refused at once, never
  // replaced by a file and never waited on ("Save INP" onto a pipe would
  // freeze the window); root checks a private null device: the system's
  // must never be at stake
  std::string null_device = "/dev/null";
  if (geteuid() == 0 && mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) null_device = dir + "/null";
  std::string fifo = dir + "/pipe.inp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Special {
    std::string path;
    const char *message;
    bool (*still)(mode_t);
  } specials[] = {
      {null_device, "Cannot save null: not a regular file", [](mode_t m) { return S_ISCHR(m) != 0; }},
      {fifo, "Cannot save pipe.inp: not a regular file", [](mode_t m) { return S_ISFIFO(m) != 0; }},
  };
  for (const Special &s : specials) {
    status_clear(1);
    EXPECT_EQ(page_save(0, s.path.c_str()), 0) << s.path;
    EXPECT_STREQ(g_status.lines[1].text, s.message);
    struct stat st;
    ASSERT_EQ(lstat(s.path.c_str(), &st), 0);
    EXPECT_TRUE(s.still(st.st_mode)) << s.path;
  }
  if (null_device != "/dev/null") unlink(null_device.c_str());
  unlink(fifo.c_str());
  // nothing but the saved file and the link is left in the folder, hidden
  // temporaries included
  int entries = 0;
  DIR *d = opendir(dir.c_str());
  while (dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) entries++;
  closedir(d);
  EXPECT_EQ(entries, 2);
}

TEST(PageView, ScrollCodes) {
  struct Case { int first, code, expect; };
  const Case cases[] = {
      {0, -12, 16}, {16, -12, 32}, {82, -12, 82}, {80, -12, 96},
      {20, -11, 4}, {10, -11, 0}, {0, -11, 0},
      {5, -1, 4}, {0, -1, 0}, {5, -2, 6}, {82, -2, 82},
      {40, -9, 0}, {0, -10, 82}, {82, -10, 82}, {40, 7, 40},
  };
  for (const Case &c : cases) {
    setup_view_18();
    fill(2, 100);
    g_pages.pages[2].first = c.first;
    page_refresh(2);
    page_scroll(2, c.code);
    EXPECT_EQ(g_pages.pages[2].first, c.expect) << c.first << " code " << c.code;
    EXPECT_EQ(g_page_views.views[2].first, c.expect);
  }
}

TEST(PageView, FollowsTheEndUntilScrolledBack) {
  setup_view_18();
  for (int i = 0; i < 100; i++) {
    page_append_text(2, ("output " + std::to_string(i) + "\n").c_str());
    const PageView &v = g_page_views.views[2];
    ASSERT_EQ(v.count, i + 1);
    // the last line is always among the rows drawn
    ASSERT_LT(v.count - 1 - v.first, page_visible_rows(2));
    ASSERT_GE(v.count - 1 - v.first, 0);
  }
  page_scroll(2, -11);
  int first = g_pages.pages[2].first;
  page_append_text(2, "more\nand more\n");
  EXPECT_EQ(g_pages.pages[2].first, first);
  EXPECT_EQ(g_page_views.views[2].count, 100);  // not refreshed while scrolled back
  EXPECT_EQ(page_line_count(2), 102);
  // lines added directly appear at the next refresh
  page_refresh(2);
  EXPECT_EQ(g_page_views.views[2].count, 102);
  EXPECT_EQ(page_view_rows(2), 18);
}

namespace {
std::vector<std::pair<int, int>> g_calls;
void record(int line, int page, int state) { g_calls.push_back({line, state}); }
} // namespace

TEST(PageView, RowPicking) {
  page_init(1);
  page_view_setup(1, 5, 8, 17, 1, 16, record);
  page_view_set_height(1, 300);
  fill(1, 100);
  g_calls.clear();
  EXPECT_EQ(page_view_pick(1, 7.5), 1);
  EXPECT_EQ(g_page_views.views[1].held_row, 0);
  EXPECT_EQ(page_view_pick(1, 30), 1);
  EXPECT_EQ(g_page_views.views[1].held_row, 1);
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{0, 1}, {0, 0}, {1, 1}}));

  // the same line again: the first repeat only clears the flag
  g_calls.clear();
  EXPECT_EQ(page_view_pick(1, 31), 0);
  EXPECT_TRUE(g_calls.empty());

  // below the last row: a line down, the last row held
  g_calls.clear();
  page_view_pick(1, 300);
  EXPECT_EQ(g_pages.pages[1].first, 1);
  EXPECT_EQ(g_page_views.views[1].held_line, 18);
  // far below: a page down; far above: a page up; just above: a line up
  page_view_pick(1, 400);
  EXPECT_EQ(g_pages.pages[1].first, 17);
  page_view_pick(1, -100);
  EXPECT_EQ(g_pages.pages[1].first, 1);
  page_view_pick(1, -10);
  EXPECT_EQ(g_pages.pages[1].first, 0);
  EXPECT_EQ(g_page_views.views[1].held_line, 0);
  // out-of-range rows announce no new line
  for (auto [line, state] : g_calls) EXPECT_EQ(state, 0) << line;

  g_calls.clear();
  EXPECT_EQ(page_view_release(1), 1);
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(g_page_views.views[1].held_row, -1);
  EXPECT_EQ(page_view_release(1), 0);
  EXPECT_EQ(page_view_of_panel(5), 1);
  EXPECT_EQ(page_view_of_panel(7), -1);
}

TEST(PageView, ColumnBorderDrag) {
  struct Case { int mode, cw, sw, aw, d, applied, cw2, sw2, aw2; };
  const Case cases[] = {
      // mode 0: left panel of the structure column, left button
      {0, 300, 150, 600, 20, 1, 280, 150, 620},
      {0, 300, 280, 600, 20, 1, 280, 260, 620},    // would squeeze the left panel: the right one gives way
      {0, 300, 150, 600, 145, 0, 300, 150, 600},   // right panel would fall below 7
      // mode 1: right button, both panels move
      {1, 300, 150, 600, 20, 1, 280, 130, 620},
      {1, 300, 150, 600, 144, 0, 300, 150, 600},
      {1, 300, 150, 600, -590, 0, 300, 150, 600},  // drawing area would fall below 13
      // mode 2: right panel, left button
      {2, 300, 150, 600, 20, 1, 300, 130, 600},
      {2, 300, 150, 600, -150, 1, 450, 300, 450},  // reaching the left panel pushes the column
      {2, 300, 150, 600, 144, 0, 300, 150, 600},
      // mode 3: the plot window's single column
      {3, 300, 0, 600, 50, 1, 250, 0, 650},
      {3, 300, 0, 600, 294, 0, 300, 0, 600},
  };
  for (const Case &c : cases) {
    ViewRecord r{};
    r.cw = c.cw, r.sw = c.sw, r.aw = c.aw;
    EXPECT_EQ(column_drag_apply(&r, c.mode, c.d), c.applied) << c.mode << " " << c.d;
    EXPECT_EQ(r.cw, c.cw2) << c.mode << " " << c.d;
    EXPECT_EQ(r.sw, c.sw2) << c.mode << " " << c.d;
    EXPECT_EQ(r.aw, c.aw2) << c.mode << " " << c.d;
  }
  EXPECT_EQ(column_drag_mode(4, 0), 0);
  EXPECT_EQ(column_drag_mode(4, 2), 1);
  EXPECT_EQ(column_drag_mode(5, 2), 1);
  EXPECT_EQ(column_drag_mode(5, 0), 2);
  EXPECT_EQ(column_drag_mode(6, 2), 3);
  EXPECT_EQ(column_drag_mode(6, 1), -1);
  EXPECT_EQ(column_drag_mode(0, 0), -1);
}

TEST(Status, AppendMeasuresAndRefusesOverflow) {
  status_set(3, "Zn", 1, 5);
  status_append(3, " (1:0)", 0, 3);
  const StatusLine &s = g_status.lines[3];
  EXPECT_TRUE(s.in_use);
  EXPECT_STREQ(s.text, "Zn (1:0)");
  EXPECT_EQ(s.width, text_width(1, "Zn") + text_width(0, " (1:0)"));
  EXPECT_EQ(s.colour[0], 5);
  EXPECT_EQ(s.colour[2], 3);
  EXPECT_EQ(s.font[7], 0);
  // Helvetica 12 widths as the toolkit reports them
  EXPECT_EQ(text_width(1, "Zn"), 16);
  EXPECT_EQ(text_char_width(3, 'i'), 8);
  EXPECT_EQ(text_char_width(2, 'W'), 18);
  status_set(4, "W", 3, 0);  // the fixed font is measured as Helvetica 12
  EXPECT_EQ(g_status.lines[4].width, text_char_width(1, 'W'));

  status_set(3, std::string(95, 'a').c_str(), 1, 0);
  status_append(3, "bbbbb", 1, 0);
  EXPECT_EQ(std::string(s.text), std::string(95, 'a'));
  status_append(3, "bbbb", 1, 0);
  EXPECT_EQ(s.length, 99);

  status_append(3, nullptr, 1, 0);
  EXPECT_FALSE(s.in_use);
  EXPECT_EQ(s.width, 0);
}

TEST(Status, PlacementAndStart) {
  status_place(0, 1, 5, 17, 2);
  status_place(0, -1, 9, -1, -1);
  const StatusLine &s = g_status.lines[0];
  EXPECT_EQ(s.panel, 1);
  EXPECT_EQ(s.x, 9);
  EXPECT_EQ(s.y, 17);
  EXPECT_EQ(s.align, 2);
  status_set(0, "Zn", 1, 0);  // 16 pixels
  EXPECT_EQ(status_start_x(0, 200), 200 - 9 - 16);
  status_place(0, -1, -1, -1, 1);
  EXPECT_EQ(status_start_x(0, 201), 93);  // (201 - 16) / 2 + 0.5 rounded
  status_place(0, -1, -1, -1, 0);
  EXPECT_EQ(status_start_x(0, 201), 9);
}

TEST(PageView, RowLayoutForDrawing) {
  page_init(1);
  page_view_setup(1, 5, 8, 17, 1, 16, nullptr);
  page_view_set_height(1, 300);
  page_set_defaults(1, 5, 3, 1);
  page_add_line(1, "  1  Zn x");
  page_set_defaults(1, 40, -1, 0);  // a palette index out of range draws as 0
  page_add_line(1, std::string(150, 'w').c_str());
  page_refresh(1);
  PageRowLayout r;
  ASSERT_EQ(page_row_layout(1, 0, &r), 1);
  const int zero = text_char_width(1, '0');  // 7 in Helvetica 12
  EXPECT_EQ(r.baseline, 17.5);
  EXPECT_EQ(std::string(r.chars, r.count), "1Znx");
  EXPECT_EQ(r.x[0], 2 * zero);
  EXPECT_EQ(r.x[1], 2 * zero + text_char_width(1, '1') + 2 * zero);
  EXPECT_EQ(r.x[3], r.x[1] + text_char_width(1, 'Z') + text_char_width(1, 'n') + zero);
  // leading blanks keep the first colour; a later blank switches to colour2
  EXPECT_EQ(r.colour[0], 5);
  EXPECT_EQ(r.colour[1], 3);
  EXPECT_EQ(r.colour[3], 3);
  EXPECT_EQ(r.highlighted, 0);
  ASSERT_EQ(page_row_layout(1, 1, &r), 1);
  EXPECT_EQ(r.count, kPageDrawMax);
  EXPECT_EQ(r.colour[0], 0);
  EXPECT_EQ(r.baseline, 33.5);
  EXPECT_EQ(page_row_layout(1, 2, &r), 0);

  // held rows highlight only selectable lines; marked lines always
  page_view_pick(1, 7.5);
  page_view_pick(1, 7.5);
  page_row_layout(1, 0, &r);
  EXPECT_EQ(r.highlighted, 1);
  page_view_pick(1, 30);
  page_row_layout(1, 1, &r);
  EXPECT_EQ(r.highlighted, 0);
  page_set_marked(1, 1, 1);
  page_row_layout(1, 1, &r);
  EXPECT_EQ(r.highlighted, 1);
}
