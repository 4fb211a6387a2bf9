// The site list the crystal site dialog shows: per site of the real
// crystal files its element, name, multiplicity in the cell, occupancy and
// coordinates as the file writes them; and the aligned lines made of it.
#include "files/crystal_sites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/document.h"
#include "model/elements.h"
#include "support/test_support.h"

namespace {

// A reader's answer as a bool, with its reason in *why.
bool read_ok(const FileResult &result, std::string *why) {
  *why = result.reason;
  return result.ok;
}

struct Row {
  const char *element, *name;
  int multiplicity;
  const char *occupancy, *x, *y, *z;
};

struct FixtureRows {
  const char *fixture;
  size_t sites;
  std::vector<std::pair<int, Row>> rows; // (site index, expected row)
};

void expect_row(const CrystalSiteRow &got, const Row &want) {
  EXPECT_EQ(want.element, got.element);
  EXPECT_EQ(want.name, got.name);
  EXPECT_EQ(want.multiplicity, got.multiplicity);
  EXPECT_EQ(want.occupancy, got.occupancy);
  EXPECT_EQ(want.x, got.fract[0]);
  EXPECT_EQ(want.y, got.fract[1]);
  EXPECT_EQ(want.z, got.fract[2]);
}

class CrystalSitesTest : public ::testing::Test {
protected:
  void SetUp() override { elements_load(); }
};

} // namespace

// Multiplicities are Wyckoff's: fcc 4a; rock salt 4a/4b; wurtzite 2b;
// spinel (origin 2) 8a, 16d, 32e; the perovskite's 1a/1b/3c, which the
// file itself confirms as 48 operators over its _atom_site_site_symmetry_order
// (48, 48, 16, 48); every site of the triclinic P-1 crystal is general (2).
TEST_F(CrystalSitesTest, RowsOfTheRealCrystalFiles) {
  const FixtureRows cases[] = {
      {"cif/Cu_AMCSD-0011145.cif", 1, {{0, {"Cu", "Cu", 4, "1", "0.00000", "0.00000", "0.00000"}}}},
      {"cif/NiO_calColor.cif",
       2,
       {{0, {"Ni", "NI", 4, "1.00", "0.00000", "0.00000", "0.00000"}},
        {1, {"O", "O", 4, "1.00", "0.50000", "0.50000", "0.50000"}}}},
      {"cif/ZnO_wurtzite_COD-1011259.cif",
       2,
       {{0, {"Zn", "Zn1", 2, "1.", "0.3333", "0.6667", "0."}}, {1, {"O", "O1", 2, "1.", "0.3333", "0.6667", "0.375"}}}},
      {"cif/Ti-magnetite_AMCSD-4820.cif",
       4,
       {{0, {"Fe", "FeT", 8, "1.0", "0.125", "0.125", "0.125"}},
        {1, {"Fe", "FeM", 16, "0.823", "0.5", "0.5", "0.5"}},
        {2, {"Ti", "TiM", 16, "0.177", "0.5", "0.5", "0.5"}},
        {3, {"O", "O", 32, "1.0", "0.25596", "0.25596", "0.25596"}}}},
      {"cif/CsSnCl3-In_COD-4003024.cif",
       4,
       {{0, {"Cs", "Cs1", 1, "1", "0.000000", "0.000000", "0.000000"}},
        {1, {"Sn", "Sn2", 1, "0.9", "0.500000", "0.500000", "0.500000"}},
        {2, {"Cl", "Cl1", 3, "1", "0.000000", "0.500000", "0.500000"}},
        {3, {"In", "In", 1, "0.0672", "0.500000", "0.500000", "0.500000"}}}},
      {"cif/tBu3CpRu2H4.cif",
       98,
       {{0, {"Ru", "Ru1", 2, "1", "0.41945(2)", "0.225500(18)", "0.250477(14)"}},
        {1, {"Ru", "Ru2", 2, "1", "0.48799(2)", "0.021483(18)", "0.251679(14)"}}}},
  };
  for (const FixtureRows &c : cases) {
    SCOPED_TRACE(c.fixture);
    CrystalData data;
    std::string why;
    ASSERT_TRUE(read_ok(crystal_parse(fixture_path(c.fixture).c_str(), data), &why)) << why;
    std::vector<CrystalSiteRow> rows = crystal_site_rows(data);
    ASSERT_EQ(c.sites, rows.size());
    for (const auto &[index, want] : c.rows) {
      SCOPED_TRACE(want.name);
      expect_row(rows[index], want);
    }
    CrystalSiteTable table = crystal_site_table(data);
    ASSERT_EQ(c.sites, table.lines.size());
    for (size_t i = 0; i < rows.size(); i++) {
      EXPECT_EQ(rows[i].name, table.names[i]);
      // Every line holds its site's numbers whole.
      for (int k = 0; k < 3; k++) EXPECT_NE(std::string::npos, table.lines[i].find(rows[i].fract[k])) << table.lines[i];
    }
    if (c.sites == 98) {
      for (const CrystalSiteRow &r : rows) EXPECT_EQ(2, r.multiplicity) << r.name;
    }
  }
}

// Repeated labels, a negative coordinate, a site on an inversion centre:
// the lines as the dialog and the info page show them.
TEST_F(CrystalSitesTest, LinesAlignTheColumns) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/ni.cif",
                  "data_ni\n_cell_length_a 8\n_cell_length_b 8\n_cell_length_c 8\n_cell_angle_alpha 90\n"
                  "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n"
                  "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                  "_atom_site_fract_z\n_atom_site_occupancy\n"
                  "Ni Ni 0.125 0.125 0.125 0.16\nNi Ni 0.5 0.5 0.5 0.42\nO O -0.25 0.25 0.2500(3) 1\n");
  CrystalData data;
  std::string why;
  ASSERT_TRUE(read_ok(crystal_parse((dir + "/ni.cif").c_str(), data), &why)) << why;
  CrystalSiteTable table = crystal_site_table(data);
  EXPECT_EQ("#  El  Site  Mult  Occ    x      y      z", table.header);
  std::vector<std::string> want = {
      "1  Ni  Ni#1     2  0.16   0.125  0.125  0.125",
      "2  Ni  Ni#2     1  0.42   0.5    0.5    0.5",
      "3  O   O        2  1     -0.25   0.25   0.2500(3)",
  };
  EXPECT_EQ(want, table.lines);
  EXPECT_EQ((std::vector<std::string>{"Ni#1", "Ni#2", "O"}), table.names);
}
