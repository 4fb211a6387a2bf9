// Record names shared by the reports and the FEFF input text.
#include "model/naming.h"

#include <cstdio>

#include "model/model.h"

int atom_display_name(int atom, char *out, int size) {
  if (size <= 0) return 0;
  out[0] = 0;
  if (atom < 0 || atom >= g_model.atoms.count) return 0;
  const Atom &a = g_model.atoms.items[atom];
  const char *label =
      a.potential >= 0 && a.potential < g_model.potentials.count ? g_model.potentials.items[a.potential].label : "";
  int n = snprintf(out, size, "%s(%i:%i)", label, a.potential, a.seq);
  return n < size ? n : size - 1;
}
