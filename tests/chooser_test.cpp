// The file-chooser client against a scripted stand-in for velmora_open and
// against the real program (without a display it answers "$cancel").
#include "process/chooser.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// The stand-in: logs every command line (and each start) and answers the
// n-th dialog request of the whole test with block n of the answer file.
// Blocks are separated by "--"; a block "none" gives no answer, a block
// "quit" ends the program without one.
const char kStandIn[] = R"(#!/bin/sh
dir=$(dirname "$0")
echo "start $$" >>"$dir/log"
while IFS= read -r line; do
  case "$line" in
    exit*) echo "$line" >>"$dir/log"; exit 0 ;;
    setdir*) echo "$line" >>"$dir/log"; continue ;;
  esac
  n=$(($(cat "$dir/count" 2>/dev/null || echo 0) + 1))
  echo $n >"$dir/count"
  echo "$line" >>"$dir/log"
  block=$(awk -v n=$n 'BEGIN { b = 1 } /^--$/ { b++; next } b == n' "$dir/answers")
  case "$block" in
    none) ;;
    quit) exit 0 ;;
    *) printf '%s\n' "$block" | sed 's/$/\r/' ;;
  esac
done
)";

class Chooser : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = scratch_dir();
    write_file_text(dir + "/velmora_open", kStandIn);
    chmod((dir + "/velmora_open").c_str(), 0755);
    chooser_set_program((dir + "/velmora_open").c_str());
    for (int p = 0; p < 3; ++p) page_init(p);
    page_add_line(0, "info line");
    page_add_line(1, "TITLE model");
    page_add_line(1, "END");
    page_add_line(2, "feff output");
  }
  // g_chooser is shared by all tests, so after the program stops the awaited flag, every action
  // and the program setting are cleared.
  void TearDown() override {
    chooser_stop();
    g_chooser.awaiting = false;
    for (auto &a : g_chooser.actions) a = nullptr;
    chooser_set_program(nullptr);
  }
  void answers(const std::string &text) { write_file_text(dir + "/answers", text); }
  // Idle ticks until the answer came (or the program ended), bounded.
  void poll_until_answered() {
    for (int i = 0; i < 4000 && g_chooser.awaiting && g_chooser.dialog_running; ++i) {
      chooser_poll();
      if (g_chooser.awaiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Ticks until the stand-in has logged n lines (it has read the command).
  void wait_logged(size_t n) {
    for (int i = 0; i < 4000; ++i) {
      std::string log = read_file_text(dir + "/log");
      if (size_t(std::count(log.begin(), log.end(), '\n')) >= n) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string log() { return read_file_text(dir + "/log"); }
};

// Actions get only a path and no context, so the paths they receive are gathered in a global.
std::vector<std::string> g_saved;
void record_path(const char *path) { g_saved.push_back(path); }

TEST_F(Chooser, SavePathsWritePagesZeroOneAndTwo) {
  answers("back\n$file " + dir + "/input file.inp\n--\nback\n$file " + dir + "/info.txt\n--\nback\n$file " + dir +
          "/out.txt");
  struct Case {
    int kind;
    int word;
    const char *file;
    const char *text;
  } cases[] = {
      {kKindSaveInp, kWordSaveInp, "/input file.inp", "TITLE model\nEND\n"},
      {kKindSaveInfo, kWordSaveText, "/info.txt", "info line\n"},
      {kKindSaveFeffOutput, kWordSaveText, "/out.txt", "feff output\n"},
  };
  for (const Case &c : cases) {
    chooser_set_kind(c.kind);
    EXPECT_GT(chooser_request(c.word, nullptr), 0);
    EXPECT_TRUE(g_chooser.awaiting);
    poll_until_answered();
    EXPECT_FALSE(g_chooser.awaiting);
    EXPECT_EQ(read_file_text(dir + c.file), c.text) << c.file;
  }
  EXPECT_EQ(log().substr(log().find('\n') + 1), "saveinp  \nsavetext  \nsavetext  \n")
      << "one program for all three, commands as \"%s %s\\n\" with a blank argument";
}

TEST_F(Chooser, SecondRequestWhileAwaitingReplacesTheDialog) {
  // The first request gets "none", so its dialog never answers; the second gets the model path.
  answers("none\n--\nback\n$file " + dir + "/model.inp");
  chooser_set_kind(kKindSaveInp);
  chooser_set_action(kKindSaveInp, record_path);
  g_saved.clear();
  chooser_request(kWordSaveInp, nullptr);
  wait_logged(2);
  chooser_poll();
  EXPECT_TRUE(g_chooser.awaiting);
  chooser_request(kWordSaveInp, nullptr);
  poll_until_answered();
  // Extra polls after the answer show that no action fires for the replaced dialog.
  for (int i = 0; i < 20; ++i) chooser_poll();
  EXPECT_EQ(g_saved, std::vector<std::string>{dir + "/model.inp"});
  std::string l = log();
  // Searching from offset 1 skips the first start line; a second one shows the replacing request
  // started a new program, and no third may follow.
  size_t second = l.find("start ", 1);
  ASSERT_NE(second, std::string::npos) << "one program only: " << l;
  EXPECT_EQ(l.find("start ", second + 1), std::string::npos) << l;
  // The first program's pid follows "start " at offset 6; its /proc entry must be gone or show the
  // zombie state.
  std::string stat = read_file_text("/proc/" + std::to_string(atoi(l.c_str() + 6)) + "/stat");
  EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << "the first dialog program still runs";
}

TEST_F(Chooser, AnswersGoToTheLatestRequestOnly) {
  // Blocks in order: a cancel, a path, "back" with nothing after it, and a path with drive letter
  // and backslashes that must reach the action unchanged.
  answers("$cancel\n--\nback\n$file " + dir + "/second.txt\n--\nback\n--\nback\n$file D:\\x\\y.txt");
  chooser_set_action(kKindSaveInfo, record_path);
  chooser_set_action(kKindSaveFeffOutput, record_path);
  g_saved.clear();

  chooser_set_kind(kKindSaveInfo);
  chooser_request(kWordSaveText, nullptr);
  poll_until_answered();
  EXPECT_FALSE(g_chooser.awaiting);
  EXPECT_TRUE(g_saved.empty()) << "a cancel acts on nothing";

  chooser_set_kind(kKindSaveFeffOutput);
  chooser_request(kWordSaveText, nullptr);
  poll_until_answered();
  EXPECT_EQ(g_saved, std::vector<std::string>{dir + "/second.txt"});

  // "back" alone is no answer: the wait goes on.
  chooser_set_kind(kKindSaveInfo);
  chooser_request(kWordSaveText, nullptr);
  // Four log lines: the start line and the three commands so far.
  wait_logged(4);
  for (int i = 0; i < 20; ++i) {
    chooser_poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(g_chooser.awaiting);
  EXPECT_EQ(g_saved.size(), 1u);

  // The next request replaces that dialog and its answer is taken whole.
  chooser_request(kWordSaveText, nullptr);
  poll_until_answered();
  EXPECT_EQ(g_saved, (std::vector<std::string>{dir + "/second.txt", "D:\\x\\y.txt"}));
}

TEST_F(Chooser, SetdirAndExitAreNotAwaited) {
  answers("");
  // 17 is the length of "setdir /data/run\n": 6 for setdir, 1 blank, 9 for the folder and 1
  // newline.
  EXPECT_EQ(chooser_request(kWordSetdir, "/data/run"), 17);
  EXPECT_FALSE(g_chooser.awaiting);
  chooser_exit();
  for (int i = 0; i < 2000 && g_chooser.dialog_running; ++i) {
    chooser_poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(g_chooser.dialog_running) << "the program did not end on exit";
  EXPECT_EQ(log().substr(log().find('\n') + 1), "setdir /data/run\nexit  \n");
}

TEST_F(Chooser, ALongArgumentKeepsItsLineEnd) {
  answers("");
  std::string folder = "/data/" + std::string(700, 'd');
  // The folder length plus 8, the 7 of "setdir " and the newline, shows the whole line is sent
  // even past 700 characters.
  EXPECT_EQ(chooser_request(kWordSetdir, folder.c_str()), int(folder.size()) + 8);
  chooser_exit();
  for (int i = 0; i < 2000 && g_chooser.dialog_running; ++i) {
    chooser_poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(g_chooser.dialog_running) << "exit ran into the setdir line";
  EXPECT_EQ(log().substr(log().find('\n') + 1), "setdir " + folder + "\nexit  \n");
}

TEST_F(Chooser, ProgramEndingWhileAwaitingIsNoticedAndRestarted) {
  answers("quit\n--\n$file " + dir + "/late.inp");
  chooser_set_action(kKindOpenInp, record_path);
  g_saved.clear();
  chooser_set_kind(kKindOpenInp);
  chooser_request(kWordOpenInp, nullptr);
  // Polling is what notices that the program ended.
  for (int i = 0; i < 4000 && g_chooser.dialog_running; ++i) {
    chooser_poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(g_chooser.dialog_running);
  EXPECT_TRUE(g_chooser.awaiting) << "stays set until the next request";
  EXPECT_GT(chooser_request(kWordOpenInp, nullptr), 0);
  poll_until_answered();
  EXPECT_EQ(g_saved, std::vector<std::string>{dir + "/late.inp"});
}

TEST_F(Chooser, MissingProgramDropsTheRequest) {
  chooser_set_program((dir + "/no-such-velmora_open").c_str());
  chooser_set_kind(kKindSaveInp);
  // 0 means no program could be started, so nothing is awaited.
  EXPECT_EQ(chooser_request(kWordSaveInp, nullptr), 0);
  EXPECT_FALSE(g_chooser.awaiting);
  EXPECT_FALSE(g_chooser.dialog_running);
  chooser_poll();
  chooser_quit();
}

TEST_F(Chooser, RealProgramWithoutADisplayAnswersCancel) {
  std::string program = std::string(VELMORA_BINARY_DIR) + "/tools/open/velmora_open";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "velmora_open not built";
  chooser_set_program(program.c_str());
  // Both display variables are removed before the request starts the program, which inherits the
  // environment of that moment; DISPLAY is put back afterwards.
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  chooser_set_action(kKindSaveInfo, record_path);
  g_saved.clear();
  chooser_set_kind(kKindSaveInfo);
  EXPECT_GT(chooser_request(kWordSaveText, nullptr), 0);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  poll_until_answered();
  EXPECT_FALSE(g_chooser.awaiting) << "no $cancel came back";
  EXPECT_TRUE(g_saved.empty());
  // The slot is read before chooser_quit frees it.
  int slot = g_chooser.dialog_slot;
  chooser_quit();
  EXPECT_FALSE(g_children.slots[slot].in_use);
}

TEST(ChooserProgram, FoundBesideTheProgramThenInItsBuildTreeThenOnThePath) {
  std::string dir = scratch_dir();
  std::filesystem::create_directories(dir + "/tools/open");
  std::string exe = dir + "/velmora";
  // With nothing beside the executable or in its build tree, the bare name is returned for a
  // search of the PATH.
  EXPECT_EQ(chooser_find_program(exe.c_str()), "velmora_open");
  write_file_text(dir + "/tools/open/velmora_open", "");
  chmod((dir + "/tools/open/velmora_open").c_str(), 0755);
  EXPECT_EQ(chooser_find_program(exe.c_str()), dir + "/tools/open/velmora_open");
  write_file_text(dir + "/velmora_open", "");
  chmod((dir + "/velmora_open").c_str(), 0755);
  // A copy beside the executable wins over the build tree's tools/open copy.
  EXPECT_EQ(chooser_find_program(exe.c_str()), dir + "/velmora_open");

  // An explicit program overrides the search; nullptr resets it.
  chooser_set_program("/opt/x/velmora_open");
  EXPECT_STREQ(chooser_program(), "/opt/x/velmora_open");
  chooser_set_program(nullptr);
}

} // namespace
