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
#include "files/document.h"
#include "files/number_text.h"
#include "files/text_line.h"
#include "files/text_sink.h"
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

} // namespace

void hybrid36_encode(int value, int width, char *out) {
  long long power10 = 1, power36 = 1;
  for (int i = 0; i < width; i++) power10 *= 10;
  for (int i = 1; i < width; i++) power36 *= 36;
  long long v = value;
  if (v < power10 && v > -power10 / 10) {
    *put_int(out, v, width) = '\0';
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
  // A name that already fills its columns as the PDB reader kept it.
  size_t length = strlen(name);
  if (length == 4) {
    memcpy(out, name, 5);
    return;
  }
  char trimmed[10];
  int n = 0;
  for (const char *p = name; *p && n < 9; p++)
    if (*p != ' ' || n > 0) trimmed[n++] = *p;
  while (n > 0 && trimmed[n - 1] == ' ') n--;
  trimmed[n] = '\0';
  const char *symbol = element > 0 && element < kElementCount ? g_elements.entries[element].symbol : "";
  bool one_letter = !symbol[0] || !symbol[1];
  char *q = out;
  // " %-3.3s" or "%-4.4s"
  if (n < 4 && one_letter) {
    *q++ = ' ';
    q = put_padded(q, trimmed, 3, 3);
  } else {
    q = put_padded(q, trimmed, 4, 4);
  }
  *q = '\0';
}

int residue_group_parse(const char *name, ResidueGroupName *out) {
  const char *underscore = strchr(name, '_');
  if (!underscore || underscore == name || underscore - name > 4) return 0;
  const char *p = underscore + 1;
  bool negative = *p == '-';
  if (negative) p++;
  if (!isdigit((unsigned char)*p)) return 0;
  // A group name holds at most 19 characters: the digits fit.
  long long number = 0;
  while (isdigit((unsigned char)*p)) number = number * 10 + (*p++ - '0');
  ResidueGroupName r{};
  memcpy(r.residue, name, (size_t)(underscore - name));
  r.residue[underscore - name] = '\0';
  r.number = (int)(negative ? -number : number);
  r.insertion = ' ';
  if (isalpha((unsigned char)*p)) r.insertion = *p++;
  if (*p == ':') {
    copy_cut(r.chain, sizeof r.chain, p + 1);
    if (!r.chain[0]) return 0;
  } else if (*p != '\0') {
    return 0;
  }
  *out = r;
  return 1;
}

namespace {

// Columns 17-30 of an atom record for one group as a residue ("ALA A  52 "
// without the leading blank), and whether it is a residue (ATOM) or not
// (HETATM), and the segment (73-76).
struct ResidueColumns {
  char text[13]; // residue 18-20, chain 21-22, number 23-26, insertion 27, blanks 28-30
  char segment[4];
  bool is_residue;
};

ResidueColumns residue_columns(const ModelTables &model, int group) {
  ResidueGroupName residue{};
  bool is_residue = group > 0 && group < model.groups.count &&
                    residue_group_parse(model.groups.items[group].name, &residue);
  if (!is_residue) {
    // Atoms made in the editor or read from a FEFF input: one residue per
    // group, numbered by the group.
    memcpy(residue.residue, "UNL", 4);
    residue.number = group > 0 ? group : 1;
    residue.insertion = ' ';
    residue.chain[0] = '\0';
  }
  ResidueColumns c;
  c.is_residue = is_residue;
  memset(c.segment, ' ', sizeof c.segment);
  // "%3.3s%2s%4s%c   "
  char *q = c.text;
  size_t residue_length = strnlen(residue.residue, 3);
  for (size_t pad = residue_length; pad < 3; pad++) *q++ = ' ';
  memcpy(q, residue.residue, residue_length);
  q += residue_length;
  size_t chain_length = strlen(residue.chain);
  if (chain_length <= 2) {
    for (size_t pad = chain_length; pad < 2; pad++) *q++ = ' ';
    memcpy(q, residue.chain, chain_length);
    q += chain_length;
  } else {
    *q++ = ' ';
    *q++ = ' ';
    put_padded(c.segment, residue.chain, 4, 4); // the reader names a blank chain by it
  }
  char number[5];
  hybrid36_encode(residue.number, 4, number);
  memcpy(q, number, 4);
  q += 4;
  *q++ = residue.insertion;
  memcpy(q, "   ", 3);
  return c;
}

// Columns 77-78: the element symbol right-justified ("%2.2s" of the
// upper-case symbol, "C " written as " C").
void element_columns(int element, char *out) {
  const char *symbol = element > 0 ? g_elements.symbol_upper[element] : "";
  size_t n = strnlen(symbol, 2);
  out[0] = out[1] = ' ';
  memcpy(out + 2 - n, symbol, n);
  if (out[1] == ' ') {
    out[1] = out[0];
    out[0] = ' ';
  }
}

// Serials and residue numbers: decimal while they fit, as most are.
char *put_hybrid36(char *out, int value, int width) {
  if (value >= 0 && value < (width == 5 ? 100000 : 10000)) return put_int(out, value, width);
  char text[8];
  hybrid36_encode(value, width, text);
  memcpy(out, text, (size_t)width);
  return out + width;
}


bool write_text(const ModelTables &model, const TextSink &sink) {
  TextBlocks out(sink);
  out.line("REMARK   1 WRITTEN BY VELMORA");
  const Table<Atom> &atoms = model.atoms;
  std::vector<int> serial(atoms.count, 0);
  // The residue columns once per group, not per atom.
  std::vector<ResidueColumns> residues(model.groups.count > 0 ? model.groups.count : 0);
  for (int g = 0; g < model.groups.count; g++) residues[g] = residue_columns(model, g);
  int next = 0;
  for (int i = 0; i < atoms.count; i++) {
    const Atom &a = atoms.items[i];
    if (a.hidden) continue;
    serial[i] = ++next;
    int element = element_of_atom(model, i);
    ResidueColumns other;
    const ResidueColumns *r;
    if (a.group >= 0 && a.group < model.groups.count) {
      r = &residues[a.group];
    } else {
      other = residue_columns(model, a.group);
      r = &other;
    }
    // "%-6s%5s %4s %3.3s%2s%4s%c   %8.3f%8.3f%8.3f%6.2f%6.2f      %-4s%2s"
    char *q = out.room(256);
    memcpy(q, r->is_residue ? "ATOM  " : "HETATM", 6);
    q = put_hybrid36(q + 6, serial[i], 5);
    *q++ = ' ';
    pdb_atom_name(a.label, element, q);
    q += 4;
    *q++ = ' ';
    memcpy(q, r->text, sizeof r->text);
    q += sizeof r->text;
    q = put_float_fixed(q, a.pos.x, 8, 3);
    q = put_float_fixed(q, a.pos.y, 8, 3);
    q = put_float_fixed(q, a.pos.z, 8, 3);
    q = put_text(q, "  1.00  0.00      ");
    memcpy(q, r->segment, 4);
    element_columns(element, q + 4);
    q[6] = '\n';
    out.commit(q + 7);
  }
  // Bonds, both ways, as the format lists them: up to four per record, in
  // the order of the bond table (partners gathered into one flat list).
  const Table<Bond> &bonds = model.bonds;
  auto written = [&](const Bond &bond) {
    if (bond.hidden || bond.atom_a == bond.atom_b) return false;
    if (bond.atom_a < 0 || bond.atom_b < 0 || bond.atom_a >= atoms.count || bond.atom_b >= atoms.count) return false;
    return serial[bond.atom_a] && serial[bond.atom_b];
  };
  std::vector<int> start(atoms.count + 1, 0);
  for (int b = 0; b < bonds.count; b++) {
    const Bond &bond = bonds.items[b];
    if (!written(bond)) continue;
    start[bond.atom_a + 1]++;
    start[bond.atom_b + 1]++;
  }
  for (int i = 0; i < atoms.count; i++) start[i + 1] += start[i];
  std::vector<int> partners(start[atoms.count]);
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int b = 0; b < bonds.count; b++) {
      const Bond &bond = bonds.items[b];
      if (!written(bond)) continue;
      partners[fill[bond.atom_a]++] = serial[bond.atom_b];
      partners[fill[bond.atom_b]++] = serial[bond.atom_a];
    }
  }
  for (int i = 0; i < atoms.count; i++) {
    for (int k = start[i]; k < start[i + 1]; k += 4) {
      char *q = out.room(64);
      q = put_text(q, "CONECT");
      q = put_hybrid36(q, serial[i], 5);
      for (int j = k; j < start[i + 1] && j < k + 4; j++) q = put_hybrid36(q, partners[j], 5);
      *q++ = '\n';
      out.commit(q);
    }
  }
  out.line("END");
  return out.finish();
}

// Whether "%8.3f" of v fills no more than its eight columns.
bool fits_coordinate_columns(double v) {
  if (v > -999.99 && v < 9999.99) return true;
  if (!std::isfinite(v)) return false;
  char text[64];
  return snprintf(text, sizeof text, "%8.3f", v) == 8;
}

} // namespace

FileResult pdb_check_columns(const ModelTables &model) {
  int serial = 0;
  for (int i = 0; i < model.atoms.count; i++) {
    if (model.atoms.items[i].hidden) continue;
    serial++;
    const Atom &a = model.atoms.items[i];
    const double xyz[3] = {a.pos.x, a.pos.y, a.pos.z};
    for (int k = 0; k < 3; k++) {
      if (fits_coordinate_columns(xyz[k])) continue;
      char text[192];
      snprintf(text, sizeof text,
               "atom %d (%s): %c = %.3f does not fit PDB's columns (-999.999 to 9999.999)",
               serial, a.label, "xyz"[k], xyz[k]);
      return {false, text};
    }
  }
  return {};
}

FileResult pdb_write(const Document &doc, const TextSink &sink) {
  // A coordinate past its columns would shift the next field and read back
  // as another position: such a model is not written as PDB at all.
  FileResult result = pdb_check_columns(doc.model);
  if (!result.ok) {
    errno = ERANGE;
    return result;
  }
  if (!write_text(doc.model, sink)) result = {false, strerror(errno)};
  return result;
}

FileResult pdb_write(const Document &doc, const char *path) {
  FileResult fits = pdb_check_columns(doc.model);
  if (!fits.ok) {
    errno = ERANGE;
    return fits;
  }
  FileWriter write = [](FILE *file, void *context) {
    return write_text(static_cast<const Document *>(context)->model, stream_sink(file)) ? 0 : -1;
  };
  if (file_replace(path, write, const_cast<Document *>(&doc), kReplaceDefault) == 0) return {};
  int error = errno;
  FileResult result{false, file_replace_reason(error)};
  errno = error;
  return result;
}
