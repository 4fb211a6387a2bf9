// mmCIF reader: the same model as the PDB reader gives for the same entry,
// metal links from struct_conn, long chain names, and the real entries of
// the fixtures folder (counts from ../shared/fixtures/expected, made with
// gemmi and checked with Biopython).
#include "files/mmcif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "support/test_support.h"

namespace {

int element_of(int atom) { return g_model.potentials.items[g_model.atoms.items[atom].potential].element; }
std::string group_of(int atom) { return g_model.groups.items[g_model.atoms.items[atom].group].name; }
std::string residue_part(const std::string &group) { return group.substr(0, group.find(':')); }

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
    int rc = mmcif_read(fixture_path(fixture).c_str(), drop_water, &why);
    EXPECT_EQ("", why);
    return rc;
  }
};

TEST_F(MmcifTest, RibosomeAsMmcifIsTheRibosomeAsPdb) {
  // The PDB file was written from the same entry by gemmi, with its chains
  // renamed to fit column 22: residues are compared in order, chains not.
  model_reset();
  ASSERT_EQ(0, pdb_read(fixture_path("pdb/DERIVED_6zu5_ribosome_gemmi.pdb").c_str(), 1));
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
  EXPECT_EQ((size_t)g_mmcif_report.metal_links, extra.size());
  for (auto [a, b] : extra) {
    int za = cif.element[a], zb = cif.element[b];
    EXPECT_TRUE(za == 30 || za == 12 || zb == 30 || zb == 12) << a << "-" << b;
  }
  EXPECT_GT(g_mmcif_report.metal_links, 0);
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

TEST_F(MmcifTest, UnreadableFilesAreRefusedWithAReason) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/bad.cif", "data_x\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1\n");
  write_file_text(dir + "/none.cif", "data_x\n_cell.length_a 1\n");
  for (const std::string &path : {dir + "/bad.cif", dir + "/none.cif", dir + "/missing.cif"}) {
    model_reset();
    std::string why;
    EXPECT_EQ(-1, mmcif_read(path.c_str(), 1, &why)) << path;
    EXPECT_NE("", why);
    EXPECT_EQ(0, g_model.atoms.count);
  }
}

} // namespace
