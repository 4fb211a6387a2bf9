// The element table and the symbol rules of the structure readers.
#include "model/elements.h"
#include "model/element_colours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

class Elements : public ::testing::Test {
protected:
  void SetUp() override { elements_load(); }
};

TEST_F(Elements, Entries) {
  struct Case {
    int z;
    const char *symbol, *name;
    float radius;
    int red, green, blue; // -1 = default colour
  } cases[] = {
      {1, "H", "Hydrogen", 1.185f, 200, 70, 50},
      {2, "He", "Helium", 1.785f, -1, 0, 0},
      {6, "C", "Carbon", 1.75f, 180, 180, 180},      // radius B
      {8, "O", "Oxygen", 1.4f, 0, 0, 180},
      {13, "Al", "Aluminum", 1.4318f, -1, 0, 0},
      {14, "Si", "Silicon", 2.0f, -1, 0, 0},
      {16, "S", "Sulfur", 1.85f, 230, 180, 0},
      {26, "Fe", "Iron", 1.2411f, 150, 75, 0},        // radius A, own colour
      {27, "Co", "Colbalt", 1.2535f, 220, 60, 220},
      {30, "Zn", "Zinc", 1.3325f, -1, 0, 0},
      {42, "Mo", "Molybdenum", 1.3626f, 90, 90, 160},
      {55, "Cs", "Caesium", 2.6325f, -1, 0, 0},
      {92, "U", "Uranium", 1.5683f, -1, 0, 0},
      {93, "Np", "Neptunium", 1.8f, -1, 0, 0},        // no radius: 1.8
      {95, "Am", "Americanium", 1.8f, -1, 0, 0},
      {109, "Mt", "Meitnerium", 1.8f, -1, 0, 0},
  };
  for (auto &c : cases) {
    const ElementEntry &e = g_elements.entries[c.z];
    SCOPED_TRACE(c.z);
    EXPECT_STREQ(e.symbol, c.symbol);
    EXPECT_STREQ(e.name, c.name);
    EXPECT_EQ(e.radius, c.radius);
    if (c.red < 0) {
      EXPECT_EQ(e.red, 114 / 255.0f);
      EXPECT_EQ(e.green, 227 / 255.0f);
      EXPECT_EQ(e.blue, 234 / 255.0f);
    } else {
      EXPECT_EQ(e.red, c.red / 255.0f);
      EXPECT_EQ(e.green, c.green / 255.0f);
      EXPECT_EQ(e.blue, c.blue / 255.0f);
    }
  }
  const ElementEntry &dummy = g_elements.entries[0];
  EXPECT_STREQ(dummy.name, "");
  EXPECT_STREQ(dummy.symbol, "");
  EXPECT_EQ(dummy.radius, 0.0f);
  EXPECT_STREQ(g_elements.symbol_padded[0], "");
  for (int z = 1; z < kElementCount; z++) {
    EXPECT_GT(g_elements.entries[z].radius, 0.0f) << z;
    EXPECT_GE(std::strlen(g_elements.entries[z].name), 3u) << z;
  }
  int want[6] = {1, 6, 7, 8, 16, 32};
  for (int k = 0; k < 6; k++) EXPECT_EQ(common_elements[k], want[k]);
}

TEST_F(Elements, SymbolTables) {
  struct Case { int z; const char *padded, *upper; } cases[] = {
      {6, "C ", "C "}, {30, "Zn", "ZN"}, {17, "Cl", "CL"}, {1, "H ", "H "}, {109, "Mt", "MT"},
  };
  for (auto &c : cases) {
    EXPECT_STREQ(g_elements.symbol_padded[c.z], c.padded);
    EXPECT_STREQ(g_elements.symbol_upper[c.z], c.upper);
  }
  // Every symbol is unique in both forms, so a two-letter lookup finds itself.
  for (int z = 1; z < kElementCount; z++) {
    int mode = g_elements.symbol_padded[z][1] == ' ' ? 1 : 2;
    EXPECT_EQ(element_lookup(g_elements.symbol_padded[z], mode), z);
    EXPECT_EQ(element_lookup(g_elements.symbol_upper[z], mode + 2), z);
  }
}

// Each text is copied into a buffer of exactly its own size, so that the
// address sanitizer catches a read past the terminating NUL.
int lookup_exact(const char *text, int mode) {
  size_t n = std::strlen(text) + 1;
  std::unique_ptr<char[]> buf(new char[n]);
  std::memcpy(buf.get(), text, n);
  return element_lookup(buf.get(), mode);
}

int from_text_exact(const char *text, int style) {
  size_t n = std::strlen(text) + 1;
  std::unique_ptr<char[]> buf(new char[n]);
  std::memcpy(buf.get(), text, n);
  return element_from_text(buf.get(), style);
}

TEST_F(Elements, Lookup) {
  struct Case { const char *text; int mode, z; } cases[] = {
      {"C", 1, 6},   {"Ca", 1, 6},  {"c", 1, 0},   {"", 1, 0},   {"Zn", 1, 0},
      {"Zn", 2, 30}, {"ZN", 2, 0},  {"C", 2, 0},   {"C ", 2, 6}, {"", 2, 0},
      {"C", 3, 6},   {"Z", 3, 0},   {"ZN", 4, 30}, {"Zn", 4, 0}, {"Z", 4, 0},
      {"HB2", 5, 1}, {"CA", 5, 6},  {"NZ", 5, 7},  {"OG", 5, 8}, {"SD", 5, 16},
      {"GE", 5, 32}, {"FE", 5, 0},  {"", 5, 0},
      {"C", 0, 0},   {"C", 6, 0},   {"C", -1, 0},
  };
  for (auto &c : cases) EXPECT_EQ(lookup_exact(c.text, c.mode), c.z) << '"' << c.text << "\" mode " << c.mode;
  EXPECT_EQ(element_lookup(nullptr, 1), 0);
}

TEST_F(Elements, FromText) {
  struct Case { const char *text; int style, z; } cases[] = {
      // as written by the user
      {"Zn", 0, 30}, {"zn", 0, 0}, {"C", 0, 6}, {" C", 0, 6}, {"C ", 0, 6}, {"Cl", 0, 17},
      {"Cu1", 0, 29}, {"", 0, 0}, {" ", 0, 0},
      // upper-case PDB element column
      {"ZN", 1, 30}, {" C", 1, 6}, {"CL", 1, 17}, {"Zn", 1, 0}, {"S", 1, 16}, {"", 1, 0},
      // atom name of a standard residue
      {"HB2", 2, 1}, {"OG1", 2, 8}, {"CA", 2, 6}, {"FE", 2, 0}, {" CA", 2, 6}, {"", 2, 0},
      // free atom name
      {"CA", 3, 6}, {"Ca1", 3, 20}, {"ZN", 3, 30}, {"Cl", 3, 6}, {"Zn", 3, 30},
      {"   C", 3, 6}, {"    C", 3, 0}, {"  ", 3, 0}, {"", 3, 0}, {"C", 3, 6},
      {" ZN1 X", 3, 30}, {"Q", 3, 0}, {"Xe", 3, 54},
      // other styles
      {"C", 4, 0}, {"C", -1, 0},
  };
  for (auto &c : cases)
    EXPECT_EQ(from_text_exact(c.text, c.style), c.z) << '"' << c.text << "\" style " << c.style;
  EXPECT_EQ(element_from_text(nullptr, 3), 0);
}


// The CPK scheme tells nitrogen from hydrogen (the table's own colours make
// both nearly the same red) and follows the usual colours; going back to
// the element scheme restores the table exactly.
TEST_F(Elements, ColourSchemes) {
  struct Case { int z; int rgb[3]; } cpk[] = {
      {1, {255, 255, 255}}, {6, {144, 144, 144}}, {7, {48, 80, 248}},  {8, {255, 13, 13}},
      {15, {255, 128, 0}},  {16, {255, 255, 48}}, {26, {224, 102, 51}}, {30, {125, 128, 176}},
      {109, {235, 0, 38}},
  };
  ElementTables table = g_elements;
  EXPECT_EQ(COLOURS_ELEMENT, colour_scheme_current());
  ASSERT_EQ(1, colour_scheme_apply(COLOURS_CPK));
  EXPECT_EQ(COLOURS_CPK, colour_scheme_current());
  for (const Case &c : cpk) {
    const ElementEntry &e = g_elements.entries[c.z];
    EXPECT_FLOAT_EQ(c.rgb[0] / 255.0f, e.red) << c.z;
    EXPECT_FLOAT_EQ(c.rgb[1] / 255.0f, e.green) << c.z;
    EXPECT_FLOAT_EQ(c.rgb[2] / 255.0f, e.blue) << c.z;
  }
  // Every element has a colour of its own in both schemes.
  for (int scheme : {COLOURS_ELEMENT, COLOURS_CPK})
    for (int z = 1; z < kElementCount; z++) {
      int rgb[3];
      ASSERT_EQ(1, colour_scheme_colour(scheme, z, rgb));
      EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 0) << scheme << " " << z;
    }
  EXPECT_EQ(0, colour_scheme_apply(2));
  EXPECT_EQ(COLOURS_CPK, colour_scheme_current());
  ASSERT_EQ(1, colour_scheme_apply(COLOURS_ELEMENT));
  EXPECT_EQ(0, std::memcmp(table.entries, g_elements.entries, sizeof table.entries));
  colour_scheme_apply(COLOURS_CPK);
  elements_load();
  EXPECT_EQ(COLOURS_ELEMENT, colour_scheme_current());
}

} // namespace
