// Structure file types from names and content, compressed files, and the
// start-up check that refuses a file it cannot read.
#include "files/structure_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/cmdline.h"
#include "support/test_support.h"

namespace {

std::string gzip_copy(const std::string &from, const std::string &to) {
  EXPECT_EQ(0, system(("gzip -c '" + from + "' > '" + to + "'").c_str()));
  return to;
}

} // namespace

TEST(StructureFile, TypeFromName) {
  struct Case {
    const char *path;
    StructureType type;
  } cases[] = {
      {"2hhb.ent", kStructurePdb},     {"19hc.pdb.gz", kStructurePdb},  {"a.PDB", kStructurePdb},
      {"x.ent.GZ", kStructurePdb},     {"c.inp", kStructureInp},        {"c.inp.gz", kStructureInp},
      {"6zu5.cif.gz", kStructureCif},  {"a.mmcif", kStructureCif},      {"a.mmCIF.gz", kStructureCif},
      {"notes.txt", kStructureUnknown}, {"a.gz", kStructureUnknown},    {"dir.pdb/file", kStructureUnknown},
      {"noext", kStructureUnknown},
  };
  for (const Case &c : cases) EXPECT_EQ(c.type, structure_type_of_name(c.path)) << c.path;
}

TEST(StructureFile, TypeFromContent) {
  struct Case {
    const char *text;
    StructureType type;
  } cases[] = {
      {"data_1ABC\n_atom_site.Cartn_x\n", kStructureMmcif},
      {"# comment\n\ndata_x\n_cell_length_a 3.6\nloop_\n_atom_site_fract_x\n", kStructureCrystal},
      {"data_x\n_chemical_name_common 'salt'\n", kStructureCif},
      {"HEADER    METAL\nATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00  0.00           N\n", kStructurePdb},
      {"CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1\n", kStructurePdb},
      {"TITLE x\n POTENTIALS\n 0 30 Zn\n ATOMS\n 0 0 0 0\n", kStructureInp},
      {"potentials\n0 29\natoms\n", kStructureInp},
      {"ATOMSPHERE is not a card\nshopping list\n", kStructureUnknown},
      {"", kStructureUnknown},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.type, structure_type_of_text(text.data(), text.size())) << c.text;
  }
}

TEST(StructureFile, RealFilesAreToldApartByContent) {
  struct Case {
    const char *fixture;
    StructureType type;
  } cases[] = {
      {"cif/Cu_AMCSD-0011145.cif", kStructureCrystal},   {"cif/NiO_calColor.cif", kStructureCrystal},
      {"cif/tBu3CpRu2H4.cif", kStructureCrystal},        {"mmcif/1fdo.cif", kStructureMmcif},
      {"gz/4hhb.cif.gz", kStructureMmcif},               {"pdb/4at1_ATCase_ZnCys4.ent", kStructurePdb},
      {"feffinp/feff10_Zn_Tetraimidazole_RM.inp", kStructureInp},
  };
  std::string dir = scratch_dir();
  for (const Case &c : cases) {
    std::string why;
    EXPECT_EQ(c.type, structure_file_probe(fixture_path(c.fixture).c_str(), kStructureUnknown, &why)) << c.fixture;
    // The same file under a name that says nothing, compressed or not.
    std::string plain = dir + "/noname", packed = dir + "/noname2";
    ASSERT_EQ(0, system(("zcat -f '" + fixture_path(c.fixture) + "' > '" + plain + "'").c_str()));
    gzip_copy(plain, packed);
    EXPECT_EQ(c.type, structure_file_probe(plain.c_str(), kStructureUnknown, &why)) << c.fixture;
    EXPECT_EQ(c.type, structure_file_probe(packed.c_str(), kStructureUnknown, &why)) << c.fixture;
  }
}

TEST(StructureFile, ProbeRefusesWithOneLineSayingWhy) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/notes.txt", "eggs\nmilk\n");
  write_file_text(dir + "/broken.pdb.gz", std::string("\x1f\x8b\x08\x00garbage", 12));
  write_file_text(dir + "/empty.cif", "data_x\n_cell_length_a 3\n");
  struct Case {
    std::string path;
    const char *says;
  } cases[] = {
      {dir + "/missing.pdb", "No such file"},
      {dir, "Is a directory"},
      {dir + "/notes.txt", "unknown structure file type"},
      {dir + "/broken.pdb.gz", "cannot read"},
      {dir + "/empty.cif", "neither Cartesian"},
  };
  for (const Case &c : cases) {
    std::string why;
    EXPECT_EQ(kStructureUnknown, structure_file_probe(c.path.c_str(), kStructureUnknown, &why)) << c.path;
    EXPECT_NE(std::string::npos, why.find(c.says)) << why;
    EXPECT_EQ(std::string::npos, why.find('\n')) << why;
  }
  // A forced type is taken as it is, whatever the name.
  std::string why;
  EXPECT_EQ(kStructurePdb, structure_file_probe((dir + "/notes.txt").c_str(), kStructurePdb, &why));
}

TEST(StructureFile, CompressedFeffInputReadsAsThePlainOne) {
  elements_load();
  std::string dir = scratch_dir();
  std::string plain = fixture_path("feffinp/larch_ZnSe.inp");
  std::string packed = gzip_copy(plain, dir + "/znse.inp.gz");
  model_reset();
  ASSERT_EQ(1, inp_read(plain.c_str()));
  int atoms = g_model.atoms.count;
  model_reset();
  ASSERT_EQ(1, inp_read(packed.c_str()));
  EXPECT_EQ(atoms, g_model.atoms.count);
  EXPECT_EQ(35, atoms);
}

TEST(StructureFile, StartupCheckSettlesTheTypeOrRefuses) {
  std::string dir = scratch_dir();
  std::string packed = gzip_copy(fixture_path("pdb/4oz7_CU1.pdb"), dir + "/4oz7");
  const char *args[] = {"velmora", packed.c_str()};
  CommandLine cl = parse_command_line(2, args);
  EXPECT_EQ(kStructureUnknown, cl.structure_type);
  EXPECT_EQ(1, check_structure_file(cl));
  EXPECT_EQ(kStructurePdb, cl.structure_type);
  const char *missing[] = {"velmora", "/nonexistent/x.pdb"};
  cl = parse_command_line(2, missing);
  EXPECT_EQ(0, check_structure_file(cl));
  const char *none[] = {"velmora"};
  cl = parse_command_line(1, none);
  EXPECT_EQ(1, check_structure_file(cl));
  const char *forced[] = {"velmora", "-cif", "/x/y.pdb", "-central=Cu#2", "-radius=8.5", "-potentials=site", "-cut=atoms"};
  cl = parse_command_line(7, forced);
  EXPECT_EQ(kStructureCif, cl.structure_type);
  EXPECT_EQ("Cu#2", cl.central);
  EXPECT_DOUBLE_EQ(8.5, cl.radius);
  EXPECT_EQ(1, cl.potentials_per_site);
  EXPECT_EQ(1, cl.cut_single_atoms);
}

// A CIF's kind is read a megabyte at a time: a tag that straddles the end of
// a block is still seen, in a plain and in a compressed file.
TEST(StructureFile, CifTagsAcrossReadBlocks) {
  std::string dir = scratch_dir();
  const size_t mb = 1 << 20;
  struct Case {
    const char *head, *tag;
    size_t tag_at; // offset of the tag in the file
    StructureType type;
  } cases[] = {
      {"data_big\n", "_atom_site.Cartn_x", mb - 5, kStructureMmcif},
      {"data_big\n", "_atom_site.Cartn_x", 2 * mb - 17, kStructureMmcif},
      {"data_big\n_cell_length_a 5.0\n", "_atom_site_fract_x", mb - 9, kStructureCrystal},
      {"data_big\n", "_atom_site_fract_x", mb - 9, kStructureUnknown}, // no cell: neither kind
  };
  for (const Case &c : cases) {
    std::string text = c.head;
    text += "#";
    text.append(c.tag_at - text.size() - 7, 'x');
    text += "\nloop_\n";
    ASSERT_EQ(c.tag_at, text.size());
    text += std::string(c.tag) + "\n1.0\n";
    std::string plain = dir + "/big.cif", packed = dir + "/big.cif.gz";
    write_file_text(plain, text);
    gzip_copy(plain, packed);
    for (const std::string &path : {plain, packed}) {
      std::string why;
      EXPECT_EQ(c.type, structure_file_probe(path.c_str(), kStructureUnknown, &why)) << c.tag << " at " << c.tag_at;
    }
  }
}
