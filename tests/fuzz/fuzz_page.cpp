// Streams arbitrary bytes into a text page in chunks, as child-program
// output arrives, with a view following the end; then checks that only
// printable characters were kept, none was lost, and that tag lookups
// agree with a plain scan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  size_t chunk = 1 + data[0];
  int rows_height = data[1];
  data += 2;
  size -= 2;
  page_free(2);
  page_view_setup(2, 6, 8, 17, 1, 16, nullptr);
  page_view_set_height(2, rows_height);
  std::string kept;
  bool replaced = false;
  for (size_t at = 0; at < size; at += chunk) {
    std::string piece;
    for (size_t i = at; i < size && i < at + chunk; i++) {
      unsigned char c = data[i];
      if (c == 0) continue;  // a C string ends there
      piece += (char)c;
      if (c >= 32 && c < 128) kept += (char)c;
      // tag the lines as they come, to exercise the index
      if (c == 0x7f) page_set_data_defaults(2, (int)(i % 3), (int)(i % 5));
    }
    page_append_text(2, piece.c_str());
    if (page_line_count(2) > 0 && piece.size() > 2 && piece[1] == '#') {
      page_replace_line(2, (unsigned char)piece[2] % page_line_count(2), piece.c_str() + 3);
      replaced = true;
    }
  }
  // Without replacements, every printable byte arrives, in order, and
  // nothing else.
  std::string joined;
  for (int i = 0; i < page_line_count(2); i++) joined += page_line_text(2, i);
  if (!replaced && joined != kept) abort();
  for (int d1 = 0; d1 < 3; d1++)
    for (int d2 = 0; d2 < 5; d2++) {
      int from = (d1 * 5 + d2) % (page_line_count(2) + 1);
      int expect = -1;
      for (int i = from; i < page_line_count(2); i++) {
        LineData d = page_line_data(2, i);
        if (d.data1 == d1 && d.data2 == d2) { expect = i; break; }
      }
      if (page_find_line(2, from, d1, d2) != expect) abort();
    }
  const PageView &v = g_page_views.views[2];
  if (v.first < 0 || v.first > page_line_count(2)) abort();
  return 0;
}
