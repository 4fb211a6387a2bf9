// Colour schemes of the element table: which colour each element is drawn
// in. The element table's own colours are the default; the common CPK
// colours (as the Jmol viewer gives them: N blue, O red, H white, C grey, S
// yellow, P orange) are the other. Choosing a scheme rewrites the colours of
// the element table's entries, which every drawing path reads.
#pragma once

enum ColourScheme { COLOURS_ELEMENT = 0, COLOURS_CPK = 1 };
constexpr int kColourSchemeCount = 2;

// Names the trace uses: "element", "cpk".
extern const char *const kColourSchemeNames[kColourSchemeCount];

// Colour of element z (0..255 each) in a scheme; 0 and black for a z or a
// scheme out of range.
int colour_scheme_colour(int scheme, int z, int rgb[3]);
// Gives every element of the loaded table the colour of the scheme.
// Returns 0 (nothing changed) for an unknown scheme.
int colour_scheme_apply(int scheme);
// The scheme in force (COLOURS_ELEMENT after elements_load).
int colour_scheme_current();
