// Colour schemes of the element table (see element_colours.h).
#include "model/element_colours.h"

#include <iterator>

#include "model/elements.h"

const char *const kColourSchemeNames[kColourSchemeCount] = {"element", "cpk"};

namespace {

// CPK colours as the Jmol viewer draws them, by atomic number.
constexpr unsigned char kCpkColours[][3] = {
    {0, 0, 0}, // 0, no element
    {255, 255, 255}, // 1 H
    {217, 255, 255}, // 2 He
    {204, 128, 255}, // 3 Li
    {194, 255, 0}, // 4 Be
    {255, 181, 181}, // 5 B
    {144, 144, 144}, // 6 C
    {48, 80, 248}, // 7 N
    {255, 13, 13}, // 8 O
    {144, 224, 80}, // 9 F
    {179, 227, 245}, // 10 Ne
    {171, 92, 242}, // 11 Na
    {138, 255, 0}, // 12 Mg
    {191, 166, 166}, // 13 Al
    {240, 200, 160}, // 14 Si
    {255, 128, 0}, // 15 P
    {255, 255, 48}, // 16 S
    {31, 240, 31}, // 17 Cl
    {128, 209, 227}, // 18 Ar
    {143, 64, 212}, // 19 K
    {61, 255, 0}, // 20 Ca
    {230, 230, 230}, // 21 Sc
    {191, 194, 199}, // 22 Ti
    {166, 166, 171}, // 23 V
    {138, 153, 199}, // 24 Cr
    {156, 122, 199}, // 25 Mn
    {224, 102, 51}, // 26 Fe
    {240, 144, 160}, // 27 Co
    {80, 208, 80}, // 28 Ni
    {200, 128, 51}, // 29 Cu
    {125, 128, 176}, // 30 Zn
    {194, 143, 143}, // 31 Ga
    {102, 143, 143}, // 32 Ge
    {189, 128, 227}, // 33 As
    {255, 161, 0}, // 34 Se
    {166, 41, 41}, // 35 Br
    {92, 184, 209}, // 36 Kr
    {112, 46, 176}, // 37 Rb
    {0, 255, 0}, // 38 Sr
    {148, 255, 255}, // 39 Y
    {148, 224, 224}, // 40 Zr
    {115, 194, 201}, // 41 Nb
    {84, 181, 181}, // 42 Mo
    {59, 158, 158}, // 43 Tc
    {36, 143, 143}, // 44 Ru
    {10, 125, 140}, // 45 Rh
    {0, 105, 133}, // 46 Pd
    {192, 192, 192}, // 47 Ag
    {255, 217, 143}, // 48 Cd
    {166, 117, 115}, // 49 In
    {102, 128, 128}, // 50 Sn
    {158, 99, 181}, // 51 Sb
    {212, 122, 0}, // 52 Te
    {148, 0, 148}, // 53 I
    {66, 158, 176}, // 54 Xe
    {87, 23, 143}, // 55 Cs
    {0, 201, 0}, // 56 Ba
    {112, 212, 255}, // 57 La
    {255, 255, 199}, // 58 Ce
    {217, 255, 199}, // 59 Pr
    {199, 255, 199}, // 60 Nd
    {163, 255, 199}, // 61 Pm
    {143, 255, 199}, // 62 Sm
    {97, 255, 199}, // 63 Eu
    {69, 255, 199}, // 64 Gd
    {48, 255, 199}, // 65 Tb
    {31, 255, 199}, // 66 Dy
    {0, 255, 156}, // 67 Ho
    {0, 230, 117}, // 68 Er
    {0, 212, 82}, // 69 Tm
    {0, 191, 56}, // 70 Yb
    {0, 171, 36}, // 71 Lu
    {77, 194, 255}, // 72 Hf
    {77, 166, 255}, // 73 Ta
    {33, 148, 214}, // 74 W
    {38, 125, 171}, // 75 Re
    {38, 102, 150}, // 76 Os
    {23, 84, 135}, // 77 Ir
    {208, 208, 224}, // 78 Pt
    {255, 209, 35}, // 79 Au
    {184, 184, 208}, // 80 Hg
    {166, 84, 77}, // 81 Tl
    {87, 89, 97}, // 82 Pb
    {158, 79, 181}, // 83 Bi
    {171, 92, 0}, // 84 Po
    {117, 79, 69}, // 85 At
    {66, 130, 150}, // 86 Rn
    {66, 0, 102}, // 87 Fr
    {0, 125, 0}, // 88 Ra
    {112, 171, 250}, // 89 Ac
    {0, 186, 255}, // 90 Th
    {0, 161, 255}, // 91 Pa
    {0, 143, 255}, // 92 U
    {0, 128, 255}, // 93 Np
    {0, 107, 255}, // 94 Pu
    {84, 92, 242}, // 95 Am
    {120, 92, 227}, // 96 Cm
    {138, 79, 227}, // 97 Bk
    {161, 54, 212}, // 98 Cf
    {179, 31, 212}, // 99 Es
    {179, 31, 186}, // 100 Fm
    {179, 13, 166}, // 101 Md
    {189, 13, 135}, // 102 No
    {199, 0, 102}, // 103 Lr
    {204, 0, 89}, // 104 Rf
    {209, 0, 79}, // 105 Db
    {217, 0, 69}, // 106 Sg
    {224, 0, 56}, // 107 Bh
    {230, 0, 46}, // 108 Hs
    {235, 0, 38}, // 109 Mt
};
static_assert(std::size(kCpkColours) == kElementCount, "one CPK colour per element of the table");

} // namespace

int colour_scheme_colour(int scheme, int z, int rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (z < 1 || z >= kElementCount) return 0;
  switch (scheme) {
  case COLOURS_ELEMENT: element_table_colour(z, rgb); return 1;
  case COLOURS_CPK:
    for (int k = 0; k < 3; k++) rgb[k] = kCpkColours[z][k];
    return 1;
  default: return 0;
  }
}

int colour_scheme_apply(int scheme) {
  if (scheme < 0 || scheme >= kColourSchemeCount) return 0;
  for (int z = 1; z < kElementCount; z++) {
    int rgb[3];
    colour_scheme_colour(scheme, z, rgb);
    ElementEntry &e = g_elements.entries[z];
    e.red = rgb[0] / 255.0f;
    e.green = rgb[1] / 255.0f;
    e.blue = rgb[2] / 255.0f;
  }
  g_elements.colour_scheme = scheme;
  return 1;
}

int colour_scheme_current() { return g_elements.colour_scheme; }
