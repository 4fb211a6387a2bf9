// XYZ writer.
#include "files/xyz_write.h"

#include <cstdio>

#include "base/file_replace.h"
#include "model/elements.h"
#include "model/model.h"

std::string xyz_compose(const char *comment) {
  int count = 0;
  for (int i = 0; i < g_model.atoms.count; i++) count += !g_model.atoms.items[i].hidden;
  std::string text = std::to_string(count) + "\n";
  // The comment is one line by definition of the format.
  for (const char *p = comment ? comment : ""; *p; p++) text += *p == '\n' || *p == '\r' ? ' ' : *p;
  text += "\n";
  char line[96];
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    int element = a.potential >= 0 && a.potential < g_model.potentials.count ? g_model.potentials.items[a.potential].element : 0;
    // Element 0 has no symbol; "X" is the usual dummy atom.
    const char *symbol = element > 0 ? g_elements.entries[element].symbol : "X";
    // "%-2s %12.5f %12.5f %12.5f": symbol, x, y, z
    snprintf(line, sizeof line, "%-2s %12.5f %12.5f %12.5f\n", symbol, a.pos.x, a.pos.y, a.pos.z);
    text += line;
  }
  return text;
}

int xyz_write(const char *path, const char *comment) {
  std::string text = xyz_compose(comment);
  return file_replace_bytes(path, text.data(), text.size(), kReplaceDefault) == 0 ? 1 : 0;
}
