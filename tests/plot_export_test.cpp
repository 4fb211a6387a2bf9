// The plot exported at the size the user chooses: the size dialog's
// starting values and its refusals, the SVG laid out for the size with text
// and lines to match, and the pieces a PNG of any size is put together from.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "plot/canvas.h"
#include "plot/exafs.h"
#include "plot/plot_export.h"
#include "plot/plot_png.h"
#include "plot/plot_window.h"
#include "process/chooser.h"
#include "shell/plot_export_dialog.h"
#include "shell/plot_menu.h"
#include "shell/plot_window_state.h"
#include "support/test_support.h"
#include "text/field_reason.h"
#include "text/platform.h"
#include "text/status.h"

namespace {

// The plot window's state, which the menus' commands work on too.
PlotState &plot = g_plot_window.plot;

std::string status_text(int n) {
  const StatusLine &s = g_status.lines[n];
  return std::string(s.text, size_t(s.length));
}

void fresh() {
  exafs_reset();
  plot_state_reset(plot);
  plot_menus_init();
  plot_projection(600, 240);
  for (int n = 0; n < kStatusCount; n++) status_clear(n);
}

struct Fields {
  char values[kFieldCount][kFieldChars] = {};
  int errors[kFieldCount] = {};
  int check(const char *width, const char *height) {
    snprintf(values[0], kFieldChars, "%s", width);
    snprintf(values[1], kFieldChars, "%s", height);
    return plot_export_dialog_check(kExportSizeFields, values, errors);
  }
};

TEST(ExportSize, TheDialogStartsAtTheDrawingAreaAndDefaultsToPaper) {
  fresh();
  char title[80], values[kExportSizeFields * 80];
  ASSERT_EQ(plot_menu_choose(PMENU_EXPORT, 2).action, PACT_EXPORT_DIALOG);
  plot_export_dialog_values(title, sizeof title, values);
  EXPECT_STREQ(title, "Size of the SVG (Default: paper, 1600 x 1000)");
  EXPECT_STREQ(values, "600");
  EXPECT_STREQ(values + 80, "240");
  // A drawing area below the smallest export starts at the smallest.
  plot_projection(150, 90);
  plot_export_dialog_values(title, sizeof title, values);
  EXPECT_STREQ(values, "200");
  EXPECT_STREQ(values + 80, "200");
  // "Default" is a figure for print, at least 1200 pixels wide.
  int w = 0, h = 0;
  ASSERT_TRUE(export_size_parse(kExportSizeDefaults[0], &w));
  ASSERT_TRUE(export_size_parse(kExportSizeDefaults[1], &h));
  EXPECT_GE(w, 1200);
  EXPECT_EQ(w, kExportPaperWidth);
  EXPECT_EQ(h, kExportPaperHeight);
  // Without the window's PNG writer there is no PNG export to offer.
  g_platform.png_save = nullptr;
  EXPECT_EQ(plot_menu_choose(PMENU_EXPORT, 1).action, PACT_NONE);
}

// Each field refuses what is not a whole number of pixels in the limits,
// naming itself; OK with both good keeps the size and asks for the file.
TEST(ExportSize, FieldsRefuseWhatIsNotAWholeNumberInTheLimits) {
  fresh();
  chooser_set_program("/nonexistent/velmora_open");
  struct Case {
    const char *width, *height;
    int bad_width, bad_height;
  } cases[] = {
      {"1600", "1000", 0, 0}, {" 800 ", "200", 0, 0}, {"8000", "8000", 0, 0},
      {"199", "1000", 1, 0},  {"1600", "8001", 0, 1}, {"12.5", "600", 1, 0},
      {"1e3", "600", 1, 0},   {"abc", "", 1, 1},      {"-300", "+300", 1, 1},
      {"0x300", "600 px", 1, 1}, {"99999999999999999999", "600", 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    field_reasons_clear();
    g_plot_window.export_size.width = g_plot_window.export_size.height = 0;
    Fields f;
    int kept = f.check(c.width, c.height);
    EXPECT_EQ(f.errors[0], c.bad_width);
    EXPECT_EQ(f.errors[1], c.bad_height);
    EXPECT_EQ(kept, c.bad_width || c.bad_height ? 1 : 0);
    EXPECT_STREQ(field_reason(0), c.bad_width ? "width: a whole number, 200 to 8000" : "");
    EXPECT_STREQ(field_reason(1), c.bad_height ? "height: a whole number, 200 to 8000" : "");
    if (!kept) {
      EXPECT_EQ(g_plot_window.export_size.width, atoi(c.width));
      EXPECT_EQ(g_plot_window.export_size.height, atoi(c.height));
    } else {
      EXPECT_EQ(g_plot_window.export_size.width, 0) << "a refused size is not kept";
    }
  }
  // OK asked the chooser for the chosen format's file.
  plot_menu_choose(PMENU_EXPORT, 2);
  Fields f;
  ASSERT_EQ(f.check("1600", "1000"), 0);
  EXPECT_EQ(g_chooser.pending_kind, kKindPlotExport);
  EXPECT_EQ(g_chooser.actions[kKindPlotExport], plot_export_write);
  chooser_set_program(nullptr);
}

// Attribute name="..." of the first element called tag.
std::string attribute(const std::string &svg, const std::string &tag, const std::string &name) {
  std::smatch m;
  if (!std::regex_search(svg, m, std::regex("<" + tag + "[^>]* " + name + "=\"([^\"]*)\""))) return "";
  return m[1];
}

// The SVG at a chosen size: that width and height, the picture laid out
// for it (the axes reach across it), text and lines larger on a figure for
// print; the window keeps its own layout.
TEST(ExportSvg, WrittenAtTheChosenSizeWithEverythingScaled) {
  fresh();
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  ASSERT_EQ(exafs_load(fixture_path("chi/feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  plot_rescale_after_load(plot, 1);
  std::string dir = scratch_dir();
  struct Case {
    int width, height;
    const char *font, *stroke;
  } cases[] = {{1600, 1000, "18", "2"}, {600, 240, "10", "1"}, {1200, 300, "12", "1"}, {250, 8000, "10", "1"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::string path = dir + "/plot.svg";
    ASSERT_EQ(plot_svg_export(plot, path.c_str(), c.width, c.height), 0);
    std::string svg = read_file_text(path);
    EXPECT_EQ(attribute(svg, "svg", "width"), std::to_string(c.width));
    EXPECT_EQ(attribute(svg, "svg", "height"), std::to_string(c.height));
    EXPECT_EQ(attribute(svg, "svg", "viewBox"), "0 0 " + std::to_string(c.width) + " " + std::to_string(c.height));
    EXPECT_EQ(attribute(svg, "text", "font-size"), c.font);
    EXPECT_EQ(attribute(svg, "path", "stroke-width"), c.stroke);
    // The farthest point drawn lies inside the picture, within its right
    // margin of the edge.
    double right = 0;
    std::regex number("[ML] ([0-9.]+) ([0-9.]+)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), number); it != std::sregex_iterator(); ++it)
      right = std::max(right, std::stod((*it)[1]));
    EXPECT_LE(right, c.width);
    EXPECT_GE(right, c.width - 30);
    EXPECT_EQ(g_canvas.layout.aw, 600) << "the window's layout is kept";
    EXPECT_EQ(g_canvas.layout.ah, 240);
  }
  EXPECT_EQ(plot_svg_export(plot, (dir + "/no/such/plot.svg").c_str(), 1600, 1000), 1);
  EXPECT_EQ(g_canvas.layout.aw, 600);
}

// Width and height from a PNG file's header.
bool png_size(const std::string &path, int *width, int *height) {
  std::string s = read_file_text(path);
  if (s.size() < 24 || s.compare(1, 3, "PNG") != 0 || s.compare(12, 4, "IHDR") != 0) return false;
  auto be32 = [&](size_t at) {
    return (unsigned char)s[at] << 24 | (unsigned char)s[at + 1] << 16 | (unsigned char)s[at + 2] << 8 |
           (unsigned char)s[at + 3];
  };
  *width = int(be32(16));
  *height = int(be32(20));
  return true;
}

// A PNG of any size from pieces of the drawing area: the pieces cover each
// pixel once, each lands where it belongs, and the file has exactly the
// chosen size.
TEST(ExportPng, PiecesMakeThePictureOfTheChosenSize) {
  struct Case {
    int width, height, tile_w, tile_h;
    size_t pieces;
  } cases[] = {
      {1600, 1000, 600, 240, 3 * 5}, {600, 240, 600, 240, 1}, {200, 200, 600, 240, 1},
      {601, 241, 600, 240, 4},       {1366, 7, 3, 5, 456 * 2},
  };
  std::string dir = scratch_dir();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<ExportTile> tiles = export_tiles(c.width, c.height, c.tile_w, c.tile_h);
    EXPECT_EQ(tiles.size(), c.pieces);
    // Each piece's pixels say where they belong; the picture is checked
    // against that.
    std::vector<unsigned char> picture(size_t(c.width) * c.height * 3, 0);
    std::vector<int> covered(size_t(c.width) * c.height, 0);
    for (const ExportTile &t : tiles) {
      ASSERT_LE(t.w, c.tile_w);
      ASSERT_LE(t.h, c.tile_h);
      std::vector<unsigned char> rgb(size_t(t.w) * t.h * 3);
      for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++) {
          unsigned char *p = &rgb[(size_t(y) * t.w + x) * 3];
          p[0] = (unsigned char)((t.x + x) % 251), p[1] = (unsigned char)((t.y + y) % 241), p[2] = 1;
          covered[size_t(t.y + y) * c.width + t.x + x]++;
        }
      export_tile_place(picture.data(), c.width, t, rgb.data());
    }
    for (size_t i = 0; i < covered.size(); i++) ASSERT_EQ(covered[i], 1) << "pixel " << i;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        const unsigned char *p = &picture[(size_t(y) * c.width + x) * 3];
        ASSERT_EQ(p[0], x % 251);
        ASSERT_EQ(p[1], y % 241);
        ASSERT_EQ(p[2], 1);
      }
    std::string path = dir + "/plot.png";
    ASSERT_EQ(png_write_rgb(path.c_str(), picture.data(), c.width, c.height), 0);
    int w = 0, h = 0;
    ASSERT_TRUE(png_size(path, &w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  EXPECT_TRUE(export_tiles(0, 100, 600, 240).empty());
  EXPECT_TRUE(export_tiles(100, 100, 0, 240).empty());
}

// A chosen size reaches the window's PNG writer; its failure is reported as
// every save's.
TEST(ExportPng, TheChosenSizeReachesTheWindowsWriter) {
  fresh();
  chooser_set_program("/nonexistent/velmora_open");
  static int asked_w, asked_h;
  g_platform.png_save = [](const char *path, int w, int h) {
    asked_w = w, asked_h = h;
    std::vector<unsigned char> rgb(size_t(w) * h * 3, 128);
    return png_write_rgb(path, rgb.data(), w, h);
  };
  ASSERT_EQ(plot_menu_choose(PMENU_EXPORT, 1).action, PACT_EXPORT_DIALOG);
  Fields f;
  ASSERT_EQ(f.check("1600", "1000"), 0);
  std::string dir = scratch_dir();
  g_chooser.actions[g_chooser.pending_kind]((dir + "/paper.png").c_str());
  EXPECT_EQ(asked_w, 1600);
  EXPECT_EQ(asked_h, 1000);
  int w = 0, h = 0;
  ASSERT_TRUE(png_size(dir + "/paper.png", &w, &h));
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1000);
  EXPECT_EQ(status_text(STATUS_MODE), "");
  g_chooser.actions[g_chooser.pending_kind]((dir + "/no/such/paper.png").c_str());
  EXPECT_EQ(status_text(STATUS_MODE), "Cannot save paper.png: No such file or directory");
  g_platform.png_save = nullptr;
  chooser_set_program(nullptr);
}

} // namespace
