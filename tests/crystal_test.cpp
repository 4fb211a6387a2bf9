// Crystal CIF to FEFF cluster: the shells within 6 Angstrom of a site
// against the independent answers in tests/fixtures/expected (ASE's
// table: one atom per position, the majority species), the symmetry traps
// of real files, and the model the cluster becomes.
#include "files/crystal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/document.h"
#include "model/elements.h"
#include "model/model.h"
#include "support/test_support.h"

namespace {

// A reader's answer as a bool, with its reason in *why.
bool read_ok(const FileResult &result, std::string *why) {
  *why = result.reason;
  return result.ok;
}

struct Shell {
  double distance;
  std::string element;
};

struct Expected {
  std::string fixture, label;
  std::vector<Shell> atoms; // one entry per atom
};

// The "Tool B" table of an expected file, expanded to one entry per atom.
Expected read_expected(const std::string &name) {
  Expected e;
  std::ifstream in(fixture_path("expected/" + name));
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.rfind("file: fixtures/", 0) == 0) e.fixture = line.substr(15);
    if (line.rfind("absorber: site label '", 0) == 0) e.label = line.substr(22, line.find('\'', 22) - 22);
    if (line.find("== Tool B") != std::string::npos) table = true;
    else if (line.find("== ") != std::string::npos) table = false;
    if (!table) continue;
    std::istringstream fields(line);
    int shell, count, cumulative;
    double r;
    std::string element;
    if (fields >> shell >> r >> element >> count >> cumulative)
      for (int i = 0; i < count; i++) e.atoms.push_back({r, element});
  }
  return e;
}

bool by_element_then_distance(const Shell &a, const Shell &b) {
  return a.element != b.element ? a.element < b.element : a.distance < b.distance;
}

class CrystalTest : public ::testing::Test {
protected:
  void SetUp() override {
    elements_load();
    dir = scratch_dir();
  }
  std::string dir;
};

TEST_F(CrystalTest, ShellsAgreeWithTheIndependentAnswers) {
  const char *files[] = {"CsSnCl3-In_COD-4003024__Sn2.txt", "Cu_AMCSD-0011145__Cu.txt",
                         "NiO_calColor__NI.txt",            "Ti-magnetite_AMCSD-4820__FeM.txt",
                         "Ti-magnetite_AMCSD-4820__FeT.txt", "ZnO_wurtzite_COD-1011259__Zn1.txt",
                         "tBu3CpRu2H4__Ru1.txt"};
  for (const char *file : files) {
    SCOPED_TRACE(file);
    Expected e = read_expected(file);
    ASSERT_FALSE(e.atoms.empty());
    CrystalData data;
    std::string why;
    ASSERT_TRUE(read_ok(crystal_parse(fixture_path(e.fixture).c_str(), data), &why)) << why;
    int site = crystal_find_site(data, e.label, &why);
    ASSERT_GE(site, 0) << why;
    CrystalCluster cluster;
    crystal_cluster(data, site, 6.0, &cluster);
    std::vector<Shell> got;
    for (const ClusterAtom &a : cluster.atoms)
      got.push_back({a.distance, g_elements.entries[data.sites[a.site].element].symbol});
    ASSERT_EQ(e.atoms.size(), got.size());
    std::sort(got.begin(), got.end(), by_element_then_distance);
    std::sort(e.atoms.begin(), e.atoms.end(), by_element_then_distance);
    int wrong = 0;
    for (size_t i = 0; i < got.size() && wrong < 5; i++) {
      if (got[i].element != e.atoms[i].element || fabs(got[i].distance - e.atoms[i].distance) > 0.0015) {
        wrong++;
        ADD_FAILURE() << "atom " << i << ": " << got[i].element << " " << got[i].distance << " expected "
                      << e.atoms[i].element << " " << e.atoms[i].distance;
      }
    }
    // The absorber is the chosen site itself, at the origin.
    EXPECT_EQ(site, cluster.atoms[0].site);
    EXPECT_EQ(0.0, cluster.atoms[0].distance);
  }
}

TEST_F(CrystalTest, OperatorsComeFromTheFilesOwnList) {
  // 'F m 3 m' is an old name gemmi's tables do not know: only the file's
  // 192 operators give the four copper atoms of the cell.
  CrystalData data;
  std::string why;
  ASSERT_TRUE(read_ok(crystal_parse(fixture_path("cif/Cu_AMCSD-0011145.cif").c_str(), data), &why)) << why;
  EXPECT_EQ(192u, data.operators.size());
  EXPECT_EQ(1, data.operators_from_loop);
  CrystalCluster cluster;
  crystal_cluster(data, 0, 3.0, &cluster);
  EXPECT_EQ(4, cluster.cell_atoms);
  EXPECT_EQ(13u, cluster.atoms.size()); // 12 nearest neighbours at a / sqrt(2)
  // The majority occupant of a shared position is kept and the choice said.
  ASSERT_TRUE(read_ok(crystal_parse(fixture_path("cif/Ti-magnetite_AMCSD-4820.cif").c_str(), data), &why)) << why;
  crystal_cluster(data, crystal_find_site(data, "FeT", &why), 6.0, &cluster);
  ASSERT_EQ(1u, cluster.notes.size());
  EXPECT_NE(std::string::npos, cluster.notes[0].find("FeM kept (majority)")) << cluster.notes[0];
}

TEST_F(CrystalTest, SpaceGroupNameServesOnlyWithoutAList) {
  // CsCl, P m -3 m, given by name alone; a file with no list and no known
  // name is refused.
  const char *head = "data_cscl\n_cell_length_a 4.12\n_cell_length_b 4.12\n_cell_length_c 4.12\n"
                     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
  const char *sites = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                      "_atom_site_fract_z\nCs1 Cs 0 0 0\nCl1 Cl 0.5 0.5 0.5\n";
  write_file_text(dir + "/named.cif", std::string(head) + "_symmetry_space_group_name_H-M 'P m -3 m'\n" + sites);
  write_file_text(dir + "/none.cif", std::string(head) + "_symmetry_space_group_name_H-M 'Q q 9'\n" + sites);
  write_file_text(dir + "/badop.cif", std::string(head) + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,w'\n" + sites);
  CrystalData data;
  std::string why;
  ASSERT_TRUE(read_ok(crystal_parse((dir + "/named.cif").c_str(), data), &why)) << why;
  EXPECT_EQ(0, data.operators_from_loop);
  CrystalCluster cluster;
  crystal_cluster(data, 1, 4.0, &cluster);
  EXPECT_EQ(1u + 8u, cluster.atoms.size()); // Cl with eight Cs at 3.568 A
  EXPECT_NEAR(4.12 * sqrt(3.0) / 2, cluster.atoms[1].distance, 1e-4);
  EXPECT_FALSE(read_ok(crystal_parse((dir + "/none.cif").c_str(), data), &why));
  EXPECT_NE(std::string::npos, why.find("no symmetry operators")) << why;
  EXPECT_FALSE(read_ok(crystal_parse((dir + "/badop.cif").c_str(), data), &why));
  EXPECT_NE(std::string::npos, why.find("x,y,w")) << why;
}

TEST_F(CrystalTest, RepeatedLabelsAndRepeatedDataNames) {
  // Two sites labelled O1; a repeated _chemical_formula_sum keeps its first
  // value instead of refusing the file.
  std::string text =
      "data_x\n_chemical_formula_sum 'Zn O'\n_chemical_formula_sum 'Zn O2'\n_cell_length_a 5\n_cell_length_b 5\n"
      "_cell_length_c 5\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n"
      "_symmetry_equiv_pos_as_xyz\nx,y,z\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\nZn1 0 0 0\nO1 0.4 0 0\nO1 0 0.3 0\n";
  write_file_text(dir + "/rep.cif", text);
  CrystalData data;
  std::string why;
  ASSERT_TRUE(read_ok(crystal_parse((dir + "/rep.cif").c_str(), data), &why)) << why;
  EXPECT_EQ("O1#2", crystal_site_name(data, 2));
  EXPECT_EQ("Zn1", crystal_site_name(data, 0));
  EXPECT_EQ(2, crystal_find_site(data, "O1#2", &why));
  // The label alone names two sites: refused with the choices, never "#1".
  EXPECT_EQ(-1, crystal_find_site(data, "O1", &why));
  EXPECT_NE(std::string::npos, why.find("O1 names 2 sites: give one of O1#1, O1#2")) << why;
  EXPECT_EQ(1, crystal_find_site(data, "O1#1", &why));
  EXPECT_EQ(-1, crystal_find_site(data, "O1#3", &why));
  EXPECT_NE(std::string::npos, why.find("O1#2")) << why; // the message lists the sites
  CrystalCluster cluster;
  crystal_cluster(data, 2, 1.6, &cluster);
  ASSERT_EQ(2u, cluster.atoms.size());
  EXPECT_NEAR(1.5, cluster.atoms[1].distance, 1e-9); // Zn1 from the second O1
}

TEST_F(CrystalTest, ModelHasTheAbsorberAloneInPotentialZero) {
  std::string path = fixture_path("cif/ZnO_wurtzite_COD-1011259.cif");
  std::string why;
  Document doc;
  for (int per_site : {0, 1}) {
    SCOPED_TRACE(per_site);
    model_reset(doc.model);
    ASSERT_TRUE(read_ok(crystal_read(path.c_str(), CrystalReadOptions{"Zn1", 6.0, per_site != 0}, doc), &why)) << why;
    int central = 0, zinc_potentials = 0;
    for (int p = 1; p < doc.model.potentials.count; p++) {
      central += doc.model.potentials.items[p].central;
      zinc_potentials += doc.model.potentials.items[p].element == 30;
    }
    EXPECT_EQ(1, central);
    EXPECT_EQ(2, zinc_potentials); // the absorber's and the other zinc atoms'
    const Atom &first = doc.model.atoms.items[0];
    EXPECT_EQ(0, doc.model.potentials.items[first.potential].ipot);
    EXPECT_EQ(0.0f, first.pos.x);
    EXPECT_EQ(0.0f, first.pos.z);
    int at_zero = 0, grouped = 0;
    for (int i = 0; i < doc.model.atoms.count; i++) {
      at_zero += doc.model.potentials.items[doc.model.atoms.items[i].potential].ipot == 0;
      grouped += doc.model.atoms.items[i].group != 0;
    }
    EXPECT_EQ(1, at_zero);
    // No rigid groups: setting one Zn-O length moves that oxygen alone.
    EXPECT_EQ(0, grouped);
    EXPECT_GE(doc.model.groups.count, 1); // group 0, "None", is there for them
  }
  // A site without an element cannot go to FEFF.
  write_file_text(dir + "/noelement.cif",
                  "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_cell_angle_alpha 90\n"
                  "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nloop_\n"
                  "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nCu1 0 0 0\nQq1 0.5 0 0\n");
  EXPECT_FALSE(
      read_ok(crystal_read((dir + "/noelement.cif").c_str(), CrystalReadOptions{"Cu1", 3.0, false}, doc), &why));
  EXPECT_NE(std::string::npos, why.find("Qq1")) << why;
  // A radius that is no length, or one that would make millions of atoms.
  EXPECT_FALSE(read_ok(crystal_read(path.c_str(), CrystalReadOptions{"Zn1", 0.0, false}, doc), &why));
  EXPECT_FALSE(read_ok(crystal_read(path.c_str(), CrystalReadOptions{"Zn1", 1e5, false}, doc), &why));
  EXPECT_NE(std::string::npos, why.find("atoms")) << why;
  model_reset(doc.model);
}

} // namespace

// A loop long enough for its value table to be reserved from an estimate
// (here far too large: a long comment follows it) still reads whole, and
// so does the loop after it.
TEST_F(CrystalTest, LongLoopReadsWhole) {
  std::string text = "data_long\n_cell_length_a 50\n_cell_length_b 50\n_cell_length_c 50\n"
                     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                     "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                     "_atom_site_fract_y\n_atom_site_fract_z\n";
  const int sites = 20000; // 100,000 values
  char row[96];
  for (int i = 1; i <= sites; i++) {
    snprintf(row, sizeof row, "C%d C %.5f %.5f %.5f\n", i, i / 40000.0, 0.25, 0.75);
    text += row;
  }
  text += "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n";
  for (int i = 0; i < 100000; i++) text += "# a comment line that takes room after the loops\n";
  std::string path = scratch_dir() + "/long.cif";
  write_file_text(path, text);
  CrystalData data;
  std::string why;
  ASSERT_TRUE(read_ok(crystal_parse(path.c_str(), data), &why)) << why;
  ASSERT_EQ((size_t)sites, data.sites.size());
  EXPECT_EQ("C20000", data.sites.back().label);
  EXPECT_NEAR(0.5, data.sites.back().fract[0], 1e-9);
  EXPECT_NEAR(0.75, data.sites.back().fract[2], 1e-9);
  EXPECT_EQ(2u, data.operators.size());
}

namespace {

const char *const kCubicCell = "_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
                               "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";

std::string cif_text(const std::string &cell, const std::string &operators, const std::string &sites) {
  return "data_t\n" + cell + "loop_\n_symmetry_equiv_pos_as_xyz\n" + operators +
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n" + sites;
}

} // namespace

// A cell number that is missing, "?" or "." would stay at 1 Angstrom or 90
// degrees: such a file is refused, naming the number.
TEST_F(CrystalTest, CellWithoutAllSixNumbersIsRefused) {
  struct Case {
    const char *from, *to, *says;
  } cases[] = {
      {"_cell_length_a 4", "_cell_length_a ?", "_cell_length_a is '?'"},
      {"_cell_length_b 4", "_cell_length_b .", "_cell_length_b is '.'"},
      {"_cell_length_c 4\n", "", "_cell_length_c is missing"},
      {"_cell_angle_beta 90", "_cell_angle_beta ?", "_cell_angle_beta is '?'"},
  };
  std::string good = cif_text(kCubicCell, "x,y,z\n", "Ni1 Ni 0 0 0\nO1 O 0.5 0 0\n");
  CrystalData data;
  std::string why;
  write_file_text(dir + "/good.cif", good);
  ASSERT_TRUE(read_ok(crystal_parse((dir + "/good.cif").c_str(), data), &why)) << why;
  for (const Case &c : cases) {
    std::string text = good;
    text.replace(text.find(c.from), strlen(c.from), c.to);
    write_file_text(dir + "/cell.cif", text);
    EXPECT_FALSE(read_ok(crystal_parse((dir + "/cell.cif").c_str(), data), &why)) << c.to;
    EXPECT_NE(std::string::npos, why.find(c.says)) << why;
  }
}

// Images of one site merge, and sites sharing a position give way to the
// majority, also across the faces of the cell (0.99999 and 0.00001 are one
// position).
TEST_F(CrystalTest, ImagesMergeAcrossTheCellFaces) {
  struct Case {
    const char *operators, *sites;
    int cell_atoms;
  } cases[] = {
      // x and -x of 1e-4: 0.0004 A apart across the face at 0.
      {"x,y,z\n-x,y,z\n", "Ni1 Ni 0.0001 0.5 0.5\n", 1},
      // Two sites on one position across the faces: one atom stays.
      {"x,y,z\n", "Ni1 Ni 0.99999 0.99999 0.99999\nFe1 Fe 0.00001 0.00001 0.00001\n", 1},
      // Images 0.02 A apart or more stay apart (0.006 of 4 A = 0.024 A).
      {"x,y,z\n-x,y,z\n", "Ni1 Ni 0.003 0.5 0.5\n", 2},
  };
  for (const Case &c : cases) {
    std::string text = cif_text(kCubicCell, c.operators, c.sites);
    write_file_text(dir + "/merge.cif", text);
    CrystalData data;
    std::string why;
    ASSERT_TRUE(read_ok(crystal_parse((dir + "/merge.cif").c_str(), data), &why)) << why;
    CrystalCluster cluster;
    crystal_cluster(data, 0, 3.0, &cluster);
    EXPECT_EQ(c.cell_atoms, cluster.cell_atoms) << c.sites;
    EXPECT_EQ(c.cell_atoms, crystal_cell_atom_count(data)) << c.sites;
  }
}

// The size a radius gives is estimated from the merged cell: fcc copper
// at 25 A is about 5,700 atoms, not sites times operators (48 times more).
TEST_F(CrystalTest, LargeRadiusIsEstimatedFromTheMergedCell) {
  std::string why;
  Document doc;
  std::string copper = fixture_path("cif/Cu_AMCSD-0011145.cif");
  ASSERT_TRUE(read_ok(crystal_read(copper.c_str(), CrystalReadOptions{"Cu", 25.0, false}, doc), &why)) << why;
  EXPECT_GT(doc.model.atoms.count, 5000);
  EXPECT_LT(doc.model.atoms.count, 6500);
  model_reset(doc.model);
  EXPECT_FALSE(read_ok(crystal_read(copper.c_str(), CrystalReadOptions{"Cu", 250.0, false}, doc), &why));
  EXPECT_NE(std::string::npos, why.find("more than a FEFF cluster can hold")) << why;
  model_reset(doc.model);
}

// A label that itself ends in "#N" is the name of its site, as the site
// list shows it.
TEST_F(CrystalTest, LabelEndingInHashNumberIsFoundWhole) {
  write_file_text(dir + "/hash.cif", cif_text(kCubicCell, "x,y,z\n", "Zn1 Zn 0 0 0\nFe1#1 Fe 0.5 0 0\n"));
  CrystalData data;
  std::string why;
  ASSERT_TRUE(read_ok(crystal_parse((dir + "/hash.cif").c_str(), data), &why)) << why;
  EXPECT_EQ("Fe1#1", crystal_site_name(data, 1));
  EXPECT_EQ(1, crystal_find_site(data, "Fe1#1", &why)) << why;
}
