// Structure file types from names and content, compressed files, and the
// start-up check that refuses a file it cannot read.
#include "files/structure_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/document.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/cmdline.h"
#include "support/test_support.h"

namespace {

// Compresses from into to with the gzip tool and returns to, so a call can pass the path straight
// on. A failed command is only an EXPECT, so the test carries on.
std::string gzip_copy(const std::string &from, const std::string &to) {
  EXPECT_EQ(0, system(("gzip -c '" + from + "' > '" + to + "'").c_str()));
  return to;
}

} // namespace

// The extension decides, in any letter case, and a trailing .gz is looked through to the extension
// beneath it. A bare .gz, a dotted folder before the last slash, or no extension at all gives
// kStructureUnknown.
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

// By content, the Cartn_x tag means mmCIF, a cell length with fractional coordinates means a
// crystal CIF, and a data_ block with neither is a plain CIF. PDB record names and FEFF
// POTENTIALS/ATOMS cards are known too, in either case and with leading blanks. ATOMSPHERE shows
// that a card must be the whole word, and empty text is unknown.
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
    // zcat -f passes a plain file through and unpacks a compressed one, so plain is always
    // uncompressed whatever the fixture was.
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
    // Each refusal must return kStructureUnknown with a single-line reason. The cases are a
    // missing file, a folder, text of no known kind, a .gz body that will not decompress, and a
    // CIF with a cell but no atom sites.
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
  // model_reset runs before each read so that the second count is not added to the first.
  model_reset();
  ASSERT_TRUE(inp_read(plain.c_str(), g_document).ok);
  int atoms = g_model.atoms.count;
  model_reset();
  ASSERT_TRUE(inp_read(packed.c_str(), g_document).ok);
  EXPECT_EQ(atoms, g_model.atoms.count);
  EXPECT_EQ(35, atoms);
}

TEST(StructureFile, StartupCheckSettlesTheTypeOrRefuses) {
  std::string dir = scratch_dir();
  std::string packed = gzip_copy(fixture_path("pdb/4oz7_CU1.pdb"), dir + "/4oz7");
  const char *args[] = {"velmora", packed.c_str()};
  // The name has no extension, so parsing leaves the type unknown, and check_structure_file
  // settles it as PDB from the decompressed content and returns 1.
  CommandLine cl = parse_command_line(2, args);
  EXPECT_EQ(kStructureUnknown, cl.structure_type);
  EXPECT_EQ(1, check_structure_file(cl));
  EXPECT_EQ(kStructurePdb, cl.structure_type);
  const char *missing[] = {"velmora", "/nonexistent/x.pdb"};
  cl = parse_command_line(2, missing);
  EXPECT_EQ(0, check_structure_file(cl));
  const char *none[] = {"velmora"};
  cl = parse_command_line(1, none);
  // With no file named there is nothing to refuse, so the check passes.
  EXPECT_EQ(1, check_structure_file(cl));
  // -cif forces the type over the .pdb name; the other options are checked only for how they
  // parse.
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
  // The 18-byte tag at mb - 5 has 5 bytes before the 1 MB boundary and 13 after it, and mb - 17
  // puts the second boundary inside the tag. The last case shows that a fractional tag without a
  // cell is neither kind.
  for (const Case &c : cases) {
    std::string text = c.head;
    text += "#";
    // The filler is sized so that the tag begins exactly at tag_at. With head "data_big\n" the
    // text is 10 bytes long after the #, so for tag_at = mb - 5 the run of x is mb - 5 - 10 - 7
    // bytes, the 7 being "\nloop_\n". The # makes the filler a comment line.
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

namespace {

// A PDB file of n atoms (distinct coordinates, so that it compresses as
// real files do), and the FEFF input of the same atoms.
std::string many_atoms_pdb(int n) {
  std::string text;
  char line[96];
  for (int i = 0; i < n; i++) {
    // Serial and residue numbers wrap at 99999 and 9999 to stay inside their fixed columns. Each
    // coordinate is (i * k mod 100000) / 1000, so between 0 and 99.999, which fits %8.3f. The long
    // long cast is needed: 39999 * 1299709 is about 5.2e10, far past the range of int.
    snprintf(line, sizeof line, "HETATM%5d  O   HOH A%4d    %8.3f%8.3f%8.3f  1.00 20.00           O\n", i % 99999 + 1,
             i % 9999, ((long long)i * 7919 % 100000) / 1000.0, ((long long)i * 104729 % 100000) / 1000.0, ((long long)i * 1299709 % 100000) / 1000.0);
    text += line;
  }
  return text;
}

std::string many_atoms_inp(int n) {
  // The Zn absorber sits at the origin on potential 0, followed by the same n coordinates as
  // many_atoms_pdb as O atoms on potential 1.
  std::string text = "POTENTIALS\n 0 30 Zn\n 1 8 O\nATOMS\n 0.0 0.0 0.0 0 Zn\n";
  char line[96];
  for (int i = 0; i < n; i++) {
    snprintf(line, sizeof line, " %.4f %.4f %.4f 1 O\n", ((long long)i * 7919 % 100000) / 1000.0, ((long long)i * 104729 % 100000) / 1000.0,
             ((long long)i * 1299709 % 100000) / 1000.0);
    text += line;
  }
  return text;
}

} // namespace

// A compressed file that ends early or fails its check is refused by every
// reader, wherever the damage lies (here far beyond the head the type is
// told from), and leaves no model behind.
TEST(StructureFile, DamagedCompressedFilesAreRefused) {
  elements_load();
  std::string dir = scratch_dir();
  // 40000 atoms make the compressed files large, so a cut at three quarters falls far past the
  // head the type is read from.
  write_file_text(dir + "/big.pdb", many_atoms_pdb(40000));
  write_file_text(dir + "/big.inp", many_atoms_inp(40000));
  write_file_text(dir + "/cu.cif", read_file_text(fixture_path("cif/Cu_AMCSD-0011145.cif")));
  struct Case {
    const char *name;
    int type;
  } cases[] = {{"big.pdb", kStructurePdb}, {"big.inp", kStructureInp}, {"cu.cif", kStructureCrystal}};
  for (const Case &c : cases) {
    std::string packed = read_file_text(gzip_copy(dir + "/" + c.name, dir + "/" + c.name + ".gz"));
    ASSERT_GT(packed.size(), 1000u);
    std::string cut = packed.substr(0, packed.size() * 3 / 4);
    std::string bad_check = packed;
    bad_check[bad_check.size() - 6] ^= 0x55; // the CRC of the trailer
    for (const std::string &damaged : {cut, bad_check}) {
      std::string path = dir + "/damaged_" + c.name + ".gz";
      write_file_text(path, damaged);
      model_reset();
      // Every damaged variant must fail with the compressed-data message and leave g_model with no
      // atoms. Both variants share one path, which is written over each time.
      EXPECT_EQ(0, read_structure_file(path.c_str(), c.type, 0)) << c.name << " " << damaged.size();
      EXPECT_NE(std::string::npos, g_startup.open_error.find("broken compressed data")) << g_startup.open_error;
      EXPECT_EQ(0, g_model.atoms.count) << c.name;
    }
    // The undamaged file reads.
    model_reset();
    EXPECT_EQ(1, read_structure_file((dir + "/" + c.name + ".gz").c_str(), c.type, 0)) << g_startup.open_error;
    EXPECT_GT(g_model.atoms.count, 1) << c.name;
  }
}

// A small compressed file that expands without end (zeros) is stopped at
// its bound with a message by every reader, never read into memory whole.
TEST(StructureFile, ExpansionIsBounded) {
  // The bound is the floor for a small file, 32 times the compressed size in between (10 MB gives
  // 320 MB), and the ceiling for a huge file.
  EXPECT_EQ(kExpansionFloor, structure_file_expansion_bound(1000));
  EXPECT_EQ((size_t)10 << 20 << 5, structure_file_expansion_bound((size_t)10 << 20));
  EXPECT_EQ(kExpansionCeiling, structure_file_expansion_bound((size_t)1 << 40));
  elements_load();
  std::string dir = scratch_dir();
  std::string zeros = dir + "/zeros.gz";
  // Zeros pack into a small file, and the loop writes 1 MiB blocks until more than kExpansionFloor
  // bytes have gone in, so the expanded size passes the bound.
  gzFile gz = gzopen(zeros.c_str(), "wb1");
  ASSERT_TRUE(gz);
  std::string block(1 << 20, '\0');
  for (size_t written = 0; written <= kExpansionFloor; written += block.size())
    ASSERT_EQ((int)block.size(), gzwrite(gz, block.data(), (unsigned)block.size()));
  gzclose(gz);
  for (int type : {kStructurePdb, kStructureMmcif, kStructureCrystal}) {
    model_reset();
    EXPECT_EQ(0, read_structure_file(zeros.c_str(), type, 1)) << type;
    EXPECT_NE(std::string::npos, g_startup.open_error.find("decompresses to more than 64 MB")) << g_startup.open_error;
  }
  std::string why;
  // A forced type does not skip the expansion check: the probe still refuses and gives the size in
  // its reason.
  EXPECT_EQ(kStructureUnknown, structure_file_probe(zeros.c_str(), kStructureCif, &why));
  EXPECT_NE(std::string::npos, why.find("decompresses to more than")) << why;
}
