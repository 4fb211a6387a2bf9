// mmCIF reader. gemmi builds the structure; each atom of the first model is
// then handed to the PDB reader as the ATOM/HETATM record the PDB archive
// would write for it, so that elements, residue groups, water, alternate
// locations and the residue bonding rules are the PDB reader's own. The
// record layout is the one in files/pdb_write.cpp.
#include "files/mmcif.h"
#include "base/big_memory.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gemmi/mmcif.hpp>

#include "files/cif_document.h"
#include "files/pdb.h"
#include "files/structure_file.h"
#include "files/pdb_write.h"
#include "model/elements.h"
#include "model/model.h"

MmcifReadReport g_mmcif_report;

namespace {

constexpr int kGroupNameMax = 19;

// The key under which a struct_conn partner finds its atom's serial.
std::string atom_key(const std::string &chain, const gemmi::SeqId &seqid, const std::string &residue,
                     const std::string &atom) {
  std::string key = chain;
  key += '\t';
  key += std::to_string(seqid.num.has_value() ? (int)seqid.num : 0);
  key += seqid.icode == ' ' ? '\0' : seqid.icode;
  key += '\t';
  key += residue;
  key += '\t';
  key += atom;
  return key;
}

// The key of a residue that a metal link names.
std::string residue_key(const std::string &chain, const gemmi::SeqId &seqid, const std::string &residue) {
  return atom_key(chain, seqid, residue, std::string());
}

// Two-character stand-ins for chain names longer than PDB's columns 21-22,
// none of them a chain name of the file itself.
std::string chain_stand_in(int index, const std::unordered_set<std::string> &taken, int *next) {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const int n = (int)sizeof kChars - 1;
  (void)index;
  while (*next < n * n) {
    std::string code = {kChars[*next / n], kChars[*next % n]};
    ++*next;
    if (!taken.count(code)) return code;
  }
  return "??";
}

struct Records {
  std::string text;
  std::unordered_map<std::string, std::string> long_chain_of_code;
  std::unordered_map<std::string, int> serial_of_atom;
};

void compose_records(const gemmi::Structure &st, Records &out) {
  const gemmi::Model &model = st.models.front();
  std::unordered_set<std::string> short_names;
  for (const gemmi::Chain &chain : model.chains)
    if (chain.name.size() <= 2) short_names.insert(chain.name);
  std::unordered_map<std::string, std::string> code_of_chain;
  int next_code = 0;
  size_t atoms = 0;
  for (const gemmi::Chain &chain : model.chains)
    for (const gemmi::Residue &res : chain.residues) atoms += res.atoms.size();
  out.text.reserve(atoms * 82);
  memory_prefer_huge_pages((void *)out.text.data(), out.text.capacity());
  // Serials are looked up only for the atoms of the residues that metal
  // links name: keys for all 165,000 atoms of a ribosome cost more than
  // writing their records.
  std::unordered_set<std::string> linked_residues;
  for (const gemmi::Connection &c : st.connections) {
    if (c.type != gemmi::Connection::MetalC) continue;
    linked_residues.insert(residue_key(c.partner1.chain_name, c.partner1.res_id.seqid, c.partner1.res_id.name));
    linked_residues.insert(residue_key(c.partner2.chain_name, c.partner2.res_id.seqid, c.partner2.res_id.name));
  }
  int serial = 0;
  char line[128];
  for (const gemmi::Chain &chain : model.chains) {
    std::string code = chain.name;
    if (code.size() > 2) {
      auto found = code_of_chain.find(chain.name);
      if (found == code_of_chain.end()) {
        code = chain_stand_in(0, short_names, &next_code);
        code_of_chain.emplace(chain.name, code);
        out.long_chain_of_code.emplace(code, chain.name);
        g_mmcif_report.long_chain_names++;
      } else {
        code = found->second;
      }
    }
    for (const gemmi::Residue &res : chain.residues) {
      bool linked = !linked_residues.empty() && linked_residues.count(residue_key(chain.name, res.seqid, res.name));
      char number[5];
      hybrid36_encode(res.seqid.num.has_value() ? (int)res.seqid.num : 0, 4, number);
      for (const gemmi::Atom &atom : res.atoms) {
        int z = atom.element.atomic_number();
        if (z < 0 || z >= kElementCount) z = 0;
        char name[5], serial_text[6], symbol[3] = "  ";
        pdb_atom_name(atom.name.c_str(), z, name);
        hybrid36_encode(++serial, 5, serial_text);
        if (z > 0) {
          const char *upper = g_elements.symbol_upper[z]; // "C " or "ZN"
          if (upper[1] == ' ') symbol[1] = upper[0];
          else memcpy(symbol, upper, 2);
        }
        snprintf(line, sizeof line, "%-6s%5s %4s%c%3.3s%2s%4s%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                 res.het_flag == 'H' ? "HETATM" : "ATOM", serial_text, name, atom.altloc ? atom.altloc : ' ',
                 res.name.c_str(), code.c_str(), number, res.seqid.icode == '\0' ? ' ' : res.seqid.icode,
                 atom.pos.x, atom.pos.y, atom.pos.z, atom.occ, atom.b_iso, symbol);
        out.text += line;
        if (linked) out.serial_of_atom.emplace(atom_key(chain.name, res.seqid, res.name, atom.name), serial);
      }
    }
  }
  // Metal links as CONECT records: the PDB reader bonds them once each.
  for (const gemmi::Connection &c : st.connections) {
    if (c.type != gemmi::Connection::MetalC) continue;
    auto a = out.serial_of_atom.find(
        atom_key(c.partner1.chain_name, c.partner1.res_id.seqid, c.partner1.res_id.name, c.partner1.atom_name));
    auto b = out.serial_of_atom.find(
        atom_key(c.partner2.chain_name, c.partner2.res_id.seqid, c.partner2.res_id.name, c.partner2.atom_name));
    if (a == out.serial_of_atom.end() || b == out.serial_of_atom.end()) continue;
    char first[6], second[6];
    hybrid36_encode(a->second, 5, first);
    hybrid36_encode(b->second, 5, second);
    snprintf(line, sizeof line, "CONECT%5s%5s\n", first, second);
    out.text += line;
    g_mmcif_report.metal_links++;
  }
}

// Groups of long chains carry the stand-in after their ':'; the whole name
// goes there instead, cut to the group-name length.
void restore_long_chain_names(const Records &records) {
  if (records.long_chain_of_code.empty()) return;
  for (int g = 1; g < g_model.groups.count; g++) {
    char *name = g_model.groups.items[g].name;
    char *colon = strrchr(name, ':');
    if (!colon) continue;
    auto found = records.long_chain_of_code.find(colon + 1);
    if (found == records.long_chain_of_code.end()) continue;
    std::string whole(name, (size_t)(colon - name + 1));
    whole += found->second;
    snprintf(name, kGroupNameMax + 1, "%s", whole.c_str());
  }
}

} // namespace

int mmcif_read(const char *path, int drop_water, std::string *why) {
  gemmi::cif::Document doc;
  if (cif_document_read(path, &doc, why) != 0) return -1;
  g_mmcif_report = MmcifReadReport{};
  Records records;
  try {
    gemmi::Structure st = gemmi::make_structure_from_block(doc.blocks.front());
    if (st.models.empty()) {
      *why = "no atom sites in the first data block";
      return -1;
    }
    compose_records(st, records);
  } catch (const std::exception &e) {
    *why = e.what();
    return -1;
  } catch (...) {
    *why = "unreadable mmCIF";
    return -1;
  }
  FILE *file = fmemopen(records.text.data(), records.text.size(), "r");
  if (!file) {
    *why = "out of memory";
    return -1;
  }
  pdb_read_stream(file, path, drop_water);
  fclose(file);
  restore_long_chain_names(records);
  return 0;
}
