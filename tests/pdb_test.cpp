// PDB reader: record columns, elements, residues, amino-acid bonding rules,
// CONECT, water, models, alternate locations, insertion codes, hybrid-36
// numbers, malformed input, and the real files of the fixtures folder.
#include "files/pdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/document.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "support/test_support.h"

namespace {

// One ATOM/HETATM record in the published column layout:
//   1-6 record, 7-11 serial, 13-16 name, 17 altloc, 18-20 residue, 22 chain,
//   23-26 residue number, 27 insertion code, 31-54 x y z, 55-66 occupancy
//   and B, 77-78 element (left out when empty: the line then ends at 66).
std::string atom_line(const char *record, int serial, const char *name, const char *residue, char chain,
                      int number, double x = 0, double y = 0, double z = 0, const char *element = "",
                      char altloc = ' ', char insertion = ' ') {
  char line[128];
  snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f", record, serial, name,
           altloc, residue, chain, number, insertion, x, y, z, 1.0, 10.0);
  std::string s = line;
  if (*element) {
    char tail[16];
    snprintf(tail, sizeof tail, "%10s%2s", "", element);
    s += tail;
  }
  return s + "\n";
}

// Residue atoms with running serials, heavy atoms only, in PDB order.
std::string residue_lines(const char *residue, int number, const std::vector<const char *> &names,
                          int *serial, const char *record = "ATOM", char chain = 'A') {
  std::string s;
  for (const char *name : names) {
    double x = 0.1 * (*serial);
    s += atom_line(record, (*serial)++, name, residue, chain, number, x, 1.0, 2.0);
  }
  return s;
}

class PdbTest : public ::testing::Test {
protected:
  void SetUp() override {
    elements_load();
    model_reset();
    dir = scratch_dir();
  }
  bool read_text(const std::string &text, bool drop_water = true, const char *name = "test.pdb") {
    std::string path = dir + "/" + name;
    write_file_text(path, text);
    model_reset();
    return pdb_read(path.c_str(), PdbReadOptions{drop_water}, g_document).ok;
  }
  bool read_fixture(const char *name, bool drop_water = true) {
    model_reset();
    return pdb_read(fixture_path(std::string("pdb/") + name).c_str(), PdbReadOptions{drop_water}, g_document).ok;
  }
  std::string dir;
};

std::string atom_label(int i) { return g_model.atoms.items[i].label; }
std::string group_name_of(int atom) { return g_model.groups.items[g_model.atoms.items[atom].group].name; }
int element_of(int atom) { return g_model.potentials.items[g_model.atoms.items[atom].potential].element; }

// Bonds as sorted "name-name" pairs of trimmed atom labels.
std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
std::set<std::string> bond_names() {
  std::set<std::string> out;
  for (int i = 0; i < g_model.bonds.count; i++) {
    std::string a = trim(atom_label(g_model.bonds.items[i].atom_a));
    std::string b = trim(atom_label(g_model.bonds.items[i].atom_b));
    if (b < a) std::swap(a, b);
    out.insert(a + "-" + b);
  }
  return out;
}

int find_atom(const char *label, const char *group = nullptr) {
  for (int i = 0; i < g_model.atoms.count; i++)
    if (atom_label(i) == label && (!group || group_name_of(i) == group)) return i;
  return -1;
}

bool bonded(int a, int b) {
  for (int i = 0; i < g_model.bonds.count; i++) {
    const Bond &bond = g_model.bonds.items[i];
    if ((bond.atom_a == a && bond.atom_b == b) || (bond.atom_a == b && bond.atom_b == a)) return true;
  }
  return false;
}

int duplicate_bonds() {
  std::set<std::pair<int, int>> seen;
  int duplicates = 0;
  for (int i = 0; i < g_model.bonds.count; i++) {
    int a = g_model.bonds.items[i].atom_a, b = g_model.bonds.items[i].atom_b;
    if (a > b) std::swap(a, b);
    if (!seen.insert({a, b}).second || a == b) duplicates++;
  }
  return duplicates;
}

std::vector<std::string> group_names() {
  std::vector<std::string> out;
  for (int i = 1; i < g_model.groups.count; i++) out.push_back(g_model.groups.items[i].name);
  return out;
}

TEST_F(PdbTest, UnopenableFileGivesMinusOneAndLeavesTheModelEmpty) {
  model_reset();
  EXPECT_FALSE(pdb_read((dir + "/missing.pdb").c_str(), PdbReadOptions{true}, g_document).ok);
  EXPECT_EQ(0, g_model.atoms.count);
}

TEST_F(PdbTest, AtomRecordBecomesAtomPotentialAndGroup) {
  std::string text = "HEADER    TEST\n" + atom_line("ATOM", 17, " CA ", "ALA", 'A', 5, 1.5, -2.25, 3.125, " C") +
                     atom_line("HETATM", 18, "ZN  ", "ZN", ' ', 300, -10.5, 0, 99.999, "ZN") + "END\n";
  ASSERT_TRUE(read_text(text, 1, "site.pdb"));
  ASSERT_EQ(2, g_model.atoms.count);
  const Atom &a = g_model.atoms.items[0];
  EXPECT_EQ(" CA ", atom_label(0));
  EXPECT_FLOAT_EQ(1.5f, a.pos.x);
  EXPECT_FLOAT_EQ(-2.25f, a.pos.y);
  EXPECT_FLOAT_EQ(3.125f, a.ref_pos.z);
  EXPECT_EQ(0, a.seq); // serials are replaced by table order
  EXPECT_EQ(1, g_model.atoms.items[1].seq);
  EXPECT_EQ("ALA_5:A", group_name_of(0));
  EXPECT_EQ("ZN_300", group_name_of(1)); // blank chain: no ":chain"
  EXPECT_FLOAT_EQ(99.999f, g_model.atoms.items[1].pos.z);

  // One potential per element, labelled with its symbol, none central.
  ASSERT_EQ(3, g_model.potentials.count);
  EXPECT_EQ(6, element_of(0));
  EXPECT_STREQ("C", g_model.potentials.items[1].label);
  EXPECT_STREQ("Zn", g_model.potentials.items[2].label);
  for (int i = 1; i < 3; i++) EXPECT_EQ(0, g_model.potentials.items[i].central);
  EXPECT_EQ(0, g_model.bonds.count);
  EXPECT_STREQ("Created from site.pdb", g_inp_header.title);
  EXPECT_EQ(2, g_pdb_report.atoms_read);
}

// The title names the file in up to 80 characters; saved and read back as
// FEFF input it keeps them all, however long the name (67 characters here).
TEST_F(PdbTest, LongFileNameTitleReadsBackWhole) {
  std::string name = std::string(63, 'n') + ".pdb";
  ASSERT_TRUE(read_text("HETATM    1 ZN    ZN A 300       1.000   2.000   3.000  1.00 20.00          ZN\n", 1,
                         name.c_str()));
  std::string title = "Created from " + name;
  ASSERT_EQ(title, g_inp_header.title);
  page_free(PAGE_INPUT);
  inp_compose();
  std::string saved = dir + "/saved.inp";
  ASSERT_EQ(1, page_save(PAGE_INPUT, saved.c_str()));
  model_reset();
  g_inp_header = InpHeader{};
  ASSERT_TRUE(inp_read(saved.c_str(), g_document).ok);
  EXPECT_EQ(title, g_inp_header.title);
  EXPECT_EQ(1, g_model.atoms.count);
}

TEST_F(PdbTest, ElementFromColumnsOrAtomName) {
  struct Case {
    const char *element, *name, *residue;
    int z;
  } cases[] = {
      {" C", " CA ", "LIG", 6},   {"FE", "FE  ", "HEM", 26}, {"ZN", "ZN  ", "ZN", 30},
      {"", " CA ", "GLY", 6},     {"", " CA ", "LIG", 6},    // one-letter match comes first
      {"", "CA  ", "CA", 6},      {"CA", "CA  ", "CA", 20},  {"", " OG1", "SER", 8},    {"", "FE  ", "ALA", 0},
      {"", "    ", "LIG", 0},     {"", "ZN  ", "ZN", 30},    {" S", " SG ", "CYS", 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.element) + "|" + c.name + "|" + c.residue);
    ASSERT_TRUE(read_text(atom_line("HETATM", 1, c.name, c.residue, 'A', 1, 0, 0, 0, c.element)));
    ASSERT_EQ(1, g_model.atoms.count);
    EXPECT_EQ(c.z, element_of(0));
  }
}

TEST_F(PdbTest, ElementColumnThatNamesNoElementFallsBackToTheAtomName) {
  // Old entries (4at1, 1990) keep the ID and a line number in columns
  // 73-80, so column 78 holds a digit.
  std::string line = atom_line("ATOM", 1, " N  ", "ALA", 'A', 1);
  line.pop_back();
  line += "      4AT1 438\n";
  ASSERT_TRUE(read_text(line + "ATOM      2  ZN  ZN  A   2       0.000   0.000   0.000  1.00 19.37      4AT17440\n"));
  ASSERT_EQ(2, g_model.atoms.count);
  EXPECT_EQ(7, element_of(0));
  EXPECT_EQ(30, element_of(1));
}

TEST_F(PdbTest, AtomsOfUnknownElementShareOnePotentialOfElementZero) {
  ASSERT_TRUE(read_text(atom_line("HETATM", 1, "    ", "LIG", 'A', 1) + atom_line("HETATM", 2, " C1 ", "LIG", 'A', 1) +
                         atom_line("HETATM", 3, "1234", "LIG", 'A', 1)));
  ASSERT_EQ(3, g_model.atoms.count);
  EXPECT_EQ(g_model.atoms.items[0].potential, g_model.atoms.items[2].potential);
  EXPECT_EQ(0, element_of(0));
  EXPECT_NE(0, g_model.atoms.items[0].potential); // not the placeholder
  EXPECT_STREQ("", g_model.potentials.items[g_model.atoms.items[0].potential].label);
}

// Saved and read back, atoms of unknown element keep their potential: its
// line is written, so no atom line names an undefined potential and the
// atoms, groups and bonds after them stay in place.
TEST_F(PdbTest, AtomsOfUnknownElementSurviveSavingAndReading) {
  ASSERT_TRUE(read_text(atom_line("HETATM", 1, "ZN  ", " ZN", 'A', 1, 0, 0, 0, "ZN") +
                         atom_line("HETATM", 2, "XX1 ", "LIG", 'A', 2, 1, 0, 0) +
                         atom_line("HETATM", 3, " O1 ", "LIG", 'A', 2, 2, 0, 0, " O") +
                         atom_line("HETATM", 4, " O2 ", "LIG", 'A', 2, 3, 0, 0, " O") + "CONECT    3    4\n"));
  auto composed = [] {
    page_free(kInpPage);
    inp_compose();
    std::vector<std::string> lines;
    for (int i = 2; i < page_line_count(kInpPage); i++) lines.push_back(page_line_text(kInpPage, i));
    return lines;
  };
  std::vector<std::string> first = composed();
  std::string saved = dir + "/saved.inp";
  ASSERT_EQ(1, page_save(kInpPage, saved.c_str()));
  model_reset();
  ASSERT_TRUE(inp_read(saved.c_str(), g_document).ok);
  ASSERT_EQ(4, g_model.atoms.count);
  EXPECT_EQ(0, element_of(1));
  ASSERT_EQ(1, g_model.bonds.count);
  EXPECT_EQ(2, g_model.bonds.items[0].atom_a);
  EXPECT_EQ(3, g_model.bonds.items[0].atom_b);
  EXPECT_EQ(first, composed());
}

TEST_F(PdbTest, PeptideBondOnlyToTheNextResidueNumberOfTheSameChain) {
  struct Case {
    int number;
    char chain;
    bool bonded;
  } cases[] = {{6, 'A', true}, {7, 'A', false}, {5, 'A', false}, {6, 'B', false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + c.chain);
    int serial = 1;
    std::string text = residue_lines("ALA", 5, {" N  ", " CA ", " C  ", " O  ", " CB "}, &serial);
    text += residue_lines("GLY", c.number, {" N  ", " CA ", " C  ", " O  "}, &serial, "ATOM", c.chain);
    ASSERT_TRUE(read_text(text));
    ASSERT_EQ(2, (int)group_names().size());
    EXPECT_EQ(c.bonded, bonded(find_atom(" C  "), 5)); // 5: the N of GLY
    std::set<std::string> expected = {"CA-N", "C-CA", "C-O", "CA-CB"};
    if (c.bonded) expected.insert("C-N");
    EXPECT_EQ(expected, bond_names());
  }
}

// Heavy atoms of each ring residue in PDB order with the complete bond set
// the name rules give (backbone, side chain by level and branch, ring
// closure).
TEST_F(PdbTest, SideChainAndRingBonds) {
  struct Case {
    const char *residue;
    std::vector<const char *> names;
    std::set<std::string> bonds;
  } cases[] = {
      {"PRO",
       {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " CD "},
       {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG", "CD-CG", "CD-N"}},
      {"HIS",
       {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " ND1", " CD2", " CE1", " NE2"},
       {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG", "CG-ND1", "CD2-CG", "CE1-ND1", "CD2-NE2", "CE1-NE2"}},
      {"PHE",
       {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ "},
       {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG", "CD1-CG", "CD2-CG", "CD1-CE1", "CD2-CE2", "CE1-CZ", "CE2-CZ"}},
      {"TYR",
       {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "},
       {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG", "CD1-CG", "CD2-CG", "CD1-CE1", "CD2-CE2", "CE1-CZ", "CE2-CZ",
        "CZ-OH"}},
      {"TRP",
       {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " CD1", " CD2", " NE1", " CE2", " CE3", " CZ2", " CZ3",
        " CH2"},
       {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG", "CD1-CG", "CD2-CG", "CD1-NE1", "CD2-CE2", "CE2-NE1", "CD2-CE3",
        "CE2-CZ2", "CE3-CZ3", "CH2-CZ2", "CH2-CZ3"}},
      {"LYS",
       {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " CD ", " CE ", " NZ "},
       {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG", "CD-CG", "CD-CE", "CE-NZ"}},
      {"ILE",
       {" N  ", " CA ", " C  ", " O  ", " CB ", " CG1", " CG2", " CD1"},
       {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG1", "CB-CG2", "CD1-CG1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.residue);
    int serial = 1;
    ASSERT_TRUE(read_text(residue_lines(c.residue, 10, c.names, &serial)));
    EXPECT_EQ(c.bonds, bond_names());
  }
}

// Hydrogens in the atom order of OpenMM and CHARMM (interleaved with the
// heavy atoms, from ash_rubredoxin_solvated_openmm.pdb): each hydrogen is
// bonded to its own heavy atom, and the heavy atoms keep their chain.
TEST_F(PdbTest, HydrogensBondToTheirHeavyAtom) {
  int serial = 1;
  std::string text;
  const char *names[] = {" N  ", " H  ", " CA ", " HA ", " C  ", " O  ", " CB ", " HB2", " HB3", " CG ",
                         " HG2", " HG3", " SD ", " CE ", " HE1", " HE2", " HE3"};
  const char *elements[] = {" N", " H", " C", " H", " C", " O", " C", " H", " H", " C",
                            " H", " H", " S", " C", " H", " H", " H"};
  for (int i = 0; i < 17; i++) text += atom_line("ATOM", serial++, names[i], "MET", 'A', 1, i, 0, 0, elements[i]);
  ASSERT_TRUE(read_text(text));
  std::set<std::string> expected = {"CA-N",   "C-CA",   "C-O",    "CA-CB",  "CB-CG",  "CG-SD",
                                    "CE-SD",  "CA-HA",  "CB-HB2", "CB-HB3", "CG-HG2", "CG-HG3",
                                    "CE-HE1", "CE-HE2", "CE-HE3"};
  EXPECT_EQ(expected, bond_names());
}

TEST_F(PdbTest, OtherResiduesAreBondedOnlyWhenTheyBeginWithTheBackbone) {
  struct Case {
    std::vector<const char *> names;
    std::set<std::string> bonds;
  } cases[] = {
      {{" N  ", " CA ", " C  ", " O  "}, {"CA-N", "C-CA", "C-O"}},
      {{" N  ", " CA ", " C  ", " O  ", " CB ", " CG "}, {"CA-N", "C-CA", "C-O", "CA-CB", "CB-CG"}},
      {{"ZN  "}, {}},
      {{" N  ", " CA ", " CB ", " C  ", " O  "}, {}}, // another name before O ends it
      {{" N  ", " C  ", " CA ", " O  "}, {}},         // C out of order is ignored, O comes too early
      {{" O  ", " N  ", " CA ", " C  ", " O  "}, {"CA-N", "C-CA", "C-O"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names.size());
    int serial = 1;
    ASSERT_TRUE(read_text(residue_lines("MSE", 3, c.names, &serial, "HETATM")));
    EXPECT_EQ(c.bonds, bond_names());
  }
}

TEST_F(PdbTest, NonStandardResidueContinuesThePeptideChain) {
  int serial = 1;
  std::string text = residue_lines("ALA", 1, {" N  ", " CA ", " C  ", " O  "}, &serial) +
                     residue_lines("MSE", 2, {" N  ", " CA ", " C  ", " O  "}, &serial, "HETATM") +
                     residue_lines("GLY", 3, {" N  ", " CA ", " C  ", " O  "}, &serial);
  ASSERT_TRUE(read_text(text));
  EXPECT_TRUE(bonded(find_atom(" C  ", "ALA_1:A"), find_atom(" N  ", "MSE_2:A")));
  EXPECT_TRUE(bonded(find_atom(" C  ", "MSE_2:A"), find_atom(" N  ", "GLY_3:A")));
  EXPECT_EQ(11, g_model.bonds.count);
}

TEST_F(PdbTest, ConectRecords) {
  std::string atoms;
  for (int serial = 10; serial <= 14; serial++) atoms += atom_line("HETATM", serial, " C  ", "LIG", 'A', 1);
  struct Case {
    const char *conect;
    std::set<std::pair<int, int>> bonds; // serials
  } cases[] = {
      {"CONECT   10   11   12\n", {{10, 11}, {10, 12}}},
      {"CONECT   10   11   12\nCONECT   11   10\nCONECT   12   10   10\n", {{10, 11}, {10, 12}}},
      {"CONECT   10   11  abc   12\n", {{10, 11}}},      // a field of letters ends the list
      {"CONECT   10   99   13\n", {{10, 13}}},           // no atom 99: nothing for that field
      {"CONECT   99   10   11\n", {}},                   // no atom for the first field
      {"CONECT   10   10   14\n", {{10, 14}}},           // no bond of an atom to itself
      {"CONECT   10\n", {}},
      {"CONECT   10   11   12   13   14\n", {{10, 11}, {10, 12}, {10, 13}, {10, 14}}},
      {"CONECT   10 11 12\n", {{10, 11}}},               // "11 12" is read as 11
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.conect);
    ASSERT_TRUE(read_text(atoms + c.conect));
    std::set<std::pair<int, int>> got;
    for (int i = 0; i < g_model.bonds.count; i++)
      got.insert({g_model.bonds.items[i].atom_a + 10, g_model.bonds.items[i].atom_b + 10});
    EXPECT_EQ(c.bonds, got);
    EXPECT_EQ(0, duplicate_bonds());
  }
}

TEST_F(PdbTest, ConectUsesTheLastAtomReadWithTheSerial) {
  std::string text = atom_line("HETATM", 5, "FE  ", "FE", 'A', 1) + atom_line("HETATM", 6, " S  ", "LIG", 'A', 2) +
                     atom_line("HETATM", 5, " O  ", "LIG", 'A', 2) + "CONECT    6    5\n";
  ASSERT_TRUE(read_text(text));
  ASSERT_EQ(1, g_model.bonds.count);
  EXPECT_TRUE(bonded(1, 2));
}

TEST_F(PdbTest, ConectDoesNotRepeatAnAmideBond) {
  int serial = 1;
  std::string text = residue_lines("ALA", 1, {" N  ", " CA ", " C  ", " O  "}, &serial) + "CONECT    1    2\n";
  ASSERT_TRUE(read_text(text));
  EXPECT_EQ(3, g_model.bonds.count);
  EXPECT_EQ(0, g_pdb_report.conect_bonds);
}

TEST_F(PdbTest, WaterIsDroppedOnRequest) {
  int serial = 1;
  std::string text = residue_lines("ALA", 1, {" N  ", " CA ", " C  ", " O  "}, &serial);
  text += atom_line("HETATM", serial++, " O  ", "HOH", 'A', 101, 0, 0, 0, " O");
  text += atom_line("HETATM", serial++, " O  ", "HOH", 'A', 102, 0, 0, 0, " O");
  text += residue_lines("GLY", 2, {" N  ", " CA ", " C  ", " O  "}, &serial);
  ASSERT_TRUE(read_text(text, 1));
  EXPECT_EQ(8, g_model.atoms.count);
  EXPECT_EQ((std::vector<std::string>{"ALA_1:A", "GLY_2:A"}), group_names());
  EXPECT_EQ(2, g_pdb_report.water_skipped);
  // The chain continues across the dropped water.
  EXPECT_TRUE(bonded(find_atom(" C  ", "ALA_1:A"), find_atom(" N  ", "GLY_2:A")));

  ASSERT_TRUE(read_text(text, 0));
  EXPECT_EQ(10, g_model.atoms.count);
  EXPECT_EQ((std::vector<std::string>{"ALA_1:A", "HOH_101:A", "HOH_102:A", "GLY_2:A"}), group_names());
}

TEST_F(PdbTest, RecurringResidueLabelStartsANewGroup) {
  std::string text = atom_line("HETATM", 1, "ZN  ", "ZN", 'A', 1) + atom_line("HETATM", 2, "CL  ", "CL", 'A', 2) +
                     atom_line("HETATM", 3, "ZN  ", "ZN", 'A', 1);
  ASSERT_TRUE(read_text(text));
  EXPECT_EQ((std::vector<std::string>{"ZN_1:A", "CL_2:A", "ZN_1:A"}), group_names());
  EXPECT_NE(g_model.atoms.items[0].group, g_model.atoms.items[2].group);
}

// Simulation files leave the chain blank and name their chains by segment
// (columns 73-76): two copies of one protein stay two sets of groups, also
// after the saved input is read back.
TEST_F(PdbTest, SegmentNamesTheChainWhenTheChainIsBlank) {
  auto with_segment = [](std::string line, const char *segment) {
    line.pop_back(); // the line end
    line.resize(72, ' ');
    return line + segment + "\n";
  };
  std::string text = with_segment(atom_line("ATOM", 1, " N  ", "GLY", ' ', 1), "PROA") +
                     with_segment(atom_line("ATOM", 2, " CA ", "GLY", ' ', 1), "PROA") +
                     with_segment(atom_line("ATOM", 3, " N  ", "GLY", ' ', 1), "PROB") +
                     with_segment(atom_line("ATOM", 4, " CA ", "GLY", ' ', 1), "PROB") +
                     atom_line("HETATM", 5, "ZN  ", "ZN", ' ', 2);
  ASSERT_TRUE(read_text(text));
  EXPECT_EQ((std::vector<std::string>{"GLY_1:PROA", "GLY_1:PROB", "ZN_2"}), group_names());
  page_free(kInpPage);
  inp_compose();
  std::string saved = dir + "/saved.inp";
  ASSERT_EQ(1, page_save(kInpPage, saved.c_str()));
  model_reset();
  ASSERT_TRUE(inp_read(saved.c_str(), g_document).ok);
  EXPECT_EQ((std::vector<std::string>{"GLY_1:PROA", "GLY_1:PROB", "ZN_2"}), group_names());
  EXPECT_NE(g_model.atoms.items[0].group, g_model.atoms.items[2].group);
}

TEST_F(PdbTest, OnlyTheFirstModelIsRead) {
  int serial = 1;
  std::string model = residue_lines("ALA", 1, {" N  ", " CA ", " C  ", " O  "}, &serial);
  model += atom_line("HETATM", serial++, "ZN  ", "ZN", 'A', 2);
  std::string text = "MODEL        1\n" + model + "ENDMDL\nMODEL        2\n" + model + "ENDMDL\n" +
                     "CONECT    5    1\nEND\n";
  ASSERT_TRUE(read_text(text));
  EXPECT_EQ(5, g_model.atoms.count);
  EXPECT_EQ(2, (int)group_names().size());
  EXPECT_TRUE(bonded(4, 0)); // CONECT after the models still applies
  EXPECT_EQ(5, g_pdb_report.later_model_skipped);

  // A second MODEL without ENDMDL ends the first model too.
  ASSERT_TRUE(read_text("MODEL        1\n" + model + "MODEL        2\n" + model));
  EXPECT_EQ(5, g_model.atoms.count);
}

TEST_F(PdbTest, OneConformerOfAlternateLocations) {
  // SER 7 with A/B for the side chain (the usual layout), THR 8 whose
  // atom OG1 appears first as B, and a position whose conformers are
  // different residues (SER A / THR B, as in microheterogeneous entries).
  std::string text = atom_line("ATOM", 1, " N  ", "SER", 'A', 7) + atom_line("ATOM", 2, " CA ", "SER", 'A', 7) +
                     atom_line("ATOM", 3, " CB ", "SER", 'A', 7, 1, 0, 0, "", 'A') +
                     atom_line("ATOM", 4, " CB ", "SER", 'A', 7, 2, 0, 0, "", 'B') +
                     atom_line("ATOM", 5, " OG ", "SER", 'A', 7, 3, 0, 0, "", 'A') +
                     atom_line("ATOM", 6, " OG ", "SER", 'A', 7, 4, 0, 0, "", 'B') +
                     atom_line("ATOM", 7, " CB ", "THR", 'A', 8, 5, 0, 0, "", ' ') +
                     atom_line("ATOM", 8, " OG1", "THR", 'A', 8, 6, 0, 0, "", 'B') +
                     atom_line("ATOM", 9, " OG1", "THR", 'A', 8, 7, 0, 0, "", 'C') +
                     atom_line("ATOM", 10, " N  ", "SER", 'A', 9, 8, 0, 0, "", 'A') +
                     atom_line("ATOM", 11, " OG ", "SER", 'A', 9, 9, 0, 0, "", 'A') +
                     atom_line("ATOM", 12, " N  ", "THR", 'A', 9, 10, 0, 0, "", 'B') +
                     atom_line("ATOM", 13, " OG1", "THR", 'A', 9, 11, 0, 0, "", 'B');
  ASSERT_TRUE(read_text(text));
  std::vector<float> xs;
  for (int i = 0; i < g_model.atoms.count; i++) xs.push_back(g_model.atoms.items[i].pos.x);
  EXPECT_EQ((std::vector<float>{0, 0, 1, 3, 5, 6, 8, 9}), xs);
  EXPECT_EQ((std::vector<std::string>{"SER_7:A", "THR_8:A", "SER_9:A"}), group_names());
  EXPECT_EQ(5, g_pdb_report.altloc_skipped);
  EXPECT_TRUE(bonded(find_atom(" CB "), find_atom(" OG "))); // one CB-OG bond, no second copy
  EXPECT_EQ(0, duplicate_bonds());
}

TEST_F(PdbTest, InsertionCodesSeparateResiduesOfOneChain) {
  // 51, 52, 52A, 52B, 53 is one chain (insertion codes as in antibody
  // numbering); each residue is a group, joined by peptide bonds.
  int serial = 1;
  std::string text;
  struct Residue {
    int number;
    char code;
  } residues[] = {{51, ' '}, {52, ' '}, {52, 'A'}, {52, 'B'}, {53, ' '}};
  for (const Residue &res : residues)
    for (const char *name : {" N  ", " CA ", " C  ", " O  "})
      text += atom_line("ATOM", serial++, name, "GLY", 'H', res.number, 0, 0, 0, "", ' ', res.code);
  ASSERT_TRUE(read_text(text));
  EXPECT_EQ((std::vector<std::string>{"GLY_51:H", "GLY_52:H", "GLY_52A:H", "GLY_52B:H", "GLY_53:H"}),
            group_names());
  for (int r = 1; r < 5; r++) EXPECT_TRUE(bonded(4 * r - 2, 4 * r)) << r; // C of one, N of the next
  EXPECT_EQ(5 * 3 + 4, g_model.bonds.count);
}

TEST_F(PdbTest, HybridThirtySixSerialsAndResidueNumbers) {
  // Beyond 99,999 atoms serials continue as A0000 = 100000, and residue
  // numbers beyond 9999 as A000 = 10000.
  std::string text =
      "ATOM  99999  N   ALA A9999       0.000   0.000   0.000  1.00  0.00           N\n"
      "ATOM  A0000  CA  ALA A9999       1.000   0.000   0.000  1.00  0.00           C\n"
      "ATOM  A0001  C   ALA A9999       2.000   0.000   0.000  1.00  0.00           C\n"
      "ATOM  A0002  N   GLY AA000       3.000   0.000   0.000  1.00  0.00           N\n"
      "HETATMA0003 ZN    ZN AA001       4.000   0.000   0.000  1.00  0.00          ZN\n"
      "HETATMa0000 CL    CL AA002       5.000   0.000   0.000  1.00  0.00          CL\n"
      "CONECTA0003A0001a0000\n";
  ASSERT_TRUE(read_text(text));
  ASSERT_EQ(6, g_model.atoms.count);
  EXPECT_EQ((std::vector<std::string>{"ALA_9999:A", "GLY_10000:A", "ZN_10001:A", "CL_10002:A"}), group_names());
  EXPECT_TRUE(bonded(2, 3)); // peptide bond 9999 -> 10000
  EXPECT_TRUE(bonded(4, 2)); // CONECT A0003 A0001
  EXPECT_TRUE(bonded(4, 5)); // and a0000
}

TEST_F(PdbTest, HybridThirtySixValues) {
  // Residue numbers through the labels: a few known hybrid-36 values.
  struct Case {
    const char *field;
    const char *label;
  } cases[] = {{"A000", "ALA_10000:A"}, {"A001", "ALA_10001:A"}, {"A00Z", "ALA_10035:A"},
               {"ZZZZ", "ALA_1223055:A"}, {"a000", "ALA_1223056:A"}, {"  -5", "ALA_-5:A"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    std::string line = "ATOM      1  CA  ALA A" + std::string(c.field) + "       0.000   0.000   0.000\n";
    ASSERT_TRUE(read_text(line));
    EXPECT_EQ(std::vector<std::string>{c.label}, group_names());
  }
}

TEST_F(PdbTest, FiveDigitResidueNumbersRunningIntoTheInsertionColumn) {
  // CHARMM/NAMD layout (1tw7): residue 10631 in columns 23-27, four-letter
  // residue names into column 21.
  std::string text =
      "ATOM  35001  OH2 TIP3 9999      27.702  39.324  13.731  1.00  0.00      SOLV\n"
      "ATOM  35002  OH2 TIP3 10000     27.702  39.324  13.731  1.00  0.00      SOLV\n"
      "ATOM  35003  H1  TIP3 10000     27.702  39.324  13.731  1.00  0.00      SOLV\n"
      "ATOM  35004  OH2 TIP3 10001     27.702  39.324  13.731  1.00  0.00      SOLV\n"
      "ATOM  35005  OH2 TIP3 10631     27.702  39.324  13.731  1.00  0.00      SOLV\n"
      "ATOM  35006  OH2 TIP3 1063      27.702  39.324  13.731  1.00  0.00      SOLV\n";
  ASSERT_TRUE(read_text(text, 0)); // waters kept
  EXPECT_EQ(6, g_model.atoms.count);
  EXPECT_EQ((std::vector<std::string>{"TIP_9999", "TIP_10000", "TIP_10001", "TIP_10631", "TIP_1063"}),
            group_names());
}

TEST_F(PdbTest, MalformedInputNeverStopsTheRead) {
  std::string good = atom_line("ATOM", 1, " CA ", "ALA", 'A', 1, 1, 2, 3, " C");
  std::string no_end = good.substr(0, good.size() - 1);
  std::string crlf = good.substr(0, good.size() - 1) + "\r\n";
  std::string nul_line = good;
  nul_line[14] = '\0'; // inside the atom name
  std::string long_line = "REMARK " + std::string(10 << 20, 'x') + "\n";
  std::string junk;
  for (int i = 0; i < 4096; i++) junk += (char)((i * 7919) & 0xff);
  struct Case {
    const char *what;
    std::string text;
    int atoms;
  } cases[] = {
      {"empty", "", 0},
      {"last line without line end", good + no_end, 2},
      {"CRLF", crlf + crlf, 2},
      {"NUL bytes", nul_line + std::string(100, '\0') + "\n" + good, 2},
      {"10 MB line", long_line + good, 1},
      {"binary junk", junk + "\n" + good, 1},
      {"0xFF byte", std::string("\xff\n") + good, 1},
      {"record name only", "ATOM  \nHETATM\nCONECT\n" + good, 3},
      {"coordinates not numbers", "ATOM      1  CA  ALA A   1    abcdefgh   1.000   2.000\n", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(read_text(c.text));
    EXPECT_EQ(c.atoms, g_model.atoms.count);
    for (int i = 0; i < g_model.atoms.count; i++) EXPECT_TRUE(std::isfinite(g_model.atoms.items[i].pos.x));
  }
}

TEST_F(PdbTest, UnreadableNumbersCountAsZero) {
  ASSERT_TRUE(read_text("ATOM      1  CA  ALA A   1    abcdefgh   1.500 -2.5xyz\n"
                         "ATOM     xx  CB  ALA A  yy       1.000   1.000   1.000\n"));
  ASSERT_EQ(2, g_model.atoms.count);
  EXPECT_FLOAT_EQ(0.0f, g_model.atoms.items[0].pos.x);
  EXPECT_FLOAT_EQ(1.5f, g_model.atoms.items[0].pos.y);
  EXPECT_FLOAT_EQ(-2.5f, g_model.atoms.items[0].pos.z);
  EXPECT_EQ("ALA_0:A", group_name_of(1));
  EXPECT_EQ(2, (int)group_names().size());
}

TEST_F(PdbTest, AtomsWithCoordinatesThatAreNotFiniteAreSkipped) {
  std::string text = "ATOM      1  CA  ALA A   1      1e999    1.000   1.000\n"
                     "ATOM      2  CB  ALA A   1        nan    1.000   1.000\n"
                     "ATOM      3  CG  ALA A   1       -inf    1.000   1.000\n"
                     "ATOM      4  CD  ALA A   1       1e30    1.000   1.000\n"
                     "ATOM      5  N   ALA A   1      1.0e1    1.000   1.000\n";
  ASSERT_TRUE(read_text(text));
  ASSERT_EQ(1, g_model.atoms.count);
  EXPECT_FLOAT_EQ(10.0f, g_model.atoms.items[0].pos.x);
  EXPECT_EQ(4, g_pdb_report.bad_coordinate_skipped);
}

TEST_F(PdbTest, ShortLinesReadAsBlanksToTheRight) {
  // Calcium by its element column; cut to 76 or 77 characters, column 78
  // is past the end and the atom-name rule gives carbon.
  std::string line = atom_line("HETATM", 1, "CA  ", "CA", 'A', 1, 0, 0, 0, "CA");
  ASSERT_TRUE(read_text(line + line.substr(0, 76) + "\n" + line.substr(0, 77) + "\n" +
                         "ATOM      2  N   ALA B   7\n"));
  ASSERT_EQ(4, g_model.atoms.count);
  EXPECT_EQ(20, element_of(0));
  EXPECT_EQ(6, element_of(1));
  EXPECT_EQ(6, element_of(2));
  EXPECT_EQ("ALA_7:B", group_name_of(3));
  EXPECT_FLOAT_EQ(0.0f, g_model.atoms.items[3].pos.x);
}

// ---------------------------------------------------------------------------
// Real files. Expected atom counts were computed with awk from the files:
// ATOM/HETATM records, without HOH when water is dropped, and without atoms
// whose alternate-location letter is not the first one seen for that atom.

TEST_F(PdbTest, EveryFixtureLoads) {
  struct Case {
    const char *file;
    int dry, wet;
  } cases[] = {
      {"1A1F_zincfinger_DNA.pdb", 1143, 1231},         {"1blu_ferredoxin_2xSF4.pdb", 627, 712},
      {"1o1z_negative_resnum.pdb", 1832, 2254},        {"1tw7_charmmgui_namd_50k.pdb.gz", 3118, 50293},
      {"2dsx_rubredoxin_FeCys4.pdb", 397, 498},        {"3o5r_altlocs.pdb", 1039, 1326},
      {"4JSV_large_xray.pdb.gz", 22194, 22194},        {"4OYN_ferritin_Fe.pdb", 1455, 1775},
      {"4at1_ATCase_ZnCys4.ent", 7170, 7170},          {"4oz7_CU1.pdb", 156, 181},
      {"6lk1_ferredoxin_Fe2S2.pdb", 1483, 1640},       {"7DDO_ZN.pdb", 6461, 6461},
      {"DERIVED_6zu5_ribosome_gemmi.pdb.gz", 165175, 165175}, {"JMJD2DA_NiZn_pandda.pdb", 2747, 3184},
      {"LT_noelement.pdb", 6047, 6053},                {"ash_rubredoxin_solvated_openmm.pdb.gz", 784, 16135},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    for (int drop : {1, 0}) {
      if (!drop && c.wet == c.dry) continue; // no water: the same read again
      ASSERT_TRUE(read_fixture(c.file, drop));
      EXPECT_EQ(drop ? c.dry : c.wet, g_model.atoms.count);
      EXPECT_EQ(0, duplicate_bonds());
      int unknown = 0;
      for (int i = 0; i < g_model.atoms.count; i++) unknown += element_of(i) == 0;
      EXPECT_EQ(0, unknown);
      for (int i = 0; i < g_model.bonds.count; i++) {
        const Bond &b = g_model.bonds.items[i];
        ASSERT_TRUE(b.atom_a >= 0 && b.atom_a < g_model.atoms.count && b.atom_b >= 0 &&
                    b.atom_b < g_model.atoms.count);
      }
    }
  }
}

TEST_F(PdbTest, RubredoxinIronIsBondedToFourCysteineSulfursByConect) {
  ASSERT_TRUE(read_fixture("2dsx_rubredoxin_FeCys4.pdb"));
  int fe = find_atom("FE  ");
  ASSERT_GE(fe, 0);
  EXPECT_EQ(26, element_of(fe));
  std::vector<std::string> partners;
  for (int i = 0; i < g_model.bonds.count; i++) {
    const Bond &b = g_model.bonds.items[i];
    if (b.atom_a == fe) partners.push_back(group_name_of(b.atom_b) + atom_label(b.atom_b));
    if (b.atom_b == fe) partners.push_back(group_name_of(b.atom_a) + atom_label(b.atom_a));
  }
  std::sort(partners.begin(), partners.end());
  EXPECT_EQ((std::vector<std::string>{"CYS_39:A SG ", "CYS_42:A SG ", "CYS_6:A SG ", "CYS_9:A SG "}), partners);
  EXPECT_EQ(4, g_pdb_report.conect_bonds);
}

TEST_F(PdbTest, CharmmFileKeepsItsFiveDigitResidues) {
  // 1tw7: residue numbers 10000-15725 of TIP3 water run into column 27;
  // every water molecule (OH2, H1, H2) must stay one residue.
  ASSERT_TRUE(read_fixture("1tw7_charmmgui_namd_50k.pdb.gz", 0));
  EXPECT_GE(group_find("TIP_10000"), 1);
  EXPECT_GE(group_find("TIP_15725"), 1);
  std::vector<int> members(g_model.groups.count, 0);
  for (int i = 0; i < g_model.atoms.count; i++) members[g_model.atoms.items[i].group]++;
  int odd = 0;
  for (int g = 1; g < g_model.groups.count; g++)
    if (strncmp(g_model.groups.items[g].name, "TIP_", 4) == 0 && members[g] != 3) odd++;
  EXPECT_EQ(0, odd);
}

TEST_F(PdbTest, WaterUnderEveryNameIsDropped) {
  const char *names[] = {"HOH", "WAT", "H2O", "DOD", "TIP", "TIP3", "TIP4", "T3P", "T4P", "SPC", "SOL"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    // Four-letter names run into column 21 with the chain column blank, as
    // CHARMM writes them.
    char line[100];
    snprintf(line, sizeof line, "ATOM      2  OH2 %-4s %4d      %8.3f%8.3f%8.3f  1.00  0.00      SOLV\n", name, 7, 1.0, 2.0, 3.0);
    std::string text = atom_line("ATOM", 1, " CA ", "ALA", 'A', 5, 0, 0, 0, " C") + line;
    write_file_text(dir + "/w.pdb", text);
    model_reset();
    ASSERT_TRUE(pdb_read((dir + "/w.pdb").c_str(), PdbReadOptions{true}, g_document).ok);
    EXPECT_EQ(1, g_model.atoms.count);
    model_reset();
    ASSERT_TRUE(pdb_read((dir + "/w.pdb").c_str(), PdbReadOptions{false}, g_document).ok);
    ASSERT_EQ(2, g_model.atoms.count);
    EXPECT_EQ(8, element_of(1)); // OH2 of water is oxygen, not osmium
  }
}

TEST_F(PdbTest, ElementsWithoutElementColumnsFollowTheFirstLetterInStandardResidues) {
  // CHARMM writes atom names from column 13 and no element column: ND1,
  // CE1, HE2, NE2 and CD1 of histidine (HSD) and the other residues must not
  // become neodymium, cerium, helium, neon or cadmium.
  ASSERT_TRUE(read_fixture("1tw7_charmmgui_namd_50k.pdb.gz", 0));
  std::set<int> elements;
  for (int i = 0; i < g_model.atoms.count; i++) elements.insert(element_of(i));
  EXPECT_EQ((std::set<int>{1, 6, 7, 8, 16, 17}), elements); // H C N O S Cl (CLA ions)
  // The raster3d example has names from column 14 and waters named H2O.
  ASSERT_TRUE(read_fixture("LT_noelement.pdb", 0));
  elements.clear();
  for (int i = 0; i < g_model.atoms.count; i++) elements.insert(element_of(i));
  EXPECT_EQ((std::set<int>{6, 7, 8, 16}), elements);
  // Other residues keep the atom-name rules: ZN of a zinc ion is zinc.
  ASSERT_TRUE(read_text(atom_line("HETATM", 1, "ZN  ", " ZN", 'A', 1)));
  EXPECT_EQ(30, element_of(0));
}

TEST_F(PdbTest, CompressedFileReadsAsThePlainOne) {
  std::string plain = fixture_path("pdb/2dsx_rubredoxin_FeCys4.pdb");
  std::string packed = dir + "/2dsx.pdb.gz";
  ASSERT_EQ(0, system(("gzip -c '" + plain + "' > '" + packed + "'").c_str()));
  model_reset();
  ASSERT_TRUE(pdb_read(plain.c_str(), PdbReadOptions{true}, g_document).ok);
  int atoms = g_model.atoms.count, bonds = g_model.bonds.count;
  Vec3f last = g_model.atoms.items[atoms - 1].pos;
  model_reset();
  ASSERT_TRUE(pdb_read(packed.c_str(), PdbReadOptions{true}, g_document).ok);
  EXPECT_EQ(atoms, g_model.atoms.count);
  EXPECT_EQ(bonds, g_model.bonds.count);
  EXPECT_EQ(last.x, g_model.atoms.items[atoms - 1].pos.x);
}

TEST_F(PdbTest, RibosomeChainsAndSerialsBeyondDecimalColumns) {
  ASSERT_TRUE(read_fixture("DERIVED_6zu5_ribosome_gemmi.pdb.gz"));
  ASSERT_EQ(165175, g_model.atoms.count);
  // Two-character chain names fill columns 21-22.
  EXPECT_GE(group_find("PHE_48:LX"), 1);
  // The last zinc (serial A1ECH) is a residue of its own.
  EXPECT_STREQ("ZN_101:i", g_model.groups.items[g_model.atoms.items[165174].group].name);
  EXPECT_EQ(0, g_pdb_report.bad_coordinate_skipped);
}

// Elements from atom names (blank element columns) are remembered per name
// during a read; what is remembered must be what the name rules give, for
// the same name in standard and other residues and for more distinct names
// than the reader keeps.
TEST_F(PdbTest, ElementsFromAtomNamesAsTheNameRulesGiveThem) {
  std::vector<std::pair<std::string, bool>> expected; // name, standard residue
  std::string text;
  int serial = 1;
  const char *names[] = {" CA ", "CA  ", " N  ", "ZN  ", " ZN ", "FE1 ", " HG1", "HG  ", "1HB ", "SE  "};
  for (int round = 0; round < 3; round++)
    for (const char *name : names) {
      text += atom_line("ATOM", serial++, name, "ALA", 'A', 1 + round);
      expected.push_back({name, true});
      text += atom_line("HETATM", serial++, name, "LIG", 'B', 1 + round);
      expected.push_back({name, false});
    }
  // 2,000 distinct names: more than the reader remembers.
  for (int i = 0; i < 2000; i++) {
    char name[5];
    snprintf(name, sizeof name, "%c%03X", "CNOSHPKF"[i % 8], (unsigned)i & 0xfffu);
    text += atom_line("HETATM", serial++, name, "BIG", 'C', 1);
    expected.push_back({name, false});
  }
  ASSERT_TRUE(read_text(text));
  ASSERT_EQ(g_model.atoms.count, (int)expected.size());
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    int element = g_model.potentials.items[a.potential].element;
    EXPECT_EQ(element, element_from_text(expected[i].first.c_str(), expected[i].second ? 2 : 3))
        << "atom " << i << " '" << expected[i].first << "'";
  }
}

// CONECT records of a long ligand chain, each bond given from both ends and
// again: the pairs kept against repeats outgrow their first size.
TEST_F(PdbTest, ConectOfAThousandsOfAtomsChainGivesEachBondOnce) {
  const int n = 3000;
  std::string text;
  for (int i = 1; i <= n; i++) text += atom_line("HETATM", i, " C  ", "LIG", 'A', 1, 0.5 * i);
  char line[64];
  for (int i = 1; i < n; i++) {
    snprintf(line, sizeof line, "CONECT%5d%5d\n", i, i + 1);
    text += line;
    snprintf(line, sizeof line, "CONECT%5d%5d%5d\n", i + 1, i, i);
    text += line;
  }
  ASSERT_TRUE(read_text(text));
  EXPECT_EQ(n - 1, g_model.bonds.count);
  EXPECT_EQ(n - 1, g_pdb_report.conect_bonds);
  EXPECT_EQ(0, duplicate_bonds());
  for (int i = 0; i + 1 < n; i += 499) EXPECT_TRUE(bonded(i, i + 1)) << i;
}

} // namespace
