// PDB writer. Records as written (1-based columns):
//
//   1-6 record  7-11 serial  13-16 name  18-20 residue  21-22 chain
//   23-26 residue number  27 insertion code  31-54 x y z (%8.3f)
//   55-60 occupancy  61-66 B  73-76 segment  77-78 element
//   CONECT: 7-11 atom, then up to four bonded atoms in 12-31
#include "files/pdb_write.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/file_replace.h"
#include "model/elements.h"
#include "model/model.h"

namespace {

void base36(long long value, int width, bool upper, char *out) {
  const char *digits = upper ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int i = width - 1; i >= 0; i--) {
    out[i] = digits[value % 36];
    value /= 36;
  }
  out[width] = '\0';
}

bool atom_written(int atom) { return !g_model.atoms.items[atom].hidden; }

int element_of_atom(int atom) {
  int p = g_model.atoms.items[atom].potential;
  if (p < 0 || p >= g_model.potentials.count) return 0;
  return g_model.potentials.items[p].element;
}

} // namespace

void hybrid36_encode(int value, int width, char *out) {
  long long power10 = 1, power36 = 1;
  for (int i = 0; i < width; i++) power10 *= 10;
  for (int i = 1; i < width; i++) power36 *= 36;
  long long v = value;
  if (v < power10 && v > -power10 / 10) {
    snprintf(out, (size_t)width + 1, "%*lld", width, v);
    return;
  }
  v -= power10;
  if (v >= 0 && v < 26 * power36) {
    base36(v + 10 * power36, width, true, out);
    return;
  }
  v -= 26 * power36;
  if (v >= 0 && v < 26 * power36) {
    base36(v + 10 * power36, width, false, out);
    return;
  }
  memset(out, '*', (size_t)width); // beyond what the field can hold
  out[width] = '\0';
}

void pdb_atom_name(const char *name, int element, char *out) {
  char trimmed[10];
  int n = 0;
  for (const char *p = name; *p && n < 9; p++)
    if (*p != ' ' || n > 0) trimmed[n++] = *p;
  while (n > 0 && trimmed[n - 1] == ' ') n--;
  trimmed[n] = '\0';
  // A name that already fills its columns as the PDB reader kept it.
  if (strlen(name) == 4) {
    memcpy(out, name, 5);
    return;
  }
  const char *symbol = element > 0 && element < kElementCount ? g_elements.entries[element].symbol : "";
  bool one_letter = strlen(symbol) <= 1;
  if (n < 4 && one_letter) snprintf(out, 5, " %-3.3s", trimmed);
  else snprintf(out, 5, "%-4.4s", trimmed);
}

int residue_group_parse(const char *name, ResidueGroupName *out) {
  const char *underscore = strchr(name, '_');
  if (!underscore || underscore == name || underscore - name > 4) return 0;
  const char *p = underscore + 1;
  char *end;
  long number = strtol(p, &end, 10);
  if (end == p || !(isdigit((unsigned char)*p) || *p == '-')) return 0;
  ResidueGroupName r{};
  memcpy(r.residue, name, (size_t)(underscore - name));
  r.residue[underscore - name] = '\0';
  r.number = (int)number;
  r.insertion = ' ';
  p = end;
  if (isalpha((unsigned char)*p)) r.insertion = *p++;
  if (*p == ':') {
    snprintf(r.chain, sizeof r.chain, "%s", p + 1);
    if (!r.chain[0]) return 0;
  } else if (*p != '\0') {
    return 0;
  }
  *out = r;
  return 1;
}

std::string pdb_compose() {
  std::string text;
  text.reserve((size_t)g_model.atoms.count * 82 + 256);
  text += "REMARK   1 WRITTEN BY VELMORA\n";
  std::vector<int> serial(g_model.atoms.count, 0);
  int next = 0;
  char line[128];
  for (int i = 0; i < g_model.atoms.count; i++) {
    if (!atom_written(i)) continue;
    const Atom &a = g_model.atoms.items[i];
    serial[i] = ++next;
    int element = element_of_atom(i);
    ResidueGroupName residue{};
    bool is_residue = a.group > 0 && a.group < g_model.groups.count &&
                      residue_group_parse(g_model.groups.items[a.group].name, &residue);
    if (!is_residue) {
      // Atoms made in the editor or read from a FEFF input: one residue per
      // group, numbered by the group.
      snprintf(residue.residue, sizeof residue.residue, "UNL");
      residue.number = a.group > 0 ? a.group : 1;
      residue.insertion = ' ';
      residue.chain[0] = '\0';
    }
    char chain[3] = "  ", segment[5] = "    ";
    size_t chain_length = strlen(residue.chain);
    if (chain_length <= 2) snprintf(chain, sizeof chain, "%2s", residue.chain);
    else snprintf(segment, sizeof segment, "%-4.4s", residue.chain); // the reader names a blank chain by it
    char serial_text[6], number_text[5], name[5];
    hybrid36_encode(serial[i], 5, serial_text);
    hybrid36_encode(residue.number, 4, number_text);
    pdb_atom_name(a.label, element, name);
    const char *symbol = element > 0 ? g_elements.symbol_upper[element] : "  ";
    char symbol_right[3];
    snprintf(symbol_right, sizeof symbol_right, "%2.2s", symbol);
    if (symbol_right[1] == ' ') { // "C " -> " C"
      symbol_right[1] = symbol_right[0];
      symbol_right[0] = ' ';
    }
    // "%-6s%5s %4s %3s%2s%4s%c   %8.3f%8.3f%8.3f%6.2f%6.2f      %-4s%2s"
    snprintf(line, sizeof line, "%-6s%5s %4s %3.3s%2s%4s%c   %8.3f%8.3f%8.3f%6.2f%6.2f      %-4s%2s\n",
             is_residue ? "ATOM" : "HETATM", serial_text, name, residue.residue, chain, number_text,
             residue.insertion, a.pos.x, a.pos.y, a.pos.z, 1.0, 0.0, segment, symbol_right);
    text += line;
  }
  // Bonds, both ways, as the format lists them: up to four per record.
  std::vector<std::vector<int>> partners(g_model.atoms.count);
  for (int b = 0; b < g_model.bonds.count; b++) {
    const Bond &bond = g_model.bonds.items[b];
    if (bond.hidden || bond.atom_a == bond.atom_b) continue;
    if (bond.atom_a < 0 || bond.atom_b < 0 || bond.atom_a >= g_model.atoms.count || bond.atom_b >= g_model.atoms.count) continue;
    if (!serial[bond.atom_a] || !serial[bond.atom_b]) continue;
    partners[bond.atom_a].push_back(serial[bond.atom_b]);
    partners[bond.atom_b].push_back(serial[bond.atom_a]);
  }
  for (int i = 0; i < g_model.atoms.count; i++) {
    const std::vector<int> &list = partners[i];
    for (size_t k = 0; k < list.size(); k += 4) {
      char field[6];
      hybrid36_encode(serial[i], 5, field);
      std::string record = std::string("CONECT") + field;
      for (size_t j = k; j < list.size() && j < k + 4; j++) {
        hybrid36_encode(list[j], 5, field);
        record += field;
      }
      text += record + "\n";
    }
  }
  text += "END\n";
  return text;
}

namespace {

// Whether "%8.3f" of v fills no more than its eight columns.
bool fits_coordinate_columns(double v) {
  if (v > -999.99 && v < 9999.99) return true;
  if (!std::isfinite(v)) return false;
  char text[64];
  return snprintf(text, sizeof text, "%8.3f", v) == 8;
}

} // namespace

int pdb_check_columns(std::string *why) {
  int serial = 0;
  for (int i = 0; i < g_model.atoms.count; i++) {
    if (!atom_written(i)) continue;
    serial++;
    const Atom &a = g_model.atoms.items[i];
    const double xyz[3] = {a.pos.x, a.pos.y, a.pos.z};
    for (int k = 0; k < 3; k++) {
      if (fits_coordinate_columns(xyz[k])) continue;
      char text[192];
      snprintf(text, sizeof text,
               "atom %d (%s): %c = %.3f does not fit PDB's columns (-999.999 to 9999.999)",
               serial, a.label, "xyz"[k], xyz[k]);
      *why = text;
      return -1;
    }
  }
  return 0;
}

int pdb_write(const char *path, std::string *why) {
  std::string reason;
  if (!why) why = &reason;
  why->clear();
  // A coordinate past its columns would shift the next field and read back
  // as another position: such a model is not written as PDB at all.
  if (pdb_check_columns(why) != 0) {
    errno = ERANGE;
    return 0;
  }
  std::string text = pdb_compose();
  return file_replace_bytes(path, text.data(), text.size(), kReplaceDefault) == 0 ? 1 : 0;
}
