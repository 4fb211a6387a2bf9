// Record names shared by the reports and the FEFF input text.
#include "model/naming.h"

#include <cstring>

#include "model/model.h"

namespace {

// "%i": written by hand, as the FEFF input names one atom per bond end.
char *put_decimal(char *out, int v) {
  char digits[12];
  char *end = digits + sizeof digits, *start = end;
  unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
  while (u >= 10) {
    *--start = (char)('0' + u % 10);
    u /= 10;
  }
  *--start = (char)('0' + u);
  if (v < 0) *out++ = '-';
  while (start < end) *out++ = *start++;
  return out;
}

} // namespace

char *put_atom_display_name(const ModelTables &m, char *out, int atom) {
  if (atom < 0 || atom >= m.atoms.count) return out;
  const Atom &a = m.atoms.items[atom];
  if (a.potential >= 0 && a.potential < m.potentials.count) {
    // A label fills at most its record (19 characters and a NUL).
    const char *label = m.potentials.items[a.potential].label;
    for (int i = 0; i < (int)sizeof m.potentials.items[0].label - 1 && label[i]; i++) *out++ = label[i];
  }
  *out++ = '(';
  out = put_decimal(out, a.potential);
  *out++ = ':';
  out = put_decimal(out, a.seq);
  *out++ = ')';
  return out;
}

int atom_display_name(int atom, char *out, int size) {
  if (size <= 0) return 0;
  out[0] = 0;
  if (atom < 0 || atom >= g_model.atoms.count) return 0;
  char text[kDisplayNameMax];
  int n = (int)(put_atom_display_name(text, atom) - text);
  if (n > size - 1) n = size - 1;
  memcpy(out, text, (size_t)n);
  out[n] = 0;
  return n;
}

char *put_atom_display_name(char *out, int atom) { return put_atom_display_name(g_model, out, atom); }
