// velmora_open's command protocol with a scripted stand-in for the dialogs:
// which dialog each command shows and the exact answer lines.
#include "process/open_protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/test_support.h"

namespace {

// One dialog request as the script saw it. Each C string is copied into a std::string, and the
// filters are joined as "description|pattern". The tests use selected as an index into filters.
struct Shown {
  bool save;
  std::string title, extension, initial_dir, proposed_name;
  std::vector<std::string> filters; // "description|pattern"
  int selected;
};

// Answers each dialog from a list: a path confirms, "" cancels.
struct Script {
  // The answers are used in order through next. Once they run out, every further dialog gets ""
  // and so is cancelled.
  std::vector<std::string> answers;
  size_t next = 0;
  std::vector<Shown> shown;
  std::string type_pattern; // when set, the first dialog gets this pattern typed
  // Matches the dialog callback the protocol calls. It records the request, may type a pattern
  // into it, and then writes the next scripted answer into path. snprintf cuts the answer to size.
  // It returns 1 for a non-empty answer (a confirm) and 0 for "" (a cancel).
  static int show(OpenDialogRequest *r, char *path, int size, void *context) {
    Script *s = static_cast<Script *>(context);
    Shown d{r->save, r->title, r->extension, r->initial_dir, r->proposed_name, {}, r->selected};
    for (int i = 0; i < r->filter_count; ++i)
      d.filters.push_back(std::string(r->filters[i].description) + "|" + r->filters[i].pattern);
    s->shown.push_back(d);
    // The pattern is typed only when the request offers a custom_pattern buffer, and only once,
    // since it is cleared afterwards. A later dialog shows the pattern only if the protocol itself
    // kept it.
    if (!s->type_pattern.empty() && r->custom_pattern) {
      snprintf(r->custom_pattern, kOpenFilterMax, "%s", s->type_pattern.c_str());
      s->type_pattern.clear();
    }
    std::string a = s->next < s->answers.size() ? s->answers[s->next++] : "";
    snprintf(path, size_t(size), "%s", a.c_str());
    return !a.empty();
  }
};

// Runs the lines through the protocol; returns what went to standard output
// and whether "exit" was seen.
std::string run(OpenState &state, Script &script, const std::vector<std::string> &lines, bool *exited = nullptr) {
  // open_memstream collects the protocol's output in a growing buffer. The loop stops at the first
  // line for which open_handle_line returns nonzero, so lines after "exit" are never handled.
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  bool ended = false;
  for (const std::string &line : lines)
    if (open_handle_line(&state, line.c_str(), Script::show, &script, out)) {
      ended = true;
      break;
    }
  // text and size are only final after fclose. The buffer then belongs to the caller, so it is
  // freed once it has been copied into result.
  fclose(out);
  std::string result(text, size);
  free(text);
  if (exited) *exited = ended;
  return result;
}

// Each command word is followed by blanks, and the script has no answers, so every dialog is
// cancelled and the only output is "$cancel\n". A fresh state per word keeps one case from
// affecting the next.
TEST(OpenProtocol, EachWordShowsItsDialog) {
  struct Case {
    const char *word;
    bool save;
    const char *title;
    const char *extension;
    const char *selected_filter;
  } cases[] = {
      {"openinp", false, "Open INP File", "inp", "INP Files (.inp)|*.inp"},
      {"openpdb", false, "Open PDB File", "pdb", "PDB Files (.pdb)|*.pdb"},
      {"opendata", false, "Open EXAFS Data File", "chi",
       "EXAFS Data (.chi .chik .dat .xdi .txt .csv)|*.chi;*.chik;*.dat;*.xdi;*.txt;*.csv"},
      {"opendatafit", false, "Open EXAFS and Fit File", "dat", "Data Files (.dat)|*.dat"},
      {"opentext", false, "Open Text File", "txt", "Text Files (.txt)|*.txt"},
      {"saveinp", true, "Save INP File", "inp", "INP Files (.inp)|*.inp"},
      {"savepdb", true, "Save PDB File", "pdb", "PDB Files (.pdb)|*.pdb"},
      {"savedata", true, "Save Fit (k, chi, chi*k^3)", "dat", "Data Files (.dat)|*.dat"},
      {"savedatafit", true, "Save EXAFS and Fit File", "dat", "Data Files (.dat)|*.dat"},
      {"savetext", true, "Save Text File", "txt", "Text Files (.txt)|*.txt"},
      {"savexyz", true, "Save XYZ File", "xyz", "XYZ Files (.xyz)|*.xyz"},
      {"savepng", true, "Save Plot as PNG", "png", "PNG Images (.png)|*.png"},
      {"savesvg", true, "Save Plot as SVG", "svg", "SVG Images (.svg)|*.svg"},
      {"savecurves", true, "Export Curves", "dat", "Data Files (.dat)|*.dat"},
      {"savefeffchi", true, "Save FEFF Output (EXAFS)", "dat", "Data Files (.dat)|*.dat"},
      {"savefefftext", true, "Save FEFF Output (Text)", "txt", "Text Files (.txt)|*.txt"},
  };
  for (const Case &c : cases) {
    OpenState state;
    open_state_init(&state);
    Script script;
    EXPECT_EQ(run(state, script, {std::string(c.word) + "  "}), "$cancel\n") << c.word;
    ASSERT_EQ(script.shown.size(), 1u) << c.word;
    const Shown &d = script.shown[0];
    EXPECT_EQ(d.save, c.save) << c.word;
    EXPECT_EQ(d.title, c.title) << c.word;
    EXPECT_EQ(d.extension, c.extension) << c.word;
    // The selected index is checked before it is used to index filters.
    ASSERT_LT(size_t(d.selected), d.filters.size()) << c.word;
    EXPECT_EQ(d.filters[size_t(d.selected)], c.selected_filter) << c.word;
  }
}

// The filter lists are compared in full and in order, with "All Files (*.*)|*.*" as the last entry
// in each list.
TEST(OpenProtocol, FilterSetsInOrder) {
  OpenState state;
  open_state_init(&state);
  Script script;
  run(state, script, {"openinp ", "opendata ", "savetext "});
  ASSERT_EQ(script.shown.size(), 3u);
  EXPECT_EQ(script.shown[0].filters,
            (std::vector<std::string>{"INP Files (.inp)|*.inp", "PDB Files (.pdb)|*.pdb", "Text Files (.txt)|*.txt",
                                      "All Files (*.*)|*.*"}));
  EXPECT_EQ(script.shown[1].filters,
            (std::vector<std::string>{"EXAFS Data (.chi .chik .dat .xdi .txt .csv)|*.chi;*.chik;*.dat;*.xdi;*.txt;*.csv",
                                      "chi Files (.chi .chik)|*.chi;*.chik", "Data Files (.dat)|*.dat",
                                      "XDI Files (.xdi)|*.xdi", "Text Files (.txt)|*.txt", "CSV Files (.csv)|*.csv",
                                      "All Files (*.*)|*.*"}));
  EXPECT_EQ(script.shown[2].filters, (std::vector<std::string>{"Text Files (.txt)|*.txt", "All Files (*.*)|*.*"}));
}

// Traced output: a confirmed save writes "back" before its "$file" line, a confirmed open writes
// only "$file", and the cancelled opentext writes "$cancel". The argument after saveinp becomes
// the proposed name, except that ".\model.inp" gives an empty one.
TEST(OpenProtocol, AnswersAndProposedNames) {
  OpenState state;
  open_state_init(&state);
  Script script;
  script.answers = {"/home/user/out.txt", "/data/a.inp", "", "/w/model.inp", "/w/x.inp"};
  std::string out = run(state, script,
                        {"savetext  ", "openinp  ", "opentext  ", "saveinp D:\\work\\model.inp", "saveinp .\\model.inp"});
  EXPECT_EQ(out, "back\n$file /home/user/out.txt\n"
                 "$file /data/a.inp\n"
                 "$cancel\n"
                 "back\n$file /w/model.inp\n"
                 "back\n$file /w/x.inp\n");
  ASSERT_EQ(script.shown.size(), 5u);
  EXPECT_EQ(script.shown[0].proposed_name, "");
  EXPECT_EQ(script.shown[3].proposed_name, "D:\\work\\model.inp");
  EXPECT_EQ(script.shown[4].proposed_name, "");
}

// The empty line, setdir, the unknown word and "opendatafitx " write nothing. "exit" ends the run,
// so "savetext " is never shown. The folder from setdir keeps its blank and reaches the openinp
// dialog.
TEST(OpenProtocol, SetdirExitUnknownAndEmptyLinesAreNotAnswered) {
  OpenState state;
  open_state_init(&state);
  Script script;
  bool exited = false;
  std::string out = run(state, script, {"", "setdir /data/run 1", "frobnicate x", "openinp", "opendatafitx ", "exit",
                                        "savetext "},
                        &exited);
  EXPECT_TRUE(exited);
  EXPECT_EQ(out, "$cancel\n") << "only openinp is answered";
  ASSERT_EQ(script.shown.size(), 1u);
  EXPECT_EQ(script.shown[0].initial_dir, "/data/run 1");
}

// The pattern typed in the first opendata dialog shows up in the second one as the first filter,
// and it is selected. opendatafit keeps its own list headed by the .dat filter.
TEST(OpenProtocol, TypedPatternPersistsForLaterDataDialogs) {
  OpenState state;
  open_state_init(&state);
  Script script;
  script.type_pattern = "*.chi";
  run(state, script, {"opendata ", "opendata ", "opendatafit "});
  ASSERT_EQ(script.shown.size(), 3u);
  EXPECT_EQ(script.shown[1].filters[0], "Typed Pattern|*.chi");
  EXPECT_EQ(script.shown[1].selected, 0);
  EXPECT_EQ(script.shown[2].filters[0], "Data Files (.dat)|*.dat");
}

// The 1,501-character folder is cut so that initial_dir holds kOpenDirMax - 1 characters: the
// slash plus kOpenDirMax - 2 d's.
TEST(OpenProtocol, OverLongFolderIsCut) {
  OpenState state;
  open_state_init(&state);
  Script script;
  std::string dir(1500, 'd');
  run(state, script, {"setdir /" + dir, "openinp "});
  ASSERT_EQ(script.shown.size(), 1u);
  EXPECT_EQ(script.shown[0].initial_dir, "/" + dir.substr(0, size_t(kOpenDirMax) - 2));
}

// The name the user gives is checked whole: each verdict, and a path
// longer than an answer carries is refused, never cut to another name.
TEST(OpenProtocol, AnswerCheck) {
  // a.inp exists so that saving "a" asks to replace it. sub and sub.d are folders, used to check
  // names that match a folder.
  std::string dir = scratch_dir();
  write_file_text(dir + "/a.inp", "TITLE a\n");
  mkdir((dir + "/sub").c_str(), 0755);
  mkdir((dir + "/sub.d").c_str(), 0755);
  // A folder whose path is 1,000 characters long, in components a folder
  // entry may have.
  std::string deep = dir;
  // Each component has at most 200 characters, and room leaves space for its slash, so the total
  // lands on exactly 1,000. For a 30-character start: 231, 432, 633, 834, then room 165 gives
  // 1,000.
  while (deep.size() < 1000) {
    size_t room = 1000 - deep.size() - 1;
    deep += "/" + std::string(room > 200 ? 200 : room, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
  }
  ASSERT_EQ(deep.size(), 1000u);
  std::string fits = deep + "/" + std::string(18, 'f');   // 1,019 + ".inp" = 1,023 characters
  std::string over = deep + "/" + std::string(19, 'o');   // 1,020 + ".inp" = 1,024
  // This file exists, but naming it without its extension gives 1,000 + 1 + 30 + 4 = 1,035
  // characters once ".inp" is added. The last case expects kVerdictTooLong for it even when
  // opening.
  write_file_text(deep + "/" + std::string(30, 'e') + ".inp", "TITLE long\n");
  // path is the expected answer, which is "" whenever the verdict is not an answer.
  struct Case {
    bool save;
    int kind;
    std::string typed;
    OpenVerdict verdict;
    std::string path; // answered
  } cases[] = {
      {true, kOpenText, dir + "/report", kVerdictAnswer, dir + "/report.txt"},
      {true, kOpenInp, dir + "/a", kVerdictAskReplace, dir + "/a.inp"},
      {true, kOpenInp, dir + "/no/x.inp", kVerdictNoFolder, ""},
      {true, kOpenInp, dir + "/sub.d", kVerdictFolder, ""},
      {true, kOpenInp, dir + "/sub", kVerdictAnswer, dir + "/sub.inp"},
      {true, kOpenData, dir + "/*.chi", kVerdictPattern, ""},
      {true, kOpenInp, dir + "/two\nlines", kVerdictControl, ""},
      {false, kOpenInp, dir + "/a", kVerdictAnswer, dir + "/a.inp"},
      {false, kOpenInp, dir + "/a.inp", kVerdictAnswer, dir + "/a.inp"},
      {false, kOpenInp, dir + "/missing", kVerdictNoFile, ""},
      {false, kOpenInp, dir + "/sub", kVerdictNoFile, ""},
      {true, kOpenInp, fits, kVerdictAnswer, fits + ".inp"},
      {true, kOpenInp, over, kVerdictTooLong, ""},
      {true, kOpenInp, over + "/../" + std::string(40, 'x') + ".inp", kVerdictNoFolder, ""},
      {false, kOpenInp, deep + "/" + std::string(30, 'e'), kVerdictTooLong, ""},
  };
  for (const Case &c : cases) {
    // Only the last 60 characters are traced, since the long paths would otherwise fill the
    // failure message.
    SCOPED_TRACE(c.typed.substr(c.typed.size() > 60 ? c.typed.size() - 60 : 0));
    OpenDialogRequest r{};
    r.save = c.save;
    r.kind = c.kind;
    // The extension follows the kind, and the data kind uses "exf" here. The 'sub' case shows that
    // it is added when the typed name is an existing folder with no extension.
    r.extension = c.kind == kOpenText ? "txt" : c.kind == kOpenData ? "exf" : "inp";
    char path[kOpenPathMax];
    // The 'z' fill means leftover zeros in path cannot satisfy a case. Every case expects
    // open_check_answer to leave a terminated string, which is empty on a refusal.
    memset(path, 'z', sizeof path);
    EXPECT_EQ(open_check_answer(&r, c.typed.c_str(), path, sizeof path), c.verdict);
    EXPECT_EQ(std::string(path), c.path);
  }
}

// The extension is added only when the last path component has no dot. "/w.d/model" gets ".inp"
// because its dot is in the folder, and "/w/" has no name, so it is left alone.
TEST(OpenProtocol, DefaultExtensionOnlyForANameWithoutOne) {
  struct Case {
    const char *path, *expect;
  } cases[] = {
      {"/w/model", "/w/model.inp"},
      {"/w/model.inp", "/w/model.inp"},
      {"/w/model.txt", "/w/model.txt"},
      {"/w.d/model", "/w.d/model.inp"},
      {"/w/", "/w/"},
  };
  for (const Case &c : cases) EXPECT_EQ(open_with_extension(c.path, "inp"), c.expect) << c.path;
}

} // namespace

namespace {

// A letter outside brackets becomes a two-case set. Characters inside a bracket set are kept as
// they are, including a leading ']' and one after '!'. Non-ASCII bytes and the wildcards are
// copied unchanged.
TEST(OpenProtocol, PatternsMatchEitherCase) {
  struct Case {
    const char *pattern, *expect;
  } cases[] = {
      {"*.inp", "*.[iI][nN][pP]"},
      {"*.*", "*.*"},
      {"run?_*.Exf", "[rR][uU][nN]?_*.[eE][xX][fF]"},
      {"*.[ch]i", "*.[ch][iI]"},
      {"*[]a].x", "*[]a].[xX]"},
      {"*[!]b]c", "*[!]b][cC]"},
      {"d\xc3\xa9*", "[dD]\xc3\xa9*"},
  };
  for (const Case &c : cases) {
    char out[64];
    open_pattern_any_case(c.pattern, out, sizeof out);
    EXPECT_STREQ(out, c.expect) << c.pattern;
  }
  // Cut to the room there is, never inside a letter's brackets.
  char small[9];
  open_pattern_any_case("*.inp", small, sizeof small);
  EXPECT_STREQ(small, "*.[iI]");
}

} // namespace
