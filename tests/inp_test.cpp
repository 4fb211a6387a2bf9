// FEFF input reader and composer: line reading, cards and sections, the
// lines a reader must skip, the composed text with its tags, group runs,
// and read -> compose -> save -> read round trips over real FEFF inputs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/document.h"
#include "files/inp.h"
#include "files/inp_cards.h"
#include "files/text_line.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "model/naming.h"
#include "shell/cmdline.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "support/test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

// Fixture for the FEFF input tests: every test starts with the element table loaded, an empty
// model, a blank header and a freed input page, and gets a scratch folder of its own for the files
// it writes.
class Inp : public ::testing::Test {
protected:
  // The model, g_inp_header and page kInpPage are globals shared by every test, so they are
  // cleared here; otherwise a test would see atoms, cards or lines left by an earlier one.
  void SetUp() override {
    elements_load();
    model_reset();
    g_inp_header = InpHeader{};
    page_free(kInpPage);
    dir_ = scratch_dir();
  }

  // Writes text under dir_ and returns the full path; a later call with the same name replaces the
  // file, which is how the table tests reuse "case.inp" and "lines.txt" case after case.
  std::string write(const std::string &text, const char *name = "case.inp") {
    std::string path = dir_ + "/" + name;
    write_file_text(path, text);
    return path;
  }

  // Reads text as a FEFF input file into an empty model.
  int load(const std::string &text) {
    // The header is cleared as well as the model, so each load starts from the state SetUp leaves
    // and a card read by an earlier load cannot show up in this one's checks.
    model_reset();
    g_inp_header = InpHeader{};
    // The FileResult reason is dropped here; tests that check the reason call inp_read themselves,
    // as LongLinesReadWhole does.
    return inp_read(write(text).c_str(), g_document).ok ? 1 : 0;
  }

  // The page is freed first so that the lines returned are one composition of the current model
  // and header, not added after an earlier one.
  std::vector<std::string> compose() {
    page_free(kInpPage);
    inp_compose();
    std::vector<std::string> lines;
    for (int i = 0; i < page_line_count(kInpPage); i++) lines.push_back(page_line_text(kInpPage, i));
    return lines;
  }

  // The composed lines whose data1 tag is kind.
  std::vector<std::string> lines_of_kind(int kind) {
    // Called for the page it fills. The kinds used by the tests, as ComposedTextTagsAndLook shows:
    // 1 atom lines, 2 bond lines, 4 group lines, 5 potential lines, 6 header cards.
    compose();
    std::vector<std::string> out;
    for (int i = 0; i < page_line_count(kInpPage); i++)
      if (page_line_data(kInpPage, i).data1 == kind) out.push_back(page_line_text(kInpPage, i));
    return out;
  }

  std::vector<std::string> atom_labels() {
    std::vector<std::string> out;
    for (int i = 0; i < g_model.atoms.count; i++) out.push_back(g_model.atoms.items[i].label);
    return out;
  }

  // Index 0 is the placeholder potential "None" that a read adds before the file's own potentials
  // (see SmallFileGivesPotentialsAtomsAndPlaceholderGroup).
  std::vector<std::string> potential_labels() {
    std::vector<std::string> out;
    for (int i = 0; i < g_model.potentials.count; i++) out.push_back(g_model.potentials.items[i].label);
    return out;
  }

  // Scratch folder from scratch_dir(), fetched again in every SetUp.
  std::string dir_;
};

// The lines read_whole_line gives until the end of the file or a line past
// max characters.
std::vector<std::string> read_all_lines(FILE *f, size_t max) {
  std::vector<std::string> lines;
  std::string line;
  while (read_whole_line(&line, f, max) == 1) lines.push_back(line);
  return lines;
}

TEST_F(Inp, ReadWholeLineSplitsAtLineEndsAndStopsPastTheLimit) {
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // b199 is exactly the limit passed below and must come back whole; b250 is past it and must end
  // the reading.
  const std::string b199(199, 'b'), b250(250, 'b');
  const Case cases[] = {
      {"empty file", "", {}},
      {"line feeds", "a\nbc\n", {"a", "bc"}},
      {"last line without line end is kept", "a\nlast", {"a", "last"}},
      {"CR LF is one line end", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR ends a line", "a\rb\r", {"a", "b"}},
      {"blank lines stay", "\n\nx\n", {"", "", "x"}},
      {"199 characters are one line", b199 + "\n", {b199}},
      {"a longer line ends the reading, never read in pieces", "a\n" + b250 + "\nc\n", {"a"}},
      {"0xFF is an ordinary byte", "a\xff" "b\nc\n", {"a\xff" "b", "c"}},
      {"NUL is an ordinary byte", std::string("ab\0cd\nef\n", 9), {std::string("ab\0cd", 5), "ef"}},
  };
  // Each case rewrites the same file and opens it afresh.
  for (const Case &c : cases) {
    std::string path = write(c.bytes, "lines.txt");
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_TRUE(f);
    EXPECT_THAT(read_all_lines(f, 199), ElementsAreArray(c.lines)) << c.name;
    fclose(f);
  }
}

// A line is one line whatever its length: "END" past column 199 of a long
// comment ends nothing, and the tail of a long atom line is no atom; a line
// past the limit is refused, never read in pieces.
TEST_F(Inp, LongLinesReadWhole) {
  // Five lines: the central Zn (ipot 0), a potential 1 for O, and the Zn atom at the origin.
  const std::string head = "POTENTIALS\n 0 30 Zn\n 1 8 O\nATOMS\n 0.0 0.0 0.0 0 Zn\n";
  // "* " plus 197 characters is 199, so "END" starts at column 200; a reader cutting lines at 199
  // would see a line beginning with END and stop.
  std::string comment = "* " + std::string(197, 'c') + "END of a long note\n";
  // 16 characters plus 183 blanks is 199, so "1.0 1.0 1.0 1" starts at column 200; read in pieces,
  // it would be a second atom line at (1, 1, 1).
  std::string atom = " 2.0 0.0 0.0 1 O" + std::string(183, ' ') + "1.0 1.0 1.0 1\n";
  // Two atoms: the Zn and the O at (0, 2, 0), so the long comment did not end the input.
  ASSERT_EQ(1, load(comment + head + " 0.0 2.0 0.0 1 O\n"));
  EXPECT_EQ(2, g_model.atoms.count);
  ASSERT_EQ(1, load(head + atom));
  EXPECT_EQ(2, g_model.atoms.count); // not a phantom atom at (1, 1, 1)
  std::string why;
  model_reset();
  std::string huge = write(head + "* " + std::string(kInpLineMax, 'x') + "\n", "huge.inp");
  FileResult read = inp_read(huge.c_str(), g_document);
  EXPECT_FALSE(read.ok);
  why = read.reason;
  EXPECT_NE(std::string::npos, why.find("line 6 is longer than")) << why;
  // The model was reset before the read, so 0 means the five valid lines before the long one left
  // no atoms behind.
  EXPECT_EQ(0, g_model.atoms.count);
}

// With the limit equal to the file size, a last line of 10 MiB without a line end must come back
// whole in one line, so the reader grows its buffer instead of using a fixed one.
TEST_F(Inp, ReadWholeLineTakesAHugeLastLineWithoutLineEnd) {
  const size_t size = 10 * 1024 * 1024;
  std::string path = write(std::string(size, 'x'), "huge.txt");
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_TRUE(f);
  std::vector<std::string> lines = read_all_lines(f, size);
  fclose(f);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), size);
}

// squeeze_blanks drops leading blanks and turns each run of blanks into one, keeping a trailing
// run as one blank ("a  b   " gives "a b "); path_base_name takes what follows the last '/' or
// '\\', whichever is later, and gives "" for a path ending in one.
TEST(InpText, SqueezeBlanksAndBaseName) {
  const std::pair<const char *, const char *> squeeze[] = {
      {"", ""}, {"   ", ""}, {"  1   1.0", "1 1.0"}, {"a  b   ", "a b "}, {"abc", "abc"},
  };
  for (auto [in, out] : squeeze) {
    // 32 bytes hold the longest input with its terminator.
    char text[32];
    strcpy(text, in);
    squeeze_blanks(text);
    EXPECT_STREQ(text, out) << '"' << in << '"';
  }
  const std::pair<const char *, const char *> bases[] = {
      {"feff.inp", "feff.inp"},        {"/home/u/zn.inp", "zn.inp"}, {"C:\\data\\cu.inp", "cu.inp"},
      {"a\\b/c.inp", "c.inp"},         {"a/b\\c.inp", "c.inp"},      {"dir/", ""},
  };
  for (auto [in, out] : bases) EXPECT_STREQ(path_base_name(in), out) << in;
}

TEST_F(Inp, DefaultHeader) {
  InpHeader h;
  // The blank in the folder name does not matter: the title is built from the base name only.
  inp_header_fill_default(&h, "/data/run 1/zinc.pdb");
  EXPECT_STREQ(h.title, "Created from zinc.pdb");
  // The second title carries a creation stamp in day-month-year hour:minute:second form.
  EXPECT_THAT(h.title2, MatchesRegex("Created by Velmora: [0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  EXPECT_STREQ(h.hole, "1 1.0");
  EXPECT_STREQ(h.control, "1 1 1 1");
  EXPECT_STREQ(h.print, "0 0 0 3");
  EXPECT_STREQ(h.debye, "10 1300 0");
  EXPECT_STREQ(h.criteria, "0.0 0.0");
  EXPECT_STREQ(h.nleg, "4");
  EXPECT_STREQ(h.rmax, "5.0");
  EXPECT_EQ(h.comment_count, 0);

  // "Created from " plus a 100-character name is 113 characters, cut to the 80 a title holds.
  inp_header_fill_default(&h, ("C:\\" + std::string(100, 'n')).c_str());
  EXPECT_EQ(strlen(h.title), 80u);
}

TEST_F(Inp, CommentsFillFifteenSlotsCutTo80) {
  InpHeader h{};
  // Seventeen comments are added; the last two find no slot, and the first, 100 characters long,
  // is cut to 80.
  for (int i = 0; i < 17; i++) inp_header_add_comment(h, i == 0 ? std::string(100, 'c').c_str() : "x");
  EXPECT_EQ(h.comment_count, 15);
  EXPECT_EQ(strlen(h.comments[0]), 80u);
}

TEST_F(Inp, UnreadableFileLeavesModelAndHeaderAlone) {
  // A marker title shows whether a failed read touched the header.
  strcpy(g_inp_header.title, "kept");
  EXPECT_FALSE(inp_read((dir_ + "/missing.inp").c_str(), g_document).ok);
  EXPECT_FALSE(inp_read(dir_.c_str(), g_document).ok) << "a folder is no input file";
  EXPECT_STREQ(g_inp_header.title, "kept");
  EXPECT_EQ(g_model.potentials.count, 0);
  // Not even the placeholder group a successful read creates is added.
  EXPECT_EQ(g_model.groups.count, 0);
}

TEST_F(Inp, SmallFileGivesPotentialsAtomsAndPlaceholderGroup) {
  // "1 7" has no label, so the potential takes the element symbol N; the first atom has no tag and
  // takes the label of its potential, Zn.
  ASSERT_EQ(load("POTENTIALS\n0 30 Zn\n1 7\nATOMS\n0.0 0.0 0.0 0\n1.9 0.0 0.0 1 N1\n"), 1);
  EXPECT_THAT(potential_labels(), ElementsAre("None", "Zn", "N"));
  // Model index 1 is ipot 0 and is marked central; ipot 1 maps to model index 2.
  EXPECT_EQ(g_model.potentials.items[1].central, 1);
  EXPECT_THAT(atom_labels(), ElementsAre("Zn", "N1"));
  EXPECT_EQ(g_model.atoms.items[1].potential, 2);
  EXPECT_FLOAT_EQ(g_model.atoms.items[1].pos.x, 1.9f);
  // The file has no group section, so the one group is the placeholder "None".
  ASSERT_EQ(g_model.groups.count, 1);
  EXPECT_STREQ(g_model.groups.items[0].name, "None");
  EXPECT_EQ(g_model.bonds.count, 0);
  // Potential lines use the "%5d %5d %s" layout: ipot, element number, label.
  EXPECT_THAT(lines_of_kind(5), ElementsAre("    0    30 Zn", "    1     7 N"));
}

// Each case is read on its own; what it leaves in the model is compared.
TEST_F(Inp, WhichLinesAreRead) {
  struct Case {
    const char *name;
    const char *text;
    std::vector<std::string> potentials; // labels after the placeholder
    std::vector<std::string> atoms;
  };
  // Points worth knowing: ipot 100 is still in range; coordinate limits are inclusive, so f at
  // exactly 1000000 and -1000000 is kept and g at 1000000.1 is not; a card inside ATOMS ends the
  // atom list even though more atom lines follow.
  const Case cases[] = {
      {"atom line without ipot", "POTENTIALS\n0 30 Zn\nATOMS\n1.0 2.0 3.0\n", {"Zn"}, {}},
      {"atom of an undefined potential", "POTENTIALS\n0 30 Zn\nATOMS\n1.0 2.0 3.0 7\n", {"Zn"}, {}},
      {"ipot 100 is read, element 110 and a negative ipot are out of range",
       "POTENTIALS\n100 30 Zn\n1 110 X\n-1 7 N\n1 8 O\nATOMS\n0 0 0 100 a\n0 0 0 -1 b\n", {"Zn", "O"}, {"a"}},
      {"potential line needs an element", "POTENTIALS\n0\n0 30\n", {"Zn"}, {}},
      {"tag cut to 9 characters", "POTENTIALS\n0 30 Zn\nATOMS\n0 0 0 0 ABCDEFGHIJKL\n", {"Zn"}, {"ABCDEFGHI"}},
      {"card inside ATOMS ends the section", "POTENTIALS\n0 30 Zn\nATOMS\n0 0 0 0 a\nRMAX 6.0\n1 0 0 0 b\n",
       {"Zn"}, {"a"}},
      {"keywords after blanks, tabs and in any case", " potentials\n0 30 Zn\n\tAtoms\n0 0 0 0 a\n", {"Zn"}, {"a"}},
      {"keyword must be a whole word", "POTENTIALS\n0 30 Zn\nATOMS\n0 0 0 0 a\nPOTENTIALSX\n1 8 O\n", {"Zn"}, {"a"}},
      {"tabs separate fields", "POTENTIALS\n0\t30\tZn\nATOMS\n0.5\t0\t0\t0\ta\n", {"Zn"}, {"a"}},
      {"indented star lines are comments, not data",
       "POTENTIALS\n *   ipot   z  label\n0 30 Zn\nATOMS\n *   x  y  z  ipot\n0 0 0 0 a\n", {"Zn"}, {"a"}},
      {"lines not starting with a number are not data",
       "POTENTIALS\n0 30 Zn\n   # 3   33   As\nATOMS\n#0 0 0 0 x\n0 0 0 0 a\n", {"Zn"}, {"a"}},
      {"a card such as EXCHANGE ends the atom list", "POTENTIALS\n0 30 Zn\nATOMS\n0 0 0 0 a\nEXCHANGE 0\n1 0 0 0 b\n",
       {"Zn"}, {"a"}},
      {"END ends the input", "POTENTIALS\n0 30 Zn\nATOMS\n0 0 0 0 a\n end\n1 0 0 0 b\n", {"Zn"}, {"a"}},
      {"coordinates not finite or beyond 1e6 skip the atom",
       "POTENTIALS\n0 30 Zn\nATOMS\n1e999 0 0 0 a\n-nan 0 0 0 b\n0 +inf 0 0 c\n0 0 1e39 0 d\n1e30 0 0 0 e\n"
       "1000000 -1000000 0 0 f\n0 1000000.1 0 0 g\n1e9 0 0 0 h\n", {"Zn"}, {"f"}},
      {"CRLF and a last line without line end",
       "POTENTIALS\r\n0 30 Zn\r\nATOMS\r\n0 0 0 0 a\r\n1 0 0 0 b", {"Zn"}, {"a", "b"}},
      {"trailing distance column ignored", "POTENTIALS\n0 29 Cu\nATOMS\n0 0 0 0 Cu 0.00000\n", {"Cu"}, {"Cu"}},
  };
  // The load result is not checked: cases that give no atoms still compare what was left in the
  // model.
  for (const Case &c : cases) {
    load(c.text);
    std::vector<std::string> pots = potential_labels();
    // The placeholder "None" is dropped so each expected list names only the file's own
    // potentials.
    if (!pots.empty()) pots.erase(pots.begin());
    EXPECT_THAT(pots, ElementsAreArray(c.potentials)) << c.name;
    EXPECT_THAT(atom_labels(), ElementsAreArray(c.atoms)) << c.name;
  }
}

TEST_F(Inp, LaterIpotZeroIsCentralAndTakesTheMap) {
  // Two lines with ipot 0: the later one becomes the central potential and the first loses the
  // flag.
  load("POTENTIALS\n0 30 Zn\n0 29 Cu\nATOMS\n0 0 0 0\n");
  EXPECT_EQ(g_model.potentials.items[1].central, 0);
  EXPECT_EQ(g_model.potentials.items[2].central, 1);
  // Atoms with ipot 0 map to the later potential and, having no tag, take its label Cu.
  EXPECT_EQ(g_model.atoms.items[0].potential, 2);
  EXPECT_STREQ(g_model.atoms.items[0].label, "Cu");
}

TEST_F(Inp, HeaderCards) {
  // "t" repeated 79 times plus "u" is 80 characters; the last one must survive.
  load("TITLE " + std::string(79, 't') + "u\n");
  EXPECT_EQ(std::string(g_inp_header.title), std::string(79, 't') + "u") << "a title holds 80 characters";
  // Only the one separator after TITLE is dropped and the rest of the title is kept verbatim;
  // other card values have tabs and runs of blanks squeezed to single blanks; the bare HOLE at the
  // end does not clear the value read before it.
  load("TITLE   two  blanks\n"
       "HOLE 1   1.0\n"
       " control\t1 1\t1 1 1 1\n"
       "PRINT 1 0 0 0\n"
       "DEBYE\t300\t270\n"
       "CRITERIA 4.0   2.5\n"
       "NLEG 6\n"
       "RMAX " + std::string(70, '9') + "\n"
       "HOLE\n");
  const InpHeader &h = g_inp_header;
  EXPECT_STREQ(h.title, "  two  blanks");
  EXPECT_STREQ(h.hole, "1 1.0");
  EXPECT_STREQ(h.control, "1 1 1 1 1 1");
  EXPECT_STREQ(h.print, "1 0 0 0");
  EXPECT_STREQ(h.debye, "300 270");
  EXPECT_STREQ(h.criteria, "4.0 2.5");
  EXPECT_STREQ(h.nleg, "6");
  // An RMAX value of 70 characters is cut to 60.
  EXPECT_EQ(std::string(h.rmax), std::string(60, '9'));
  EXPECT_THAT(h.title2, ::testing::StartsWith("Created by Velmora: "));
}

// The one blank after the star is the writer's, not the comment's.
TEST_F(Inp, CommentLinesBeforeTheSectionsOnly) {
  // The first "*" is empty and comes before any stored comment, so it is dropped; "*\tsecond"
  // keeps its tab since no blank follows the star; the later "*" is stored as ""; "**" starts the
  // second-title line, not a comment; a comment inside POTENTIALS is neither stored nor kept.
  load("*\n"
       "* first\n"
       "*\tsecond\n"
       "   *  indented\n"
       "*\n"
       "TITLE t\n"
       "* after a card\n"
       "**    title two is not a comment\n"
       "POTENTIALS\n"
       "* inside potentials\n");
  const InpHeader &h = g_inp_header;
  ASSERT_EQ(h.comment_count, 5) << "an empty comment before the first is not stored";
  EXPECT_STREQ(h.comments[0], "first");
  EXPECT_STREQ(h.comments[1], "\tsecond");
  EXPECT_STREQ(h.comments[2], " indented");
  EXPECT_STREQ(h.comments[3], "");
  EXPECT_STREQ(h.comments[4], "after a card");
  EXPECT_TRUE(h.kept_lines.empty());
}

// Comments come back as written, cycle after cycle: an 80-character comment
// keeps its last character, and what does not fit a slot (a longer comment,
// a sixteenth one) is kept as the whole line rather than cut or lost.
TEST_F(Inp, CommentsReadBackAsWritten) {
  // Slots: 80 a's (no blank after the star), 79 b's plus z, then 81 c's, too long for a slot and
  // kept whole, then " two blanks", "", and c0 to c10 fill slots 4 to 14, leaving c11 and the last
  // "*" to the kept lines.
  std::string text = "*" + std::string(80, 'a') + "\n* " + std::string(79, 'b') + "z\n*" + std::string(81, 'c') +
                     "\n*  two blanks\n*\n";
  for (int i = 0; i < 12; i++) text += "* c" + std::to_string(i) + "\n";
  text += "*\n";
  std::vector<std::string> before;
  // Each cycle reads the text the previous cycle composed; from the second cycle on, the text must
  // not change.
  for (int cycle = 0; cycle < 4; cycle++) {
    ASSERT_EQ(load(text), 1);
    std::vector<std::string> lines = compose();
    if (cycle > 0) {
      ASSERT_EQ(lines.size(), before.size());
      // The first two lines (title and dated creation line in the composed layout) are not
      // compared.
      for (size_t i = 2; i < lines.size(); i++) EXPECT_EQ(lines[i], before[i]) << "cycle " << cycle << " line " << i;
    }
    before = lines;
    text.clear();
    for (const std::string &l : lines) text += l + "\n";
  }
  const InpHeader &h = g_inp_header;
  ASSERT_EQ(h.comment_count, 15);
  EXPECT_EQ(h.comments[0], std::string(80, 'a'));
  EXPECT_EQ(h.comments[1], std::string(79, 'b') + "z");
  EXPECT_STREQ(h.comments[2], " two blanks");
  EXPECT_STREQ(h.comments[3], "");
  EXPECT_STREQ(h.comments[14], "c10");
  EXPECT_THAT(h.kept_lines, ElementsAre("*" + std::string(81, 'c'), "* c11", "*"));
  // An 80-character comment read without a blank after its star is written with one.
  EXPECT_THAT(before, ::testing::Contains("* " + std::string(80, 'a')));
}

TEST_F(Inp, GroupAndBondSections) {
  std::string long_name(30, 'g');
  // Five atoms, numbered 0 to 4 in file order; the central one sits at the origin.
  load("POTENTIALS\n0 30 Zn\n1 7 N\nATOMS\n0 0 0 0\n2 0 0 1\n0 2 0 1\n0 0 2 1\n0 0 -2 1\n"
       "**GROUPS\n"
       "**     3  2000000000  " + long_name + "\n"
       "**     3     3  " + long_name + "\n"
       "**     0     2  site_A\n"
       "**     4     4  site_A\n"
       "**     0     1\n"
       "**BONDS\n"
       "**     0      1  Zn(1:0)-N(2:1)\n"
       "**     0      9  out of range\n"
       "**     2\n"
       "**     0      2\n");
  // Group 0 is the placeholder. The range 3 to 2000000000 is clipped to the atoms that exist; both
  // lines naming the 30-character name share one group, cut to 19 characters; "4 4 site_A" moves
  // atom 4 from that group into site_A, as the later line wins; "0 1" has no name and is skipped.
  ASSERT_EQ(g_model.groups.count, 3);
  EXPECT_EQ(std::string(g_model.groups.items[1].name), long_name.substr(0, 19));
  EXPECT_STREQ(g_model.groups.items[2].name, "site_A");
  std::vector<int> groups;
  for (int i = 0; i < g_model.atoms.count; i++) groups.push_back(g_model.atoms.items[i].group);
  EXPECT_THAT(groups, ElementsAre(2, 2, 2, 1, 2));
  // Of the bond lines, "0 9" names a missing atom and "2" has only one number, so two bonds
  // remain; the text after the numbers is not read.
  ASSERT_EQ(g_model.bonds.count, 2);
  EXPECT_EQ(g_model.bonds.items[0].atom_a, 0);
  EXPECT_EQ(g_model.bonds.items[0].atom_b, 1);
  EXPECT_EQ(g_model.bonds.items[1].atom_b, 2);
}

TEST_F(Inp, PotentialNumbersReassignedInTableOrder) {
  // The file lists ipots in the order 0, 2, 1; composition numbers them by table order, so O
  // becomes 1 and N 2.
  load("POTENTIALS\n0 30 Zn\n2 8 O\n1 7 N\nATOMS\n0 0 0 0\n1 0 0 1\n2 0 0 2\n");
  EXPECT_THAT(lines_of_kind(5), ElementsAre("    0    30 Zn", "    1     8 O", "    2     7 N"));
  // Atom lines follow the new numbers: the atom read with ipot 1 (N) is written with 2, and the
  // one with ipot 2 (O) with 1.
  EXPECT_THAT(lines_of_kind(1), ElementsAre("   0.00000    0.00000    0.00000     0 Zn                  ",
                                            "   1.00000    0.00000    0.00000     2 N                   ",
                                            "   2.00000    0.00000    0.00000     1 O                   "));
}

// The whole composed text of a small model, with the tags and the look of
// every line.
TEST_F(Inp, ComposedTextTagsAndLook) {
  load("TITLE Zn site\n* note\nHOLE 1 1.0\nCONTROL 1 1 1 1\nPRINT 0 0 0 3\nDEBYE 10 1300 0\nCRITERIA 0.0 0.0\n"
       "NLEG 4\nRMAX 5.0\nPOTENTIALS\n0 30 Zn\n1 7 N\nATOMS\n0 0 0 0 Zn\n1.9 0 0 1 N\n"
       "**GROUPS\n** 0 1 his\n**BONDS\n** 0 1\n");
  // The date line and comment slot 2 are set after the read so the expected text is fixed; slot 1,
  // between them, is written as "* ".
  strcpy(g_inp_header.title2, "Created by Velmora: today");
  strcpy(g_inp_header.comments[2], "third");
  struct Line {
    const char *text;
    int data1, data2, colour, colour2, selectable;
  };
  const Line expected[] = {
      {"TITLE Zn site", 6, 0, 5, 3, 0},
      {"**    Created by Velmora: today", 6, 1, 5, 3, 0},
      {" ", 0, 0, 5, 3, 0},
      {"* note", 0, 0, 5, 3, 0},
      {"* ", 0, 0, 5, 3, 0},
      {"* third", 0, 0, 5, 3, 0},
      {" ", 0, 0, 5, 3, 0},
      {"HOLE 1 1.0", 6, 2, 5, 3, 0},
      {"CONTROL 1 1 1 1", 6, 3, 5, 3, 0},
      {"PRINT 0 0 0 3", 6, 4, 5, 3, 0},
      {"DEBYE 10 1300 0", 6, 5, 5, 3, 0},
      {"CRITERIA 0.0 0.0", 6, 6, 5, 3, 0},
      {"NLEG 4", 6, 7, 5, 3, 0},
      {"RMAX 5.0", 6, 8, 5, 3, 0},
      {" ", 0, 0, 5, 3, 0},
      {"POTENTIALS", 0, 0, 5, -1, 0},
      {"    0    30 Zn", 5, 1, 5, 3, 1},
      {"    1     7 N", 5, 2, 5, 3, 1},
      {" ", 0, 0, 5, -1, 0},
      {"ATOMS", 0, 0, 5, -1, 0},
      {"   0.00000    0.00000    0.00000     0 Zn                  ", 1, 0, 3, -1, 1},
      {"   1.90000    0.00000    0.00000     1 N                   ", 1, 1, 3, -1, 1},
      {" ", 0, 0, 5, -1, 0},
      {"**GROUPS", 0, 0, 5, -1, 0},
      {"**     0     1  his", 4, 1, 5, 3, 1},
      {" ", 0, 0, 5, -1, 0},
      {"**BONDS", 0, 0, 5, -1, 0},
      {"**     0      1  Zn(1:0)-N(2:1)", 2, 0, 5, 3, 1},
      {" ", 0, 0, 5, -1, 0},
  };
  std::vector<std::string> text = compose();
  ASSERT_EQ(text.size(), std::size(expected));
  for (size_t i = 0; i < text.size(); i++) {
    const Line &e = expected[i];
    const PageLine *l = page_line(kInpPage, (int)i);
    EXPECT_EQ(text[i], e.text) << "line " << i;
    EXPECT_EQ(l->data1, e.data1) << "line " << i;
    EXPECT_EQ(l->data2, e.data2) << "line " << i;
    EXPECT_EQ(l->colour, e.colour) << "line " << i;
    EXPECT_EQ(l->colour2, e.colour2) << "line " << i;
    EXPECT_EQ(l->selectable != 0, e.selectable != 0) << "line " << i;
  }
  // Composition depends only on the model and header, so a second run must give identical text.
  EXPECT_EQ(compose(), text) << "composing twice gives the same text";
}

// Atom lines are written without printf; they must still be exactly the
// "%10.5f %10.5f %10.5f %5d %-20s" line, rounding ties and signs included.
TEST_F(Inp, AtomLinesMatchThePrintfLayout) {
  // Hand-picked values: exact binary ties at the fifth decimal (0.015625, 0.046875), negative
  // zero, tiny negatives that round to zero, and values too wide for ten columns.
  std::vector<float> values = {0.0f,      -0.0f,     0.015625f,  -0.015625f, 0.046875f, 1.5f,       -0.000001f,
                               0.000004f, 0.000005f, 99999.99f,  123456.7f,  -2.5e-6f,  999999999.f, 1e9f,
                               -3e38f,    1.00001f,  -12.34567f, 7.000005f};
  unsigned state = 7;
  // A linear congruential sequence adds 3000 values at scales 1, 100 and 1e6.
  for (int i = 0; i < 3000; i++) {
    state = state * 1664525u + 1013904223u;
    float scale = (i % 3 == 0) ? 1.0f : (i % 3 == 1) ? 100.0f : 1e6f;
    values.push_back(((float)(state >> 8) / 16777216.0f - 0.5f) * scale);
  }
  std::vector<std::string> expected;
  potential_add(30, "Zn", 1);
  group_add(nullptr);
  for (size_t i = 0; i < values.size(); i++) {
    // y and z are taken from other positions in the list so that the three columns differ.
    float x = values[i], y = values[(i + 1) % values.size()], z = values[(i + 7) % values.size()];
    // Labels alternate between empty and nine characters so the %-20s padding is checked for both.
    const char *label = i % 2 ? "ABCDEFGHI" : "";
    atom_add(1, x, y, z, 0, label, 0);
    char line[256];
    // The float is promoted to double for snprintf, so the composed text must match that double's
    // rounding.
    snprintf(line, sizeof line, "%10.5f %10.5f %10.5f %5d %-20s", x, y, z, 0, label);
    expected.push_back(line);
  }
  // Renumbering assigns the written ipot and sequence numbers before composing.
  model_renumber_all();
  EXPECT_THAT(lines_of_kind(1), ElementsAreArray(expected));
}

// Potential, group and bond lines and the atom display names in them are
// written without printf too: they must be exactly the printf lines, for
// numbers of every width and sign and labels up to their full length.
TEST_F(Inp, PotentialGroupAndBondLinesMatchThePrintfLayout) {
  // Values from zero to both int limits, so widths from one digit to eleven characters overflow
  // the %5d field.
  const int wide[] = {0, 7, -1, 99999, 100000, -99999, 123456789, INT_MAX, INT_MIN};
  const int n = (int)std::size(wide);
  // Labels from empty to 19 characters, the most a "%.19s" field shows.
  const char *labels[] = {"", "O", "Fe_1", "ABCDEFGHIJKLMNOPQRS"};  // up to 19 characters
  for (const char *label : labels) potential_add(26, label, 0);
  for (const char *label : labels) group_add(label);
  // Atoms 0-1 in group 1, 2-3 in group 2, 4-5 in group 3, 6-8 in group 4:
  // one run per group.
  const int group_of[9] = {1, 1, 2, 2, 3, 3, 4, 4, 4};
  // Potentials 1 to 4 in turn; atoms of a group are next to each other, giving one run per group.
  for (int i = 0; i < 9; i++) atom_add(1 + i % 4, 0.1 * i, 0, 0, 0, "X", group_of[i]);
  // The bonds form a ring, the last one joining atom 8 back to atom 0.
  for (int i = 0; i < 9; i++) bond_add(i, (i + 1) % 9);
  model_renumber_all();
  // The numbers written, set after renumbering.
  const int ipots[] = {0, 7, 99, 12};
  // Each potential gets a different wide value for its element number.
  for (int i = 1; i < g_model.potentials.count; i++) {
    g_model.potentials.items[i].ipot = ipots[i - 1];
    g_model.potentials.items[i].element = wide[(i + 5) % n];
  }
  const int seqs[9] = {0, 7, 99999, 100000, 123456789, INT_MAX, 5, 6, 8};
  for (int i = 0; i < 9; i++) g_model.atoms.items[i].seq = seqs[i];
  for (int i = 0; i < 9; i++) {
    g_model.bonds.items[i].seq_a = wide[i];
    g_model.bonds.items[i].seq_b = wide[(i + 2) % n];
  }

  // The layout atom_display_name must reproduce: label(potential index:sequence number), with an
  // empty label when the index lies outside the table.
  auto name = [](int atom) {
    const Atom &a = g_model.atoms.items[atom];
    const char *label =
        a.potential >= 0 && a.potential < g_model.potentials.count ? g_model.potentials.items[a.potential].label : "";
    char text[64];
    snprintf(text, sizeof text, "%s(%i:%i)", label, a.potential, a.seq);
    return std::string(text);
  };
  std::vector<std::string> pots, runs, bonds;
  char line[256];
  for (int i = 1; i < g_model.potentials.count; i++) {
    const Potential &p = g_model.potentials.items[i];
    snprintf(line, sizeof line, "%5d %5d %.19s", p.ipot, p.element, p.label);
    pots.push_back(line);
  }
  // Run g covers atoms run_first[g] to run_last[g]; entry 0 is unused because group 0 is the
  // placeholder.
  const int run_first[5] = {0, 0, 2, 4, 6}, run_last[5] = {0, 1, 3, 5, 8};
  for (int g = 1; g <= 4; g++) {
    snprintf(line, sizeof line, "** %5d %5d  %.19s", seqs[run_first[g]], seqs[run_last[g]],
             g_model.groups.items[g].name);
    runs.push_back(line);
  }
  for (int i = 0; i < 9; i++) {
    const Bond &b = g_model.bonds.items[i];
    snprintf(line, sizeof line, "** %5d  %5d  %s-%s", b.seq_a, b.seq_b, name(b.atom_a).c_str(), name(b.atom_b).c_str());
    bonds.push_back(line);
  }
  EXPECT_THAT(lines_of_kind(5), ElementsAreArray(pots));
  EXPECT_THAT(lines_of_kind(4), ElementsAreArray(runs));
  EXPECT_THAT(lines_of_kind(2), ElementsAreArray(bonds));

  // atom_display_name cut to every buffer size, also for a potential index
  // outside the table (no label) and negative numbers
  g_model.atoms.items[3].potential = INT_MIN;
  g_model.atoms.items[4].seq = -1;
  // For every buffer size from 1 to two past the full length, the output must be the full name cut
  // to size-1 characters and terminated; the '#' fill shows a missing terminator.
  for (int atom = 0; atom < 9; atom++) {
    std::string full = name(atom);
    for (int size = 1; size <= (int)full.size() + 2; size++) {
      char out[64];
      memset(out, '#', sizeof out);
      int written = atom_display_name(atom, out, size);
      EXPECT_EQ(std::string(out), full.substr(0, size - 1)) << atom << " size " << size;
      // The return value counts the characters written, not the full length.
      EXPECT_EQ(written, std::min((int)full.size(), size - 1));
    }
  }
  // An atom index past the model writes an empty string and returns 0.
  char out[8] = "keep";
  EXPECT_EQ(atom_display_name(99, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(Inp, NoCentralPotentialWritesNoIpotZero) {
  // No ipot 0 in the file, so no potential is central and the written numbers start at 1.
  load("POTENTIALS\n1 30 Zn\n2 8 O\nATOMS\n0 0 0 1\n");
  EXPECT_THAT(lines_of_kind(5), ElementsAre("    1    30 Zn", "    2     8 O"));
}

// Atoms 0, 1, 3, 5 in G; atom 2 deleted; atom 4 written in another group.
TEST_F(Inp, GroupRunsSkipUnwrittenAtoms) {
  // G covers atoms 0 to 5 and H then takes atom 4. After atom 2 is deleted, sequence numbers are
  // 0, 1, -, 2, 3, 4: G's atoms 0, 1, 3 form run 0-2, H's atom is 3, and G's atom 5 is a second
  // run 4-4.
  load("POTENTIALS\n0 30 Zn\nATOMS\n0 0 0 0\n1 0 0 0\n2 0 0 0\n3 0 0 0\n4 0 0 0\n5 0 0 0\n"
       "**GROUPS\n** 0 5 G\n** 4 4 H\n");
  atom_delete(2);
  model_renumber_visible();
  EXPECT_THAT(lines_of_kind(4), ElementsAre("**     0     2  G", "**     4     4  G", "**     3     3  H"));
}

TEST_F(Inp, EveryWrittenGroupGetsItsLinesBeyond127) {
  // 300 atoms, each in a group of its own.
  std::string text = "POTENTIALS\n0 30 Zn\nATOMS\n";
  for (int i = 0; i < 300; i++) text += std::to_string(i) + " 0 0 0\n";
  text += "**GROUPS\n";
  for (int i = 0; i < 300; i++) text += "** " + std::to_string(i) + " " + std::to_string(i) + " G" + std::to_string(i) + "\n";
  load(text);
  model_renumber_visible();
  std::vector<std::string> groups = lines_of_kind(4);
  ASSERT_EQ(groups.size(), 300u);
  // Lines are listed by group, so index 200 is group G200.
  EXPECT_EQ(groups[200], "**   200   200  G200");
}

TEST_F(Inp, BinaryJunkReadsWithoutHarm) {
  std::string junk;
  unsigned state = 12345;
  // The top byte of each step of a linear congruential sequence gives 200000 bytes of junk.
  for (int i = 0; i < 200000; i++) {
    state = state * 1103515245u + 12345u;
    junk += (char)(state >> 24);
  }
  // The junk on its own, after ATOMS with no potential, and after a central Zn that lets ipot-0
  // lines make atoms.
  for (const std::string &text : {junk, "ATOMS\n" + junk, "POTENTIALS\n0 30 Zn\nATOMS\n" + junk}) {
    // Junk is read, not refused; whatever atoms it yields must have finite positions and must
    // compose.
    EXPECT_EQ(load(text), 1);
    for (int i = 0; i < g_model.atoms.count; i++) {
      EXPECT_TRUE(std::isfinite(g_model.atoms.items[i].pos.x));
    }
    compose();
  }
}

// A model edited after loading (an atom deleted with its bonds, groups
// split by it) is saved and read back: the same text comes out again, so
// groups and bonds name the atoms by their new numbers.
TEST_F(Inp, EditedModelWithGroupsAndBondsRoundTrips) {
  // Six atoms; groups his_a (1-2 and 5) and his_b (3-4); bonds 0-1, 1-2, 0-3, 3-4, 0-5.
  load("TITLE edited\nPOTENTIALS\n0 30 Zn\n1 7 N\n2 6 C\nATOMS\n"
       "0 0 0 0 Zn\n2 0 0 1 N1\n3 0 0 2 C1\n0 2 0 1 N2\n0 3 0 2 C2\n0 -2 0 1 N3\n"
       "**GROUPS\n** 1 2 his_a\n** 3 4 his_b\n** 5 5 his_a\n"
       "**BONDS\n** 0 1\n** 1 2\n** 0 3\n** 3 4\n** 0 5\n");
  // Deleting atom 3 also removes bonds 0-3 and 3-4; after renumbering, atoms 4 and 5 are written
  // as 3 and 4.
  ASSERT_EQ(atom_delete(3), 1);
  model_renumber_visible();
  std::vector<std::string> first = compose();
  // his_a now covers 1-2 and 4-4; his_b keeps only atom 4, written as 3.
  EXPECT_THAT(lines_of_kind(4), ElementsAre("**     1     2  his_a", "**     4     4  his_a", "**     3     3  his_b"));
  EXPECT_THAT(lines_of_kind(2), ElementsAre("**     0      1  Zn(1:0)-N(2:1)", "**     1      2  N(2:1)-C(3:2)",
                                            "**     0      4  Zn(1:0)-N(2:4)"));
  compose();
  std::string saved = dir_ + "/edited.inp";
  ASSERT_EQ(page_save(kInpPage, saved.c_str()), 1);
  model_reset();
  ASSERT_TRUE(inp_read(saved.c_str(), g_document).ok);
  std::vector<std::string> second = compose();
  ASSERT_EQ(first.size(), second.size());
  // The re-read model must compose to the same text, the first two lines aside.
  for (size_t i = 2; i < first.size(); i++) EXPECT_EQ(second[i], first[i]) << "line " << i;
}

// Every potential of a model with more than 100 is written with its own
// number and read back, with its atoms, groups and bonds.
TEST_F(Inp, ManyPotentialsReadBackToTheSameModel) {
  const int n = 150;
  // Group 1 is made for the atoms before any of them is added.
  group_add(nullptr);
  for (int i = 0; i < n; i++) {
    // Elements cycle through 1 to 90, so potential 149 has element 60; only potential 0 is
    // central.
    int pot = potential_add(1 + i % 90, ("P" + std::to_string(i)).c_str(), i == 0 ? 1 : 0);
    atom_add(pot, i * 1.5, 0, 0, 0, ("A" + std::to_string(i)).c_str(), 1);
    if (i > 0) bond_add(i - 1, i);
  }
  model_renumber_all();
  std::vector<std::string> first = compose();
  ASSERT_EQ(lines_of_kind(5).size(), (size_t)n);
  EXPECT_THAT(first, ::testing::Contains("  149    60 P149"));
  std::string saved = dir_ + "/many.inp";
  ASSERT_EQ(page_save(kInpPage, saved.c_str()), 1);
  model_reset();
  ASSERT_TRUE(inp_read(saved.c_str(), g_document).ok);
  // One more than n because of the placeholder potential.
  EXPECT_EQ(g_model.potentials.count, n + 1);
  EXPECT_EQ(g_model.atoms.count, n);
  EXPECT_EQ(g_model.bonds.count, n - 1);
  std::vector<std::string> second = compose();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 2; i < first.size(); i++) EXPECT_EQ(second[i], first[i]) << "line " << i;
}

// Cards the header record has no field for are kept verbatim, with their
// continuation lines and in their order, after the header's own cards;
// every TITLE is kept, PRINT is read, and reading stops at END.
TEST_F(Inp, CardsTheHeaderDoesNotHoldAreKept) {
  load("TITLE first\n"
       " TITLE  second title\n"
       "EDGE      K\n"
       "S02 0.9\n"
       "* comment\n"
       "CONTROL 1 1 1 1 1 1\n"
       "PRINT 1 0 0 0 0 3\n"
       "EXCHANGE 0 0.0 0.0\n"
       "\tSCF 4.0\n"
       "EGRID\n"
       "e_grid -10 10 0.5\n"
       "k_grid last 4 0.1\n"
       "ELNES 4.0 0.07 0.0\n"
       "300\n"
       "0 1 0\n"
       "POTENTIALS\n0 29 Cu\n1 29 Cu\n"
       "ATOMS\n0 0 0 0 Cu\n1.8 0 0 1 Cu\n"
       "RPATH 5.0\n"
       "EXAFS 20\n"
       "END\n"
       "POLARIZATION 1 0 0\n");
  strcpy(g_inp_header.title2, "date");
  // Kept cards follow the header's own cards, so EDGE and S02 move after CONTROL and PRINT though
  // they come before them in the file.
  std::vector<std::string> header = lines_of_kind(6);
  // No HOLE, DEBYE, CRITERIA, NLEG or RMAX: the file has none, and FEFF's
  // defaults hold for them.
  EXPECT_THAT(header, ElementsAre("TITLE first", "TITLE  second title", "**    date",
                                  "CONTROL 1 1 1 1 1 1", "PRINT 1 0 0 0 0 3", "EDGE      K", "S02 0.9", "EXCHANGE 0 0.0 0.0", "\tSCF 4.0",
                                  "EGRID", "e_grid -10 10 0.5", "k_grid last 4 0.1", "ELNES 4.0 0.07 0.0", "300",
                                  "0 1 0", "RPATH 5.0", "EXAFS 20"));
  EXPECT_EQ(g_model.atoms.count, 2);
  std::vector<std::string> first = compose();
  // One blank line separates the last kept card from POTENTIALS.
  EXPECT_EQ(std::find(first.begin(), first.end(), "EXAFS 20") + 2,
            std::find(first.begin(), first.end(), "POTENTIALS"))
      << "kept cards end the header, before POTENTIALS";
  std::string saved = dir_ + "/cards.inp";
  ASSERT_EQ(page_save(kInpPage, saved.c_str()), 1);
  model_reset();
  ASSERT_TRUE(inp_read(saved.c_str(), g_document).ok);
  // The read writes a new date into the second title, so it is set again before comparing.
  strcpy(g_inp_header.title2, "date");
  EXPECT_EQ(compose(), first);
}

// Only the cards of the file are written (a card line without a value
// stays as it was), and each POTENTIALS line keeps its columns after the
// tag, in their order, through a save and a second read.
TEST_F(Inp, SavedTextHasTheFilesCardsAndPotentialColumns) {
  // NLEG has only blanks after it and HOLE is absent: NLEG is written back as it was and no HOLE
  // card is written.
  load("TITLE t\n"
       "RMAX   6.5\n"
       "NLEG  \n"
       "POTENTIALS\n"
       "  0  29  Cu   3  3  0.001\n"
       "1\t29\tCu\t2 2\t12   * twelve\n"
       "2 8 O\n"
       "ATOMS\n0 0 0 0\n1.8 0 0 1\n0 1.8 0 2\n");
  strcpy(g_inp_header.title2, "date");
  EXPECT_THAT(lines_of_kind(6), ElementsAre("TITLE t", "**    date", "RMAX 6.5", "NLEG  "));
  // The text after each label is kept with its tabs and the trailing star remark.
  const char *potentials[] = {"    0    29 Cu  3  3  0.001", "    1    29 Cu  2 2\t12   * twelve", "    2     8 O"};
  EXPECT_THAT(lines_of_kind(5), ElementsAreArray(potentials));
  std::string saved = dir_ + "/columns.inp";
  ASSERT_EQ(page_save(kInpPage, saved.c_str()), 1);
  model_reset();
  g_inp_header = InpHeader{};
  ASSERT_TRUE(inp_read(saved.c_str(), g_document).ok);
  // HOLE stays empty after the save and second read: no default was written in its place.
  EXPECT_STREQ(g_inp_header.hole, "");
  EXPECT_STREQ(g_inp_header.rmax, "6.5");
  EXPECT_THAT(lines_of_kind(5), ElementsAreArray(potentials));
  // An edit of element and label leaves the other columns alone.
  potential_edit(2, 26, "Fe", 1);
  EXPECT_EQ(lines_of_kind(5)[1], "    1    26 Fe  2 2\t12   * twelve");
}

// What FEFF reads from each header card the dialog edits: empty (the card
// left out) passes; words after the last number FEFF reads are its own.
TEST(InpCards, ValuesAsFeffReadsThem) {
  // inp_card_problem returns nullptr when a value passes, otherwise a text saying what is wanted.
  struct Case {
    int card;
    const char *value;
    bool ok;
  };
  // RMAX must lie from 0.5 to 1000 and accepts a Fortran "d" exponent but not hexadecimal; NLEG
  // must be an integer, with 1 and 11 refused; CRITERIA needs two non-negative numbers; DEBYE
  // needs two numbers, and a second one of 0 is refused.
  const Case cases[] = {
      {INP_RMAX, "6.0", true},          {INP_RMAX, "", true},             {INP_RMAX, "  ", true},
      {INP_RMAX, "abc", false},         {INP_RMAX, "0.4", false},         {INP_RMAX, "1001", false},
      {INP_RMAX, "1e400", false},       {INP_RMAX, "nan", false},         {INP_RMAX, "5.0d0", true},
      {INP_RMAX, "0x10", false},        {INP_NLEG, "4", true},            {INP_NLEG, "4.0", false},
      {INP_NLEG, "1", false},           {INP_NLEG, "11", false},          {INP_CRITERIA, "4.0 2.5", true},
      {INP_CRITERIA, "1e400 nan", false}, {INP_CRITERIA, "4.0", false},   {INP_CRITERIA, "-1 2", false},
      {INP_HOLE, "1 1.0", true},        {INP_HOLE, "4", true},            {INP_HOLE, "K", false},
      {INP_HOLE, "1 1.0 * Fe K edge", true}, {INP_HOLE, "1 1.0 4=L3 edge", true}, {INP_HOLE, "1 x", false},
      {INP_HOLE, "41 1.0", false},      {INP_CONTROL, "1 1 1 1 1 1", true}, {INP_CONTROL, "1 2", false},
      {INP_PRINT, "1 0 0 0 0 3", true}, {INP_PRINT, "-1", false},         {INP_DEBYE, "300 270", true},
      {INP_DEBYE, "150.0 1073.0 5 feff.dym 6", true}, {INP_DEBYE, "300", false}, {INP_DEBYE, "300 0", false},
  };
  for (const Case &c : cases) {
    const char *problem = inp_card_problem(c.card, c.value);
    EXPECT_EQ(problem == nullptr, c.ok) << inp_card_name(c.card) << " \"" << c.value << '"';
  }
  // For RMAX the refusal text names the range in angstroms.
  EXPECT_STREQ(inp_card_problem(INP_RMAX, "abc"), "a number from 0.5 to 1000 \xC3\x85");
}

// Real inputs with cards such as SCF and EXCHANGE keep them.
TEST_F(Inp, RealFilesKeepTheirCards) {
  struct Case {
    const char *file;
    // The main title plus the extra titles kept in more_titles.
    int titles;
    // An empty PRINT means the file has no PRINT card.
    const char *print;
    std::vector<std::string> cards; // among the kept lines, in this order
  };
  const Case cases[] = {
      {"feff85_Copper_withSCF.inp", 1, "1 0 0 0 0 3",
       {" EDGE      K", " S02       0", " EXCHANGE  0", " SCF       4", " RPATH     5.2", " EXAFS     20"}},
      {"feff85_NiO_noSCF.inp", 7, "1 0 0 0 0 3", {" EDGE      K", " S02       0", " EXCHANGE  0"}},
      {"feff10_RIXS.inp", 1, "1 0 0 0 0 0",
       {"EDGE L3 VAL", "S02 1.0", "RIXS", "COREHOLE RPA", "EXCHANGE 2 0 -20.0 2 ", "SCF 20 1 100 0.2 1 ", "XES -20 15 0.05",
        "EGRID", "e_grid  -15  -1.0  1.0", "e_grid  last  10.0  0.1", "k_grid  last  5.0  0.05", "FMS 10 0     "}},
      {"feff10_XANES_Cu.inp", 1, "",
       {"EXCHANGE 0 0 0 0 ", "SCF\t4.0 0", "COREHOLE RPA", "XANES 8.0 0.07 0.0", "FMS 4.0 0     "}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    g_inp_header = InpHeader{};
    model_reset();
    ASSERT_TRUE(inp_read(fixture_path(std::string("feffinp/") + c.file).c_str(), g_document).ok);
    EXPECT_EQ((int)g_inp_header.more_titles.size() + 1, c.titles);
    EXPECT_STREQ(g_inp_header.print, c.print);
    std::vector<std::string> cards;
    // Only the listed cards are taken from kept_lines, so other kept lines do not matter, but the
    // listed ones must appear in this order.
    for (const std::string &line : g_inp_header.kept_lines)
      if (std::find(c.cards.begin(), c.cards.end(), line) != c.cards.end()) cards.push_back(line);
    EXPECT_THAT(cards, ElementsAreArray(c.cards));
  }
}

// A bond is written only with both its atoms: a bond to an atom that is
// not written (here a restricted one) has no line.
TEST_F(Inp, BondsOfUnwrittenAtomsAreNotWritten) {
  load("POTENTIALS\n0 6 C\nATOMS\n0 0 0 0\n1.5 0 0 0\n20 0 0 0\n**BONDS\n** 0 1\n");
  // Atom 2, at x = 20, lies outside 5.0 of atom 0 and gets sequence number -1, so it is not
  // written.
  model_restrict_by_range(0, 5.0);
  ASSERT_EQ(g_model.atoms.items[2].seq, -1);
  // Bonds added afterwards to the unwritten atom must still give no line.
  bond_add(1, 2);
  bond_add(2, 0);
  model_renumber_visible();
  EXPECT_THAT(lines_of_kind(2), ElementsAre("**     0      1  C(1:0)-C(1:1)"));
}

struct FixtureCase {
  const char *file;
  int atoms;
  // Counted from the composed potential lines, which leave out the placeholder.
  int potentials; // written potential lines
};

// Atom and potential counts checked by hand against the files.
TEST_F(Inp, RealFilesGiveTheirAtoms) {
  const FixtureCase cases[] = {
      {"feff85_Copper_withSCF.inp", 177, 2},
      {"feff10_Zn_Tetraimidazole_RM.inp", 13, 3},
      {"larch_feff6l_FeO.inp", 203, 3},
      {"larch_ZnSe.inp", 35, 4},
      {"feff85_legacy_GeH4.inp", 5, 2},
      {"mrmc_CuOS.inp", 3, 3},
      {"feff10_RIXS.inp", 2, 2},
      {"ifeffit_Feff6X_mixedcase.inp", 0, 0},
  };
  for (const FixtureCase &c : cases) {
    model_reset();
    ASSERT_TRUE(inp_read(fixture_path(std::string("feffinp/") + c.file).c_str(), g_document).ok) << c.file;
    EXPECT_EQ(g_model.atoms.count, c.atoms) << c.file;
    EXPECT_EQ(lines_of_kind(5).size(), (size_t)c.potentials) << c.file;
  }
}

// Opens path as start-up does (read, compose, centre) and saves page 1 to
// out as "-save" does; returns the lines saved.
std::vector<std::string> open_and_save(const std::string &path, int type, const std::string &out) {
  // Start-up state: empty model, blank header, no composed page.
  model_reset();
  g_inp_header = InpHeader{};
  page_free(kInpPage);
  // A failed open returns an empty list, which the caller's ASSERT_FALSE(before.empty()) reports.
  if (open_structure_file(path.c_str(), type, 1) != 1) return {};
  // Freed again so the saved text comes from one fresh composition of the model the open produced.
  page_free(kInpPage);
  inp_compose();
  if (page_save(kInpPage, out.c_str()) != 1) return {};
  std::vector<std::string> lines;
  for (int i = 0; i < page_line_count(kInpPage); i++) lines.push_back(page_line_text(kInpPage, i));
  return lines;
}

// Every real structure file is opened and saved, then the saved file is
// opened and saved again, three times: each save is the same text as the
// one before, apart from the date line, comments, cards and the last digit
// of every position included.
void expect_stable_saves(const std::string &file, int type, const std::string &dir) {
  SCOPED_TRACE(std::filesystem::path(file).filename().string());
  std::string saved = dir + "/saved0.inp";
  // The first save may differ from the original file; from then on each save must equal the one
  // before.
  std::vector<std::string> before = open_and_save(file, type, saved);
  ASSERT_FALSE(before.empty());
  for (int cycle = 1; cycle <= 3; cycle++) {
    std::string next = dir + "/saved" + std::to_string(cycle) + ".inp";
    // Each cycle opens the previous save as a FEFF input, whatever the original type.
    std::vector<std::string> after = open_and_save(saved, kStructureInp, next);
    ASSERT_EQ(after.size(), before.size()) << "cycle " << cycle;
    int differing = 0;
    for (size_t i = 0; i < after.size(); i++) {
      if (after[i] == before[i]) continue;
      // rfind with position 0 is a prefix test: two creation lines may differ only in their date.
      if (after[i].rfind("**    Created by Velmora: ", 0) == 0 && before[i].rfind("**    Created by Velmora: ", 0) == 0)
        continue;
      // At most the first five differing lines of a cycle are printed, but all are counted.
      if (differing++ < 5) ADD_FAILURE() << "cycle " << cycle << " line " << i << ":\n" << before[i] << "\n" << after[i];
    }
    EXPECT_EQ(differing, 0) << "cycle " << cycle;
    before = after;
    saved = next;
  }
}

TEST_F(Inp, RealFilesSaveTheSameTextAtEveryCycle) {
  std::vector<std::filesystem::path> files;
  // Only files with the .inp extension in the feffinp fixture folder are used.
  for (const auto &entry : std::filesystem::directory_iterator(fixture_path("feffinp")))
    if (entry.path().extension() == ".inp") files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  for (const auto &file : files) expect_stable_saves(file.string(), kStructureInp, dir_);
}

// Atom names keep their leading blank in the model (" CA ") but are
// written as one token.
TEST_F(Inp, PdbFilesSaveTheSameTextAtEveryCycle) {
  std::vector<std::filesystem::path> files;
  // Every entry in the pdb fixture folder is used, with no extension filter.
  for (const auto &entry : std::filesystem::directory_iterator(fixture_path("pdb"))) files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  for (const auto &file : files) expect_stable_saves(file.string(), kStructurePdb, dir_);
}

} // namespace
