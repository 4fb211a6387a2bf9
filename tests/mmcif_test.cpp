// mmCIF reader: the same model as the PDB reader gives for the same entry,
// metal links from struct_conn, long chain names, and the real entries of
// the fixtures folder (counts from tests/fixtures/expected, made with
// gemmi and checked with Biopython).
#include "files/mmcif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/document.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "support/test_support.h"

namespace {

int element_of(int atom) { return g_model.potentials.items[g_model.atoms.items[atom].potential].element; }
std::string group_of(int atom) { return g_model.groups.items[g_model.atoms.items[atom].group].name; }
std::string residue_part(const std::string &group) { return group.substr(0, group.find(':')); }

// Reads into the window's document, whose model the helpers above look at:
// 0, or -1 with *why.
int read_mmcif(const std::string &path, int drop_water, std::string *why) {
  FileResult read = mmcif_read(path.c_str(), MmcifReadOptions{drop_water != 0}, g_document);
  *why = read.reason;
  return read.ok ? 0 : -1;
}

struct Snapshot {
  std::vector<int> element;
  std::vector<Vec3f> pos;
  std::vector<std::string> label, residue;
  std::vector<int> group;
  std::set<std::pair<int, int>> bonds;
};

Snapshot snapshot() {
  Snapshot s;
  for (int i = 0; i < g_model.atoms.count; i++) {
    s.element.push_back(element_of(i));
    s.pos.push_back(g_model.atoms.items[i].pos);
    s.label.push_back(g_model.atoms.items[i].label);
    s.residue.push_back(residue_part(group_of(i)));
    s.group.push_back(g_model.atoms.items[i].group);
  }
  for (int b = 0; b < g_model.bonds.count; b++) {
    int x = g_model.bonds.items[b].atom_a, y = g_model.bonds.items[b].atom_b;
    s.bonds.insert({std::min(x, y), std::max(x, y)});
  }
  return s;
}

std::map<int, int> element_counts() {
  std::map<int, int> counts;
  for (int i = 0; i < g_model.atoms.count; i++) counts[element_of(i)]++;
  return counts;
}

std::vector<std::string> bonded_to(int atom) {
  std::vector<std::string> out;
  for (int b = 0; b < g_model.bonds.count; b++) {
    const Bond &bond = g_model.bonds.items[b];
    int other = bond.atom_a == atom ? bond.atom_b : bond.atom_b == atom ? bond.atom_a : -1;
    if (other >= 0) out.push_back(group_of(other) + "/" + g_model.atoms.items[other].label);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class MmcifTest : public ::testing::Test {
protected:
  void SetUp() override { elements_load(); }
  int read(const char *fixture, int drop_water = 1) {
    model_reset();
    std::string why;
    int rc = read_mmcif(fixture_path(fixture), drop_water, &why);
    EXPECT_EQ("", why);
    return rc;
  }
};

TEST_F(MmcifTest, RibosomeAsMmcifIsTheRibosomeAsPdb) {
  // The PDB file was written from the same entry by gemmi, with its chains
  // renamed to fit column 22: residues are compared in order, chains not.
  model_reset();
  ASSERT_TRUE(pdb_read(fixture_path("pdb/DERIVED_6zu5_ribosome_gemmi.pdb.gz").c_str(), PdbReadOptions{true}, g_document).ok);
  Snapshot pdb = snapshot();
  int pdb_groups = g_model.groups.count;
  ASSERT_EQ(0, read("gz/6zu5.cif.gz"));
  Snapshot cif = snapshot();
  ASSERT_EQ(165175u, cif.element.size());
  ASSERT_EQ(pdb.element.size(), cif.element.size());
  EXPECT_EQ(pdb_groups, g_model.groups.count);
  int differ = 0;
  for (size_t i = 0; i < cif.element.size() && differ < 5; i++) {
    bool same = pdb.element[i] == cif.element[i] && pdb.label[i] == cif.label[i] &&
                pdb.residue[i] == cif.residue[i] && pdb.group[i] == cif.group[i] &&
                fabs(pdb.pos[i].x - cif.pos[i].x) < 1e-3 && fabs(pdb.pos[i].y - cif.pos[i].y) < 1e-3 &&
                fabs(pdb.pos[i].z - cif.pos[i].z) < 1e-3;
    if (!same) {
      differ++;
      ADD_FAILURE() << "atom " << i << ": pdb " << pdb.residue[i] << "/" << pdb.label[i] << " cif " << cif.residue[i]
                    << "/" << cif.label[i];
    }
  }
  // The same bonds, and in addition the metal links the mmCIF file lists
  // (the PDB file has no CONECT records).
  std::vector<std::pair<int, int>> missing, extra;
  std::set_difference(pdb.bonds.begin(), pdb.bonds.end(), cif.bonds.begin(), cif.bonds.end(), std::back_inserter(missing));
  std::set_difference(cif.bonds.begin(), cif.bonds.end(), pdb.bonds.begin(), pdb.bonds.end(), std::back_inserter(extra));
  EXPECT_EQ(0u, missing.size());
  EXPECT_EQ((size_t)g_document.reports.mmcif.metal_links, extra.size());
  for (auto [a, b] : extra) {
    int za = cif.element[a], zb = cif.element[b];
    EXPECT_TRUE(za == 30 || za == 12 || zb == 30 || zb == 12) << a << "-" << b;
  }
  EXPECT_GT(g_document.reports.mmcif.metal_links, 0);
  // Chain names of three characters are kept whole: the first zinc is
  // ZN 500 of chain LGG, bound to four cysteine sulfurs.
  int zn = -1;
  for (int i = 0; i < g_model.atoms.count && zn < 0; i++)
    if (element_of(i) == 30) zn = i;
  ASSERT_GE(zn, 0);
  EXPECT_EQ("ZN_500:LGG", group_of(zn));
  EXPECT_EQ((std::vector<std::string>{"CYS_44:LGG/ SG ", "CYS_47:LGG/ SG ", "CYS_81:LGG/ SG ", "CYS_84:LGG/ SG "}),
            bonded_to(zn));
}

TEST_F(MmcifTest, EntriesGiveTheIndependentCounts) {
  struct Case {
    const char *fixture;
    int dry, wet, groups_wet;
    std::map<int, int> elements_wet;
  } cases[] = {
      {"mmcif/1fdo.cif", 5678, 5742, 783, {{6, 3548}, {8, 1150}, {7, 993}, {16, 41}, {26, 4}, {15, 4}, {34, 1}, {42, 1}}},
      {"gz/4hhb.cif.gz", 4558, 4779, 801, {{6, 2954}, {8, 1027}, {7, 780}, {16, 12}, {26, 4}, {15, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    ASSERT_EQ(0, read(c.fixture, 1));
    EXPECT_EQ(c.dry, g_model.atoms.count);
    ASSERT_EQ(0, read(c.fixture, 0));
    EXPECT_EQ(c.wet, g_model.atoms.count);
    EXPECT_EQ(c.groups_wet + 1, g_model.groups.count); // and the placeholder
    EXPECT_EQ(c.elements_wet, element_counts());
  }
  // Haem iron of 4hhb: its proximal histidine comes from struct_conn.
  ASSERT_EQ(0, read("gz/4hhb.cif.gz"));
  int fe = -1;
  for (int i = 0; i < g_model.atoms.count && fe < 0; i++)
    if (element_of(i) == 26) fe = i;
  ASSERT_GE(fe, 0);
  EXPECT_EQ("HEM_142:A", group_of(fe));
  std::vector<std::string> partners = bonded_to(fe);
  EXPECT_NE(partners.end(), std::find(partners.begin(), partners.end(), "HIS_87:A/ NE2"));
}

// A small entry written as PDB records and as mmCIF in the ways real files
// differ: column order, quoting, unknown ('?') and inapplicable ('.')
// values, only the label_* or only the auth_* names, the connections as a
// loop or as single items. Each must read as the PDB records do.
struct MiniAtom {
  const char *record, *name4; // PDB columns 13-16
  const char *residue;
  int number;
  const char *element;
  double x, y, z;
};
const MiniAtom kMini[] = {
    {"ATOM", " N  ", "CYS", 1, "N", 1.0, 0.0, 0.0},   {"ATOM", " CA ", "CYS", 1, "C", 2.4, 0.0, 0.0},
    {"ATOM", " C  ", "CYS", 1, "C", 3.0, 1.4, 0.0},   {"ATOM", " O  ", "CYS", 1, "O", 2.3, 2.4, 0.0},
    {"ATOM", " CB ", "CYS", 1, "C", 3.0, -0.9, 1.1},  {"ATOM", " SG ", "CYS", 1, "S", 4.8, -0.9, 1.2},
    {"ATOM", " N  ", "GLY", 2, "N", 4.3, 1.5, 0.0},   {"ATOM", " CA ", "GLY", 2, "C", 5.0, 2.7, 0.0},
    {"ATOM", " C  ", "GLY", 2, "C", 6.5, 2.5, -0.125}, {"ATOM", " O  ", "GLY", 2, "O", 7.0, 1.4, 0.0},
    {"ATOM", " O5'", "DA", 3, "O", 9.0, 3.0, 0.5},    {"HETATM", "ZN  ", "ZN", 4, "ZN", 6.5, -1.0, 2.5},
    {"HETATM", " O  ", "HOH", 5, "O", 9.5, 9.5, 9.5},
};

std::string mini_pdb() {
  std::string text;
  char line[100];
  int serial = 0;
  for (const MiniAtom &a : kMini) {
    snprintf(line, sizeof line, "%-6s%5d %4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", a.record, ++serial,
             a.name4, a.residue, a.number, a.x, a.y, a.z, a.element);
    text += line;
  }
  return text + "CONECT   12    6\nEND\n";
}

// The atom-site loop with the columns in the given order; value(atom,
// column name) gives each value as the file writes it.
std::string mini_atom_loop(const std::vector<std::string> &columns,
                           const std::function<std::string(const MiniAtom &, int, const std::string &)> &value) {
  std::string text = "loop_\n";
  for (const std::string &c : columns) text += "_atom_site." + c + "\n";
  int serial = 0;
  for (const MiniAtom &a : kMini) {
    ++serial;
    for (const std::string &c : columns) text += value(a, serial, c) + " ";
    text += "\n";
  }
  return text;
}

std::string trim(const char *s) {
  std::string t = s;
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

std::string plain_value(const MiniAtom &a, int serial, const std::string &c) {
  char number[32];
  if (c == "group_PDB") return a.record;
  if (c == "id") return std::to_string(serial);
  if (c == "type_symbol") return a.element;
  if (c == "label_atom_id" || c == "auth_atom_id") {
    std::string name = trim(a.name4);
    return name.find('\'') != std::string::npos ? "\"" + name + "\"" : name;
  }
  if (c == "label_alt_id") return ".";
  if (c == "label_comp_id" || c == "auth_comp_id") return a.residue;
  if (c == "label_asym_id" || c == "auth_asym_id") return "A";
  if (c == "label_seq_id" || c == "auth_seq_id") return std::to_string(a.number);
  if (c == "pdbx_PDB_ins_code") return "?";
  if (c == "occupancy") return "1.00";
  if (c == "B_iso_or_equiv") return "?";
  if (c == "pdbx_PDB_model_num") return "1";
  double v = c == "Cartn_x" ? a.x : c == "Cartn_y" ? a.y : a.z;
  snprintf(number, sizeof number, "%.3f", v);
  return number;
}

const std::vector<std::string> kFullColumns = {
    "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id",
    "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv",
    "auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num"};

const char *const kMetalLinkLoop =
    "loop_\n_struct_conn.id\n_struct_conn.conn_type_id\n_struct_conn.ptnr1_auth_asym_id\n"
    "_struct_conn.ptnr1_label_comp_id\n_struct_conn.ptnr1_auth_seq_id\n_struct_conn.ptnr1_label_atom_id\n"
    "_struct_conn.ptnr2_auth_asym_id\n_struct_conn.ptnr2_label_comp_id\n_struct_conn.ptnr2_auth_seq_id\n"
    "_struct_conn.ptnr2_label_atom_id\n"
    "covale1 covale A CYS 1 C A GLY 2 N\n"
    "metalc1 metalc A ZN 4 ZN A CYS 1 SG\n";

TEST_F(MmcifTest, WaysOfWritingTheSameEntryReadAsItsPdbRecords) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/mini.pdb", mini_pdb());
  std::vector<std::string> reversed(kFullColumns.rbegin(), kFullColumns.rend());
  std::vector<std::string> label_only = {"id", "type_symbol", "label_atom_id", "label_comp_id", "label_asym_id",
                                         "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z"};
  std::vector<std::string> auth_only = {"type_symbol", "auth_atom_id", "auth_comp_id", "auth_asym_id",
                                        "auth_seq_id", "Cartn_x", "Cartn_y", "Cartn_z"};
  // Every value quoted, alternately with ' and " (O5' only with ").
  auto quoted = [](const MiniAtom &a, int serial, const std::string &c) {
    std::string v = plain_value(a, serial, c);
    if (v[0] == '"' || v == "?" || v == ".") return v;
    return serial % 2 ? "'" + v + "'" : "\"" + v + "\"";
  };
  struct Case {
    const char *name;
    std::string text;
  } cases[] = {
      {"archive order", "data_mini\n#\n" + std::string(kMetalLinkLoop) + "#\n" + mini_atom_loop(kFullColumns, plain_value)},
      {"columns reversed, links after the sites", "data_mini\n" + mini_atom_loop(reversed, plain_value) + kMetalLinkLoop},
      {"quoted values", "data_mini\n" + mini_atom_loop(kFullColumns, quoted) + kMetalLinkLoop},
      {"label names only", "data_mini\n" + mini_atom_loop(label_only, plain_value) + kMetalLinkLoop},
      {"auth names only", "data_mini\n" + mini_atom_loop(auth_only, plain_value) + kMetalLinkLoop},
      {"link as single items, partner by label", "data_mini\n" + mini_atom_loop(kFullColumns, plain_value) +
           "_struct_conn.id metalc1\n_struct_conn.conn_type_id metalc\n_struct_conn.ptnr1_label_asym_id A\n"
           "_struct_conn.ptnr1_label_seq_id 4\n_struct_conn.ptnr1_label_comp_id ZN\n"
           "_struct_conn.ptnr1_label_atom_id ZN\n_struct_conn.ptnr2_auth_asym_id A\n"
           "_struct_conn.ptnr2_auth_seq_id 1\n_struct_conn.ptnr2_label_comp_id CYS\n"
           "_struct_conn.ptnr2_label_atom_id SG\n"},
  };
  model_reset();
  ASSERT_TRUE(pdb_read((dir + "/mini.pdb").c_str(), PdbReadOptions{false}, g_document).ok);
  Snapshot pdb = snapshot();
  std::vector<std::string> pdb_groups;
  for (int i = 0; i < g_model.atoms.count; i++) pdb_groups.push_back(group_of(i));
  ASSERT_EQ(13u, pdb.element.size());
  EXPECT_EQ(1, g_pdb_report.conect_bonds);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_file_text(dir + "/mini.cif", c.text);
    model_reset();
    std::string why;
    ASSERT_EQ(0, read_mmcif(dir + "/mini.cif", 0, &why)) << why;
    Snapshot cif = snapshot();
    EXPECT_EQ(pdb.element, cif.element);
    EXPECT_EQ(pdb.label, cif.label);
    EXPECT_EQ(pdb.bonds, cif.bonds);
    EXPECT_EQ(1, g_document.reports.mmcif.metal_links);
    for (int i = 0; i < g_model.atoms.count && i < (int)pdb_groups.size(); i++) {
      EXPECT_EQ(pdb_groups[i], group_of(i)) << i;
      EXPECT_NEAR(pdb.pos[i].x, cif.pos[i].x, 1e-6);
      EXPECT_NEAR(pdb.pos[i].z, cif.pos[i].z, 1e-6);
    }
  }
}

// What only the mmCIF reader decides: the first model (by its number, not
// its place), the first alternate location, a residue listed again further
// down its chain gathered in its first place (as gemmi's structure does),
// long chain names, elements from atom names when there is no type symbol.
TEST_F(MmcifTest, ModelsConformersResidueOrderAndChainNames) {
  std::string dir = scratch_dir();
  const char *head = "data_t\nloop_\n_atom_site.id\n_atom_site.label_atom_id\n_atom_site.label_alt_id\n"
                     "_atom_site.label_comp_id\n_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n"
                     "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n";
  write_file_text(dir + "/t.cif", std::string(head) +
                                      "1 N . GLY LGGX 7 0 0 0 2\n"   // the first model is model 2
                                      "2 CA A GLY LGGX 7 1.5 0 0 2\n"
                                      "3 CA B GLY LGGX 7 1.6 0 0 2\n"
                                      "5 ZN . ZN LGGX 8 5 5 5 2\n"
                                      "6 C . GLY LGGX 7 2 1 0 2\n"   // GLY 7 again: joins its first atoms
                                      "7 O A HOH B 9 8 8 8 2\n"
                                      "8 O B HOH B 9 8.1 8 8 2\n"
                                      "4 N . GLY LGGX 7 0 9 9 1\n"); // model 1: not read
  model_reset();
  std::string why;
  ASSERT_EQ(0, read_mmcif(dir + "/t.cif", 0, &why)) << why;
  std::vector<std::string> got;
  for (int i = 0; i < g_model.atoms.count; i++)
    got.push_back(group_of(i) + "/" + g_model.atoms.items[i].label + "/" +
                  g_elements.entries[element_of(i)].symbol);
  EXPECT_EQ((std::vector<std::string>{"GLY_7:LGGX/ N  /N", "GLY_7:LGGX/ CA /C", "GLY_7:LGGX/ C  /C",
                                      "ZN_8:LGGX/ ZN /Zn", "HOH_9:B/ O  /O"}),
            got);
  ASSERT_EQ(5, g_model.atoms.count);
  EXPECT_FLOAT_EQ(1.5f, g_model.atoms.items[1].pos.x - g_model.atoms.items[0].pos.x);
  EXPECT_EQ(1, g_document.reports.mmcif.long_chain_names);
  EXPECT_EQ(2, g_pdb_report.altloc_skipped);
  // N-CA and CA-C of the glycine, though C came after the zinc.
  EXPECT_EQ(2, g_model.bonds.count);
}

TEST_F(MmcifTest, UnreadableFilesAreRefusedWithAReason) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/bad.cif", "data_x\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1\n");
  write_file_text(dir + "/none.cif", "data_x\n_cell.length_a 1\n");
  for (const std::string &path : {dir + "/bad.cif", dir + "/none.cif", dir + "/missing.cif"}) {
    Document doc;
    FileResult read = mmcif_read(path.c_str(), MmcifReadOptions{}, doc);
    EXPECT_FALSE(read.ok) << path;
    EXPECT_NE("", read.reason);
    EXPECT_EQ(0, doc.model.atoms.count);
  }
}

} // namespace
