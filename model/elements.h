// The built-in element table, Z = 0..109, and the rules by which the
// structure readers turn a symbol or an atom name into Z. Entry 0 (Dummy)
// stays empty. Lookups return 0 when nothing matches.
#pragma once

constexpr int kElementCount = 110;

struct ElementEntry {
  char name[15];
  char symbol[5];
  float radius;           // display and bonding radius, Angstrom
  float red, green, blue; // 0..1
};

struct ElementTables {
  ElementEntry entries[kElementCount];
  char symbol_padded[kElementCount][3]; // "C ", "Zn"
  char symbol_upper[kElementCount][3];  // "C ", "ZN"
  int colour_scheme;                     // ColourScheme of the entries' colours (element_colours.h)
};

extern ElementTables g_elements;
extern const int common_elements[6]; // H, C, N, O, S, Ge

void elements_load();
// The table's own colour of element z, 0..255 each (the default colour for
// a row without one); black for z out of range.
void element_table_colour(int z, int rgb[3]);
// How element_lookup compares a symbol: with the table's "Zn" or upper-case
// "ZN" symbols, as one letter ("C", blank-padded) or two; or among the
// common elements only (common_elements).
enum ElementLookupMode {
  ELEMENT_LOOKUP_ONE_LETTER = 1,
  ELEMENT_LOOKUP_TWO_LETTERS = 2,
  ELEMENT_LOOKUP_ONE_LETTER_UPPER = 3,
  ELEMENT_LOOKUP_TWO_LETTERS_UPPER = 4,
  ELEMENT_LOOKUP_COMMON = 5,
};
int element_lookup(const char *text, int mode);
int element_from_text(const char *text, int style);
