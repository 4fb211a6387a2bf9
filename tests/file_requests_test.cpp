// "Open INP" and "Open PDB": the chosen file opens in a program of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "files/document.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "process/chooser.h"
#include "process/open_protocol.h"
#include "shell/file_requests.h"
#include "support/test_support.h"
#include "text/status.h"

namespace {

// A stand-in for velmora that writes its arguments, one a line, and ends.
std::string stand_in(const std::string &dir) {
  std::string script = dir + "/fake_velmora";
  write_file_text(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >\"" + dir + "/args.tmp\"\nmv \"" + dir +
                              "/args.tmp\" \"" + dir + "/args\"\n");
  chmod(script.c_str(), 0755);
  return script;
}

// Waits for the stand-in's answer, then for its end to be seen by the idle
// poll. The limit only ends a hang.
std::string answer(const std::string &dir) {
  std::string path = dir + "/args";
  for (int i = 0; i < 60000 && access(path.c_str(), F_OK) != 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 60000 && !g_file_requests.started.empty(); i++) {
    poll_children();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string text = read_file_text(path);
  unlink(path.c_str());
  return text;
}

TEST(OpenInNewWindow, TheChosenFileIsOneArgumentThatNeverReadsAsAnOption) {
  std::string dir = scratch_dir();
  std::string program = stand_in(dir);
  snprintf(g_file_requests.program, sizeof g_file_requests.program, "%s", program.c_str());
  install_open_actions();
  struct Case { ChooserKind kind; std::string path, argument; } cases[] = {
      {kKindOpenInp, "/data/zn site.inp", "/./data/zn site.inp"},
      {kKindOpenPdb, "/pdb", "/./pdb"},            // "/pdb" alone would be the -pdb option
      {kKindOpenPdb, "-h2o.pdb", "./-h2o.pdb"},    // a relative name that starts like an option
  };
  for (const Case &c : cases) {
    ASSERT_NE(g_chooser.actions[c.kind], nullptr);
    g_chooser.actions[c.kind](c.path.c_str());
    EXPECT_EQ(answer(dir), c.argument + "\n") << c.path;
    EXPECT_TRUE(g_file_requests.started.empty()) << "the ended program is reaped";
  }
  g_file_requests.program[0] = '\0';
}

TEST(OpenInNewWindow, AMissingProgramStartsNothing) {
  snprintf(g_file_requests.program, sizeof g_file_requests.program, "%s", "/nonexistent/velmora");
  EXPECT_EQ(open_in_new_window("/tmp/a.inp"), 0);
  EXPECT_EQ(open_in_new_window(""), 0);
  poll_children();
  EXPECT_TRUE(g_file_requests.started.empty());
  g_file_requests.program[0] = '\0';
}

// "Save as PDB" and "Save as XYZ" through the chooser: the entry decides
// the format, not the name; a failure is reported on status line 1.
TEST(SaveModelAs, FormatOfTheEntryAndFailures) {
  elements_load();
  model_reset();
  ASSERT_TRUE(pdb_read(VELMORA_SOURCE_DIR "/examples/zn_cys4.pdb", PdbReadOptions{true}, g_document).ok);
  int atoms = g_model.atoms.count;
  ASSERT_GT(atoms, 0);
  install_open_actions();
  std::string dir = scratch_dir();
  g_chooser.actions[kKindSavePdb]((dir + "/as_pdb.xyz").c_str());
  g_chooser.actions[kKindSaveXyz]((dir + "/as_xyz.pdb").c_str());
  // The PDB reads back to the same atoms.
  model_reset();
  ASSERT_TRUE(pdb_read((dir + "/as_pdb.xyz").c_str(), PdbReadOptions{true}, g_document).ok);
  EXPECT_EQ(atoms, g_model.atoms.count);
  EXPECT_EQ(std::to_string(atoms) + "\n", read_file_text(dir + "/as_xyz.pdb").substr(0, std::to_string(atoms).size() + 1));

  status_clear(STATUS_MODE);
  EXPECT_EQ(0, save_model_as((dir + "/missing/m.pdb").c_str(), kSavePdb));
  EXPECT_STREQ("Cannot save m.pdb: No such file or directory", g_status.lines[STATUS_MODE].text);
  EXPECT_EQ(0, save_model_as(dir.c_str(), kSaveXyz)); // a folder
  EXPECT_EQ(0u, std::string(g_status.lines[STATUS_MODE].text).find("Cannot save "));
}

} // namespace

// Every file action's dialog, as velmora_open shows it for the word the
// action sends: its title, the filter it starts on, and the extension a
// name typed without one gets (a PNG export once came back as NAME.txt).
TEST(FileRequests, EachActionHasItsTitleFilterAndExtension) {
  struct Case {
    FileAction action;
    bool save;
    const char *title, *filter, *extension;
  } cases[] = {
      {FILE_OPEN_INP, false, "Open INP File", "*.inp", "inp"},
      {FILE_OPEN_PDB, false, "Open PDB File", "*.pdb", "pdb"},
      {FILE_OPEN_EXAFS, false, "Open EXAFS Data File", "*.chi;*.chik;*.dat;*.xdi;*.txt;*.csv", "chi"},
      {FILE_OPEN_EXAFS_AND_FIT, false, "Open EXAFS and Fit File", "*.dat", "dat"},
      {FILE_SAVE_INP, true, "Save INP File", "*.inp", "inp"},
      {FILE_SAVE_FIT, true, "Save Fit (k, chi, chi*k^3)", "*.dat", "dat"},
      {FILE_SAVE_EXAFS_AND_FIT, true, "Save EXAFS and Fit File", "*.dat", "dat"},
      {FILE_SAVE_INFO, true, "Save Text File", "*.txt", "txt"},
      {FILE_SAVE_FEFF_OUTPUT, true, "Save FEFF Output (Text)", "*.txt", "txt"},
      {FILE_SAVE_PDB, true, "Save PDB File", "*.pdb", "pdb"},
      {FILE_SAVE_XYZ, true, "Save XYZ File", "*.xyz", "xyz"},
      {FILE_EXPORT_PNG, true, "Save Plot as PNG", "*.png", "png"},
      {FILE_EXPORT_SVG, true, "Save Plot as SVG", "*.svg", "svg"},
      {FILE_EXPORT_CURVES, true, "Export Curves", "*.dat", "dat"},
  };
  ASSERT_EQ(sizeof cases / sizeof cases[0], size_t(FILE_ACTION_COUNT));
  static const char *const words[kWordCount] = {"exit",        "setdir",  "openinp",  "openpdb",
                                                "opendata",    "opendatafit", "saveinp", "savepdb",
                                                "savedata",    "savedatafit", "savetext", "savexyz",
                                                "savepng",     "savesvg", "savecurves", "savefeffchi", "savefefftext"};
  for (const Case &c : cases) {
    const FileRequest &r = kFileRequests[c.action];
    SCOPED_TRACE(r.label);
    struct Shown {
      bool save = false;
      std::string title, filter, extension, all;
    } shown;
    OpenState state;
    open_state_init(&state);
    OpenShowDialog show = [](OpenDialogRequest *q, char *path, int size, void *context) {
      Shown &s = *static_cast<Shown *>(context);
      s.save = q->save;
      s.title = q->title;
      s.filter = q->filters[q->selected].pattern;
      s.extension = q->extension;
      for (int i = 0; i < q->filter_count; i++) s.all += std::string(q->filters[i].pattern) + " ";
      snprintf(path, size_t(size), "/w/name");
      return 1;
    };
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    open_handle_line(&state, (std::string(words[r.word]) + "  ").c_str(), show, &shown, out);
    fclose(out);
    free(text);
    EXPECT_EQ(shown.save, c.save);
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.filter, c.filter);
    EXPECT_EQ(shown.extension, c.extension);
    EXPECT_NE(shown.all.find("*.* "), std::string::npos) << "every dialog lists all files";
    // The name typed without an extension gets the action's.
    EXPECT_EQ(open_with_extension("/w/kaiser_k2", shown.extension.c_str()), "/w/kaiser_k2." + std::string(c.extension));
  }
}
