// PDB and XYZ export: a written PDB file reads back to the same atoms,
// residue groups and bonds; hybrid-36 numbers as other programs write them.
#include "files/pdb_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/document.h"
#include "files/pdb.h"
#include "files/text_sink.h"
#include "files/xyz_write.h"
#include "model/elements.h"
#include "model/model.h"
#include "support/test_support.h"

namespace {

// The whole text a writer gives for the window's document.
std::string written_text(FileResult (*write)(const Document &, const TextSink &)) {
  std::string text;
  EXPECT_TRUE(write(g_document, string_sink(&text)).ok);
  return text;
}

struct Snapshot {
  std::vector<int> element;
  std::vector<Vec3f> pos;
  std::vector<std::string> group;
  std::set<std::pair<int, int>> bonds;
};

// Visible atoms only, numbered in table order as the writer numbers them.
Snapshot snapshot() {
  Snapshot s;
  std::vector<int> number(g_model.atoms.count, -1);
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    number[i] = (int)s.element.size();
    s.element.push_back(g_model.potentials.items[a.potential].element);
    s.pos.push_back(a.pos);
    s.group.push_back(g_model.groups.items[a.group].name);
  }
  for (int b = 0; b < g_model.bonds.count; b++) {
    const Bond &bond = g_model.bonds.items[b];
    if (bond.hidden || number[bond.atom_a] < 0 || number[bond.atom_b] < 0) continue;
    int x = number[bond.atom_a], y = number[bond.atom_b];
    s.bonds.insert({std::min(x, y), std::max(x, y)});
  }
  return s;
}

void expect_same(const Snapshot &a, const Snapshot &b) {
  ASSERT_EQ(a.element.size(), b.element.size());
  int wrong = 0;
  for (size_t i = 0; i < a.element.size() && wrong < 5; i++) {
    bool same = a.element[i] == b.element[i] && a.group[i] == b.group[i] && fabs(a.pos[i].x - b.pos[i].x) <= 1e-3 &&
                fabs(a.pos[i].y - b.pos[i].y) <= 1e-3 && fabs(a.pos[i].z - b.pos[i].z) <= 1e-3;
    if (!same) {
      wrong++;
      ADD_FAILURE() << "atom " << i << ": " << a.group[i] << " / " << b.group[i];
    }
  }
  EXPECT_EQ(a.bonds, b.bonds);
}

class PdbWriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    elements_load();
    dir = scratch_dir();
  }
  std::string dir;
};

TEST_F(PdbWriteTest, HybridThirtySixAsOtherProgramsWriteIt) {
  struct Case {
    int value, width;
    const char *text;
  } cases[] = {
      {1, 5, "    1"},     {99999, 5, "99999"}, {100000, 5, "A0000"}, {165249, 5, "A1ECH"}, // last serial of gemmi's 6zu5 file
      {-999, 4, "-999"},   {9999, 4, "9999"},   {10000, 4, "A000"},   {-9999, 4, "****"},
  };
  for (const Case &c : cases) {
    char out[8];
    hybrid36_encode(c.value, c.width, out);
    EXPECT_STREQ(c.text, out) << c.value;
  }
}

TEST_F(PdbWriteTest, ResidueGroupNames) {
  ResidueGroupName r;
  ASSERT_EQ(1, residue_group_parse("ALA_52A:LGG", &r));
  EXPECT_STREQ("ALA", r.residue);
  EXPECT_EQ(52, r.number);
  EXPECT_EQ('A', r.insertion);
  EXPECT_STREQ("LGG", r.chain);
  ASSERT_EQ(1, residue_group_parse("HOH_-3", &r));
  EXPECT_EQ(-3, r.number);
  EXPECT_STREQ("", r.chain);
  for (const char *not_residue : {"GROUP_1x", "site_A", "None", "_5", "LONGER_5", "ALA_5:"})
    EXPECT_EQ(0, residue_group_parse(not_residue, &r)) << not_residue;
}

TEST_F(PdbWriteTest, SavedFilesReadBackToTheSameModel) {
  // Real entries: CONECT metal bonds (rubredoxin), a segment-named CHARMM
  // system, and the ribosome with serials beyond 99999 and two-letter chains.
  for (const char *fixture : {"pdb/2dsx_rubredoxin_FeCys4.pdb", "pdb/1A1F_zincfinger_DNA.pdb",
                              "pdb/DERIVED_6zu5_ribosome_gemmi.pdb.gz"}) {
    SCOPED_TRACE(fixture);
    model_reset();
    ASSERT_TRUE(pdb_read(fixture_path(fixture).c_str(), PdbReadOptions{true}, g_document).ok);
    // Moved and partly deleted, as a user leaves it: the file holds the
    // model as it stands.
    for (int i = 0; i < g_model.atoms.count; i++) g_model.atoms.items[i].pos.x += 0.25f;
    atom_delete(3);
    Snapshot before = snapshot();
    std::string path = dir + "/saved.pdb";
    ASSERT_TRUE(pdb_write(g_document, path.c_str()).ok);
    model_reset();
    ASSERT_TRUE(pdb_read(path.c_str(), PdbReadOptions{true}, g_document).ok);
    expect_same(before, snapshot());
  }
}

TEST_F(PdbWriteTest, AtomsFromOtherSourcesAndLongChains) {
  // A FEFF-style model: labels of any length, groups that are no residues,
  // a chain name longer than the PDB columns.
  model_reset();
  int zn = potential_add(30, nullptr, 1), n = potential_add(7, nullptr, 0);
  int site = group_add("site_A"), residue = group_add("HIS_12:LGG");
  atom_add(zn, 0, 0, 0, 0, "Zn", site);
  atom_add(n, 2.0, 0.5, -0.25, 0, "NE2", residue);
  atom_add(n, 3.0, 0.5, -0.25, 0, "N1", 0);
  bond_add(0, 1);
  model_renumber_all();
  std::string path = dir + "/feff.pdb";
  ASSERT_TRUE(pdb_write(g_document, path.c_str()).ok);
  model_reset();
  ASSERT_TRUE(pdb_read(path.c_str(), PdbReadOptions{true}, g_document).ok);
  ASSERT_EQ(3, g_model.atoms.count);
  EXPECT_EQ(30, g_model.potentials.items[g_model.atoms.items[0].potential].element);
  EXPECT_STREQ("HIS_12:LGG", g_model.groups.items[g_model.atoms.items[1].group].name);
  EXPECT_EQ(7, g_model.potentials.items[g_model.atoms.items[2].potential].element);
  EXPECT_GE(bond_find(0, 1, 0), 0);
  EXPECT_FLOAT_EQ(-0.25f, g_model.atoms.items[1].pos.z);
}

TEST_F(PdbWriteTest, XyzListsVisibleAtomsBySymbol) {
  model_reset();
  int zn = potential_add(30, nullptr, 1), s = potential_add(16, nullptr, 0);
  atom_add(zn, 0, 0, 0, 0, "Zn", 0);
  atom_add(s, 2.3, 0, 0, 0, "S1", 0);
  atom_add(s, -2.3, 0, 0, 0, "S2", 0);
  atom_delete(2);
  snprintf(g_inp_header.title, sizeof g_inp_header.title, "two\nline");
  EXPECT_EQ("2\ntwo line\nZn      0.00000      0.00000      0.00000\nS       2.30000      0.00000      0.00000\n",
            written_text(xyz_write));
  std::string path = dir + "/a.xyz";
  snprintf(g_inp_header.title, sizeof g_inp_header.title, "x");
  ASSERT_TRUE(xyz_write(g_document, path.c_str()).ok);
  EXPECT_EQ(written_text(xyz_write), read_file_text(path));
  EXPECT_FALSE(xyz_write(g_document, (dir + "/no/such/a.xyz").c_str()).ok);
}

// The atom records as printf writes them, field by field, for comparing
// with the writer's own formatting.
std::string printf_atom_records() {
  std::string text;
  int serial = 0;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    int element = element_of_atom(i);
    ResidueGroupName r{};
    bool is_residue = a.group > 0 && a.group < g_model.groups.count &&
                      residue_group_parse(g_model.groups.items[a.group].name, &r);
    if (!is_residue) {
      snprintf(r.residue, sizeof r.residue, "UNL");
      r.number = a.group > 0 ? a.group : 1;
      r.insertion = ' ';
      r.chain[0] = '\0';
    }
    char chain[3] = "  ", segment[5] = "    ";
    if (strlen(r.chain) <= 2) snprintf(chain, sizeof chain, "%2s", r.chain);
    else snprintf(segment, sizeof segment, "%-4.4s", r.chain);
    char serial_text[6], number_text[5], name[5], symbol[3];
    hybrid36_encode(++serial, 5, serial_text);
    hybrid36_encode(r.number, 4, number_text);
    pdb_atom_name(a.label, element, name);
    snprintf(symbol, sizeof symbol, "%2.2s", element > 0 ? g_elements.symbol_upper[element] : "  ");
    if (symbol[1] == ' ') std::swap(symbol[0], symbol[1]);
    char line[128];
    snprintf(line, sizeof line, "%-6s%5s %4s %3.3s%2s%4s%c   %8.3f%8.3f%8.3f%6.2f%6.2f      %-4s%2s\n",
             is_residue ? "ATOM" : "HETATM", serial_text, name, r.residue, chain, number_text, r.insertion, a.pos.x,
             a.pos.y, a.pos.z, 1.0, 0.0, segment, symbol);
    text += line;
  }
  return text;
}

// The atom records of the written text (without REMARK, CONECT and END).
std::string atom_records(const std::string &text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (text.compare(start, 6, "ATOM  ") == 0 || text.compare(start, 6, "HETATM") == 0)
      out.append(text, start, end + 1 - start);
    start = end + 1;
  }
  return out;
}

// The first line where two texts differ (a whole-text diff of a large
// model would take gtest minutes to print).
void expect_same_lines(const std::string &expected, const std::string &actual) {
  size_t at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin();
  if (at == expected.size() && at == actual.size()) return;
  size_t start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  start = start == std::string::npos ? 0 : start + 1;
  ADD_FAILURE() << "first difference in line\n" << expected.substr(start, expected.find('\n', start) - start) << "\n"
                << actual.substr(start, actual.find('\n', start) - start);
}

} // namespace

// Every atom record is the characters printf gives for its fields: the
// ribosome (serials past 99999, two-letter chains, insertion codes) and a
// table of edge values (signs of zero, rounding ties, negative and large
// residue numbers, names of every width, chains beyond two characters).
TEST_F(PdbWriteTest, AtomRecordsAreWhatPrintfWrites) {
  model_reset();
  ASSERT_TRUE(pdb_read(fixture_path("pdb/DERIVED_6zu5_ribosome_gemmi.pdb.gz").c_str(), PdbReadOptions{true}, g_document).ok);
  for (int i = 0; i < g_model.atoms.count; i += 7) g_model.atoms.items[i].pos.y *= -1.0f;
  std::string written = written_text(pdb_write);
  expect_same_lines(printf_atom_records(), atom_records(written));
  EXPECT_EQ(0u, written.rfind("REMARK   1 WRITTEN BY VELMORA\n", 0));
  EXPECT_EQ("END\n", written.substr(written.size() - 4));

  model_reset();
  int zn = potential_add(30, nullptr, 1), c = potential_add(6, nullptr, 0), x = potential_add(0, "X", 0);
  const char *groups[] = {"ALA_-999", "HOH_9999", "GLY_10000B:ABCDEFG", "U_1:Z", "site", "ARG_123456:AB"};
  int group[6];
  for (int g = 0; g < 6; g++) group[g] = group_add(groups[g]);
  // Every value fits its columns with either sign: a model that does not
  // is not written at all.
  const float values[] = {0.0f, -0.0f, -0.0004f, 0.0005f, 0.0015f, 0.0025f, -999.999f, 999.9994f,
                          1.2345f, -12.3456f, 0.1f, 123.4565f, 5e-4f, -5e-4f, 2.5e-4f};
  const char *labels[] = {"CA", " CA ", "ZN", "HD21", "N", "", "O5'", "LONGNAME", " C1", "  N "};
  int n = 0;
  for (float v : values)
    for (int k = 0; k < 3; k++, n++)
      atom_add(k == 0 ? zn : k == 1 ? c : x, v, -v, v * 0.5f, 0, labels[n % 10], n % 7 == 6 ? 0 : group[n % 6]);
  atom_delete(4);
  model_renumber_all();
  expect_same_lines(printf_atom_records(), atom_records(written_text(pdb_write)));
}

// "%8.3f" holds -999.999 to 9999.999: a coordinate beyond would push the
// next column aside and read back as another position, so such a model is
// refused naming the atom, and nothing is written.
TEST_F(PdbWriteTest, CoordinatesBeyondTheColumnsAreRefused) {
  struct Case {
    double x;
    bool fits;
  } cases[] = {{-999.999, true}, {9999.999, true}, {-999.9996, false}, {-1000.0, false}, {10000.0, false}, {9999.9996, false}};
  for (const Case &c : cases) {
    model_reset();
    int zn = potential_add(30, nullptr, 1), s = potential_add(16, nullptr, 0);
    atom_add(zn, 0, 0, 0, 0, "Zn", 0);
    atom_add(s, 0, c.x, 0, 0, "S1", 0);
    std::string path = dir + "/range.pdb", why;
    remove(path.c_str());
    FileResult written = pdb_write(g_document, path.c_str());
    why = written.reason;
    EXPECT_EQ(c.fits, written.ok) << c.x;
    if (c.fits) continue;
    EXPECT_NE(std::string::npos, why.find("atom 2 (S1): y = ")) << why;
    EXPECT_NE(0, access(path.c_str(), F_OK)) << c.x;
  }
}
