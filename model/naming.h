// Names of model records as every report and the FEFF input text show them.
#pragma once

// "%s(%i:%i)": potential label, potential table index, atom output number,
// e.g. Fe_1(2:7). Writes at most size - 1 characters and a NUL; returns the
// length written ("" and 0 for an atom out of range).
int atom_display_name(int atom, char *out, int size);
// The same text written at out without a bound (at most
// kDisplayNameMax characters, no NUL); returns its end.
constexpr int kDisplayNameMax = 48;
char *put_atom_display_name(char *out, int atom);
struct ModelTables;
char *put_atom_display_name(const ModelTables &m, char *out, int atom);
