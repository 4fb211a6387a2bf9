// The built-in element table and the symbol lookups of the structure readers.
#include "model/elements.h"

#include <cstdio>
#include <cstring>

#include "model/model.h"

// The one table of element data the readers and drawing code use; elements_load rebuilds it from
// kRows.
ElementTables g_elements;
// Atomic numbers tried in this order by the ELEMENT_LOOKUP_COMMON mode, which compares only the
// first character, so the first listed element with that initial wins.
const int common_elements[6] = {1, 6, 7, 8, 16, 32};

namespace {

// One row per atomic number: radius A and radius B in Angstrom (0 = none),
// colour 0..255 (all 0 = none). Row 0 is never parsed.
struct ElementRow {
  // Equals the row's index in kRows; rows_in_order checks this at compile time, so kRows[z] can be
  // read directly by atomic number.
  int z;
  const char *symbol;
  const char *name;
  // elements_load uses radius_b when positive, else radius_a, else 1.8.
  float radius_a, radius_b;
  int red, green, blue;
};

// Indexed by atomic number from 0 to kElementCount - 1. Row 0 holds placeholders, and the loops
// over the table start at z = 1.
constexpr ElementRow kRows[] = {
    {0, "Du", "Dummy", 0, 0, 0, 0, 0},
    {1, "H", "Hydrogen", .435f, 1.185f, 200, 70, 50},
    {2, "He", "Helium", .93f, 1.785f, 0, 0, 0},
    {3, "Li", "Lithium", 1.5199f, 0, 0, 0, 0},
    {4, "Be", "Beryllium", 1.143f, 0, 0, 0, 0},
    {5, "B", "Boron", .975f, 1.7f, 0, 0, 0},
    {6, "C", "Carbon", .655f, 1.75f, 180, 180, 180},
    {7, "N", "Nitrogen", .75f, 1.525f, 180, 26, 0},
    {8, "O", "Oxygen", .73f, 1.4f, 0, 0, 180},
    {9, "F", "Fluorine", .72f, 1.35f, 0, 0, 0},
    {10, "Ne", "Neon", .71f, 1.6f, 0, 0, 0},
    {11, "Na", "Sodium", 1.8579f, 0, 0, 0, 0},
    {12, "Mg", "Magnesium", 1.6047f, 0, 0, 0, 0},
    {13, "Al", "Aluminum", 1.4318f, 0, 0, 0, 0},
    {14, "Si", "Silicon", 1.1758f, 2.f, 0, 0, 0},
    {15, "P", "Phosphorus", 1.06f, 1.9f, 0, 0, 0},
    {16, "S", "Sulfur", 1.02f, 1.85f, 230, 180, 0},
    {17, "Cl", "Chlorine", .99f, 1.78f, 110, 250, 110},
    {18, "Ar", "Argon", .98f, 1.9f, 0, 0, 0},
    {19, "K", "Potassium", 2.262f, 0, 0, 0, 0},
    {20, "Ca", "Calcium", 1.9758f, 0, 0, 0, 0},
    {21, "Sc", "Scandium", 1.6545f, 0, 0, 0, 0},
    {22, "Ti", "Titanium", 1.4755f, 0, 0, 0, 0},
    {23, "V", "Vanadium", 1.309f, 0, 0, 0, 0},
    {24, "Cr", "Chromium", 1.249f, 0, 0, 0, 0},
    {25, "Mn", "Manganese", 1.35f, 0, 0, 0, 0},
    {26, "Fe", "Iron", 1.2411f, 0, 150, 75, 0},
    {27, "Co", "Colbalt", 1.2535f, 0, 220, 60, 220},
    {28, "Ni", "Nickel", 1.246f, 0, 40, 200, 40},
    {29, "Cu", "Copper", 1.278f, 0, 0, 0, 0},
    {30, "Zn", "Zinc", 1.3325f, 0, 0, 0, 0},
    {31, "Ga", "Gallium", 1.3501f, 0, 0, 0, 0},
    {32, "Ge", "Germanium", 1.2248f, 0, 0, 0, 0},
    {33, "As", "Arsenic", 1.2f, 2.1f, 0, 0, 0},
    {34, "Se", "Selenium", 1.16f, 2.f, 0, 0, 0},
    {35, "Br", "Bromine", 1.14f, 1.97f, 0, 0, 0},
    {36, "Kr", "Krypton", 1.12f, 2.f, 0, 0, 0},
    {37, "Rb", "Rubidium", 2.47f, 0, 0, 0, 0},
    {38, "Sr", "Strontium", 2.1513f, 0, 0, 0, 0},
    {39, "Y", "Yttrium", 1.8237f, 0, 0, 0, 0},
    {40, "Zr", "Zirconium", 1.6156f, 0, 0, 0, 0},
    {41, "Nb", "Niobium", 1.4318f, 0, 0, 0, 0},
    {42, "Mo", "Molybdenum", 1.3626f, 0, 90, 90, 160},
    {43, "Tc", "Technetium", 1.3675f, 0, 0, 0, 0},
    {44, "Ru", "Ruthenium", 1.3529f, 0, 0, 0, 0},
    {45, "Rh", "Rhodium", 1.345f, 0, 0, 0, 0},
    {46, "Pd", "Palladium", 1.3755f, 0, 0, 0, 0},
    {47, "Ag", "Silver", 1.4447f, 0, 0, 0, 0},
    {48, "Cd", "Cadmium", 1.4894f, 0, 0, 0, 0},
    {49, "In", "Indium", 1.6662f, 0, 0, 0, 0},
    {50, "Sn", "Tin", 1.5375f, 0, 0, 0, 0},
    {51, "Sb", "Antimony", 1.4f, 2.2f, 0, 0, 0},
    {52, "Te", "Tellurium", 1.36f, 2.2f, 0, 0, 0},
    {53, "I", "Iodine", 1.33f, 2.2f, 0, 0, 0},
    {54, "Xe", "Xenon", 1.31f, 2.2f, 0, 0, 0},
    {55, "Cs", "Caesium", 2.6325f, 0, 0, 0, 0},
    {56, "Ba", "Barium", 2.1705f, 0, 0, 0, 0},
    {57, "La", "Lanthanum", 1.8725f, 0, 0, 0, 0},
    {58, "Ce", "Cerium", 1.8243f, 0, 0, 0, 0},
    {59, "Pr", "Praseodymium", 1.8362f, 0, 0, 0, 0},
    {60, "Nd", "Neodymium", 1.8295f, 0, 0, 0, 0},
    {61, "Pm", "Promethium", 1.809f, 0, 0, 0, 0},
    {62, "Sm", "Samarium", 1.804f, 0, 0, 0, 0},
    {63, "Eu", "Europium", 1.984f, 0, 0, 0, 0},
    {64, "Gd", "Gadolinium", 1.818f, 0, 0, 0, 0},
    {65, "Tb", "Terbium", 1.8005f, 0, 0, 0, 0},
    {66, "Dy", "Dysprosium", 1.7951f, 0, 0, 0, 0},
    {67, "Ho", "Holmium", 1.7886f, 0, 0, 0, 0},
    {68, "Er", "Erbium", 1.7794f, 0, 0, 0, 0},
    {69, "Tm", "Thulium", 1.7687f, 0, 0, 0, 0},
    {70, "Yb", "Ytterbium", 1.9396f, 0, 0, 0, 0},
    {71, "Lu", "Lutetium", 1.7515f, 0, 0, 0, 0},
    {72, "Hf", "Hafnium", 1.5973f, 0, 0, 0, 0},
    {73, "Ta", "Tantalum", 1.428f, 0, 0, 0, 0},
    {74, "W", "Tungsten", 1.3705f, 0, 0, 0, 0},
    {75, "Re", "Rhenium", 1.38f, 0, 0, 0, 0},
    {76, "Os", "Osmium", 1.3676f, 0, 0, 0, 0},
    {77, "Ir", "Iridium", 1.3573f, 0, 0, 0, 0},
    {78, "Pt", "Platinum", 1.3873f, 0, 0, 0, 0},
    {79, "Au", "Gold", 1.4419f, 0, 0, 0, 0},
    {80, "Hg", "Mercury", 1.5025f, 0, 0, 0, 0},
    {81, "Tl", "Thallium", 1.7283f, 0, 0, 0, 0},
    {82, "Pb", "Lead", 1.7501f, 0, 0, 0, 0},
    {83, "Bi", "Bismuth", 1.46f, 0, 0, 0, 0},
    {84, "Po", "Polonium", 1.46f, 0, 0, 0, 0},
    {85, "At", "Astatine", 1.45f, 0, 0, 0, 0},
    {86, "Rn", "Radon", 1.43f, 0, 0, 0, 0},
    {87, "Fr", "Francium", 2.5f, 0, 0, 0, 0},
    {88, "Ra", "Radium", 2.14f, 0, 0, 0, 0},
    {89, "Ac", "Actinium", 1.8775f, 0, 0, 0, 0},
    {90, "Th", "Thorium", 1.7975f, 0, 0, 0, 0},
    {91, "Pa", "Protactinium", 1.6086f, 0, 0, 0, 0},
    {92, "U", "Uranium", 1.5683f, 0, 0, 0, 0},
    {93, "Np", "Neptunium", 0, 0, 0, 0, 0},
    {94, "Pu", "Plutonium", 0, 0, 0, 0, 0},
    {95, "Am", "Americanium", 0, 0, 0, 0, 0},
    {96, "Cm", "Curium", 0, 0, 0, 0, 0},
    {97, "Bk", "Berkelium", 0, 0, 0, 0, 0},
    {98, "Cf", "Californium", 0, 0, 0, 0, 0},
    {99, "Es", "Einsteinium", 0, 0, 0, 0, 0},
    {100, "Fm", "Fermium", 0, 0, 0, 0, 0},
    {101, "Md", "Mendelevium", 0, 0, 0, 0, 0},
    {102, "No", "Nobelium", 0, 0, 0, 0, 0},
    {103, "Lr", "Lawrencium", 0, 0, 0, 0, 0},
    {104, "Rf", "Rutherfordium", 0, 0, 0, 0, 0},
    {105, "Db", "Dubnium", 0, 0, 0, 0, 0},
    {106, "Sg", "Seaborgium", 0, 0, 0, 0, 0},
    {107, "Bh", "Bohrium", 0, 0, 0, 0, 0},
    {108, "Hs", "Hassium", 0, 0, 0, 0, 0},
    {109, "Mt", "Meitnerium", 0, 0, 0, 0, 0},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kElementCount);

// Evaluated at compile time: fails the build if any row's z differs from its position.
constexpr bool rows_in_order() {
  for (int z = 0; z < kElementCount; z++)
    if (kRows[z].z != z) return false;
  return true;
}
static_assert(rows_in_order());

// snprintf cuts src to size - 1 characters and ends it with a NUL, so a long name can't overrun
// the entry's fixed field.
void copy_text(char *dst, size_t size, const char *src) { std::snprintf(dst, size, "%s", src); }

// Two-character symbol followed by NUL; a one-letter symbol gets a blank.
bool matches_padded(const char *text, const char *sym, bool one_letter) {
  if (text[0] != sym[0]) return false;
  if (one_letter) return sym[1] == ' ';
  return text[1] == sym[1]; // text[0] matched a letter, so text[1] exists
}

// Only text[0] is compared, against the first letter of each common element's loaded symbol. "Cl"
// gives 6 (carbon), and a letter outside the list gives 0. The symbols come from g_elements, so
// this needs elements_load first.
int lookup_common(const char *text) {
  for (int z : common_elements)
    if (text[0] == g_elements.entries[z].symbol[0]) return z;
  return 0;
}

} // namespace

// Reads kRows directly, not g_elements, so the result is the same whatever colour scheme is
// applied.
void element_table_colour(int z, int rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (z < 1 || z >= kElementCount) return;
  const ElementRow &row = kRows[z];
  // A row whose colour is all zeros gets this fixed fallback colour rather than black. Only an
  // out-of-range z returns black.
  if (row.red == 0 && row.green == 0 && row.blue == 0) {
    rgb[0] = 114;
    rgb[1] = 227;
    rgb[2] = 234;
  } else {
    rgb[0] = row.red;
    rgb[1] = row.green;
    rgb[2] = row.blue;
  }
}

void elements_load() {
  // Resetting the whole table first leaves entry 0 and every field not set below at its default
  // value.
  g_elements = ElementTables{};
  for (int z = 1; z < kElementCount; z++) {
    const ElementRow &row = kRows[z];
    ElementEntry &e = g_elements.entries[z];
    copy_text(e.name, sizeof e.name, row.name);
    copy_text(e.symbol, sizeof e.symbol, row.symbol);
    // Example: lithium has radius_b 0 and radius_a 1.5199, so it gets 1.5199. Neptunium has
    // neither radius, so it gets 1.8.
    e.radius = row.radius_b > 0 ? row.radius_b : row.radius_a > 0 ? row.radius_a : 1.8f;
    int rgb[3];
    element_table_colour(z, rgb);
    e.red = rgb[0] / 255.0f;
    e.green = rgb[1] / 255.0f;
    e.blue = rgb[2] / 255.0f;
    char *pad = g_elements.symbol_padded[z];
    pad[0] = row.symbol[0];
    // Every symbol is stored as exactly two characters plus a NUL: "H" becomes "H ", and "He"
    // stays "He".
    pad[1] = row.symbol[1] ? row.symbol[1] : ' ';
    pad[2] = '\0';
    char *up = g_elements.symbol_upper[z];
    up[0] = pad[0];
    // Characters above 96, the ASCII lower-case letters here, move up by 32 to their capitals. So
    // "He" becomes "HE", and the blank of "H " is kept.
    up[1] = pad[1] > 96 ? (char)(pad[1] - 32) : pad[1];
    up[2] = '\0';
  }
  // The potential counts in g_model are cleared for every z, including 0, each time the table is
  // loaded.
  for (int z = 0; z < kElementCount; z++) g_model.element_potential_count[z] = 0;
}

// Returns 0 for a null or empty text and for an unknown mode. The range check relies on the lookup
// modes from ONE_LETTER to TWO_LETTERS_UPPER being contiguous.
int element_lookup(const char *text, int mode) {
  if (!text || text[0] == '\0') return 0;
  if (mode == ELEMENT_LOOKUP_COMMON) return lookup_common(text);
  if (mode < ELEMENT_LOOKUP_ONE_LETTER || mode > ELEMENT_LOOKUP_TWO_LETTERS_UPPER) return 0;
  bool one_letter = mode == ELEMENT_LOOKUP_ONE_LETTER || mode == ELEMENT_LOOKUP_ONE_LETTER_UPPER;
  // Scans z upward and returns the first match. Only the first one or two characters of text are
  // read, and the case must match the chosen table exactly. In a one-letter mode, "Fe" gives 9
  // (fluorine).
  for (int z = 1; z < kElementCount; z++) {
    bool upper = mode >= ELEMENT_LOOKUP_ONE_LETTER_UPPER;
    const char *sym = upper ? g_elements.symbol_upper[z] : g_elements.symbol_padded[z];
    if (matches_padded(text, sym, one_letter)) return z;
  }
  return 0;
}

// Styles 0 and 1 differ only in case: mixed-case symbols or upper-case ones. Any other style gives
// 0.
int element_from_text(const char *text, int style) {
  if (!text) return 0;
  switch (style) {
  case 0:
  case 1: {
    int one = style == 0 ? ELEMENT_LOOKUP_ONE_LETTER : ELEMENT_LOOKUP_ONE_LETTER_UPPER;
    int two = style == 0 ? ELEMENT_LOOKUP_TWO_LETTERS : ELEMENT_LOOKUP_TWO_LETTERS_UPPER;
    // A leading blank means a one-letter symbol in the next column: " C" gives 6.
    if (text[0] == ' ') return element_lookup(text + 1, one);
    // Two non-blank characters go to the two-letter lookup. A blank or NUL in the second place, as
    // in "C ", falls back to the one-letter lookup.
    if (text[0] != '\0' && text[1] != ' ' && text[1] != '\0') return element_lookup(text, two);
    return element_lookup(text, one);
  }
  case 2:
    // At most one leading blank is skipped before the first-letter match.
    return element_lookup(text[0] == ' ' ? text + 1 : text, ELEMENT_LOOKUP_COMMON);
  case 3: {
    int blanks = 0;
    while (text[blanks] == ' ') blanks++;
    // Text with four or more leading blanks gives no element. Up to three are skipped.
    if (blanks >= 4) return 0;
    const char *token = text + blanks;
    // The token ends at the next blank. The lookups still read only its first two characters, so
    // the token needs no terminator of its own.
    size_t length = std::strcspn(token, " ");
    constexpr int one = ELEMENT_LOOKUP_ONE_LETTER, two = ELEMENT_LOOKUP_TWO_LETTERS,
                  two_upper = ELEMENT_LOOKUP_TWO_LETTERS_UPPER;
    // The order of modes tried for each token length. Length 1 tries the one-letter mode only, and
    // the zeros end its list. Length 2 tries one letter, then two letters, then two upper-case
    // letters. Length 3 or more tries the two-letter modes first. Example: "Zn" has no one-letter
    // match and gives 30 by two letters. "CA1" gives 20 through the upper-case table.
    static const int by_length[3][3] = {{one, 0, 0}, {one, two, two_upper}, {two, two_upper, one}};
    if (length == 0) return 0;
    // length is at least 1 here, so length - 1 is a valid row.
    const int *modes = by_length[length >= 3 ? 2 : length - 1];
    for (int k = 0; k < 3 && modes[k]; k++) {
      int z = element_lookup(token, modes[k]);
      if (z) return z;
    }
    return 0;
  }
  default:
    return 0;
  }
}
