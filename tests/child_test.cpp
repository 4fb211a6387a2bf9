// Child programs over pipes and the line reader.
#include "process/child.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Counts the entries in /proc/self/fd other than "." and "..", including the one opendir holds for
// the listing; that one is there on every call, so two counts still differ only by what happened
// in between.
int open_fd_count() {
  int count = 0;
  DIR *d = opendir("/proc/self/fd");
  while (dirent *e = readdir(d))
    if (e->d_name[0] != '.') ++count;
  closedir(d);
  return count;
}

// Waits until the child has ended without reaping it, so that the slot
// still sees it as its own.
void wait_ended(int slot) {
  siginfo_t info{};
  waitid(P_PID, id_t(g_children.slots[slot].pid), &info, WEXITED | WNOWAIT);
}

// Returns a command that runs the script through sh, so the file needs no execute bit.
std::string script(const std::string &dir, const std::string &name, const std::string &body) {
  std::string path = dir + "/" + name;
  write_file_text(path, "#!/bin/sh\n" + body);
  return "sh " + path;
}

// Everything the child prints until it ends (reading, then draining).
std::string collect(int slot) {
  std::string out;
  char chunk[512];
  auto sink = [](const char *b, int n, void *c) { static_cast<std::string *>(c)->append(b, size_t(n)); };
  // Bounded at 6000 ticks of 5 ms, about 30 seconds, so a child that never ends fails the test
  // instead of hanging it.
  for (int tick = 0; tick < 6000; ++tick) {
    int n;
    while ((n = child_read(slot, chunk, sizeof chunk)) > 0) out.append(chunk, size_t(n));
    // child_running_drain returns 0 once the child has ended, after passing the rest of its output
    // to the sink; the loop stops there.
    if (!child_running_drain(slot, sink, &out)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return out;
}

TEST(Child, EchoesThroughBothPipesAndStops) {
  int slot = child_start_in(nullptr, "cat");
  ASSERT_GE(slot, 0);
  EXPECT_EQ(child_write(slot, "hello\n"), 6);
  std::string got;
  char chunk[64];
  // cat may answer after the write returns, so reads are retried, sleeping 1 ms after each empty
  // one, for at most 20000 tries.
  for (int i = 0; i < 20000 && got.size() < 6; ++i) {
    int n = child_read(slot, chunk, sizeof chunk);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    got.append(chunk, size_t(n));
  }
  EXPECT_EQ(got, "hello\n");
  EXPECT_EQ(child_running(slot), 1);
  // The pid is taken before child_stop, which frees the slot.
  pid_t pid = g_children.slots[slot].pid;
  child_stop(slot);
  EXPECT_FALSE(g_children.slots[slot].in_use);
  EXPECT_EQ(child_running(slot), 0);
  EXPECT_EQ(child_read(slot, chunk, sizeof chunk), 0);
  // -1 from waitpid means this process has no such child any more, so child_stop has reaped it.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "stopped child left as a zombie";
}

TEST(Child, ArgumentsReachTheProgramUninterpreted) {
  // printf repeats its format for each argument, so "[a;b][$HOME][*]" comes back only if no shell
  // split at the semicolon, expanded the variable or matched the star against files.
  int slot = child_start_in(nullptr, "printf [%s] a;b $HOME *");
  ASSERT_GE(slot, 0);
  EXPECT_EQ(collect(slot), "[a;b][$HOME][*]");
}

TEST(Child, StandardErrorSharesTheOutputPipe) {
  std::string dir = scratch_dir();
  int slot = child_start_in(nullptr, script(dir, "err.sh", "echo out; echo err >&2\n").c_str());
  ASSERT_GE(slot, 0);
  EXPECT_EQ(collect(slot), "out\nerr\n");
}

TEST(Child, EleventhChildIsRefused) {
  std::vector<int> slots;
  for (int i = 0; i < kChildSlots; ++i) {
    slots.push_back(child_start_in(nullptr, "sleep 30"));
    ASSERT_GE(slots.back(), 0);
  }
  // Counted with every slot full, so descriptors opened by the refused start would show in the
  // second count.
  int fds = open_fd_count();
  EXPECT_EQ(child_start_in(nullptr, "sleep 30"), -1);
  EXPECT_EQ(open_fd_count(), fds);
  for (int s : slots) child_stop(s);
  int again = child_start_in(nullptr, "sleep 30");
  EXPECT_EQ(again, 0) << "the lowest free slot is reused";
  child_stop(again);
}

TEST(Child, MissingProgramLeavesNothingOpen) {
  int fds = open_fd_count();
  // An unknown program, an empty command and one of blanks only are each refused with -1, leaving
  // neither descriptors nor a slot behind.
  EXPECT_EQ(child_start_in(nullptr, "velmora-no-such-program --flag"), -1);
  EXPECT_EQ(child_start_in(nullptr, ""), -1);
  EXPECT_EQ(child_start_in(nullptr, "   "), -1);
  EXPECT_EQ(open_fd_count(), fds);
  for (const auto &c : g_children.slots) EXPECT_FALSE(c.in_use);
}

TEST(Child, OutputOfAnEndedChildIsReadableUntilTheRunningCheck) {
  int slot = child_start_in(nullptr, "printf 0123456789");
  ASSERT_GE(slot, 0);
  pid_t pid = g_children.slots[slot].pid;
  wait_ended(slot);
  char buffer[64];
  // The pipe keeps the output after the child's end, so all 10 bytes are still read.
  ASSERT_EQ(child_read(slot, buffer, sizeof buffer), 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // The running check is the step that notices the end: it returns 0, frees the slot and reaps the
  // pid, after which reads return 0.
  EXPECT_EQ(child_running(slot), 0);
  EXPECT_FALSE(g_children.slots[slot].in_use);
  EXPECT_EQ(child_read(slot, buffer, sizeof buffer), 0);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "ended child not reaped";
}

TEST(Child, RunningCheckDrainsWhatIsLeftInThePipe) {
  int slot = child_start_in(nullptr, "printf last-words");
  ASSERT_GE(slot, 0);
  wait_ended(slot);
  std::string drained;
  auto sink = [](const char *b, int n, void *c) { static_cast<std::string *>(c)->append(b, size_t(n)); };
  // The unread bytes reach the sink before the end is reported with 0.
  EXPECT_EQ(child_running_drain(slot, sink, &drained), 0);
  EXPECT_EQ(drained, "last-words");
}

// The wait for an end returns with the end (a child that reads its input
// ends when the input closes; one that talks first has its output dropped),
// and gives up on one that runs on, which stays its caller's to stop.
TEST(Child, WaitForTheEndReturnsWithItOrGivesUp) {
  std::string dir = scratch_dir();
  std::string talker = script(dir, "talk.sh", "echo talk\nread line\n");
  // cat ends when its input closes; the talker writes "talk" first and ends after reading one
  // line, its output never read here.
  for (const std::string &command : {std::string("cat"), talker}) {
    int slot = child_start_in(nullptr, command.c_str());
    ASSERT_GE(slot, 0);
    child_write(slot, "bye\n");
    // Closing the write end is what lets cat see the end of its input; in_write is set to -1 so
    // the slot no longer names the closed descriptor.
    close(g_children.slots[slot].in_write);
    g_children.slots[slot].in_write = -1;
    EXPECT_EQ(child_wait_end(slot, 600000), 1) << command;
    EXPECT_FALSE(g_children.slots[slot].in_use) << command;
  }
  int slot = child_start_in(nullptr, "sleep 300");
  ASSERT_GE(slot, 0);
  // 0 means the wait gave up; the child keeps running and its slot stays in use.
  EXPECT_EQ(child_wait_end(slot, 20), 0);
  EXPECT_EQ(child_running(slot), 1);
  child_stop(slot);
  EXPECT_EQ(child_wait_end(slot, 20), 1) << "a stopped slot has nothing to wait for";
}

TEST(Child, WritingToAnEndedChildReturnsAShortCount) {
  int slot = child_start_in(nullptr, "true");
  ASSERT_GE(slot, 0);
  wait_ended(slot);
  // 200000 bytes is more than a pipe buffer holds, so a write waiting for a reader would block.
  std::string big(200000, 'x');
  EXPECT_EQ(child_write(slot, big.c_str()), 0); // and this process lives on
  EXPECT_EQ(child_running(slot), 0);
  EXPECT_EQ(child_write(slot, "x"), 0);
}

TEST(Child, StopEndsWhatTheChildStarted) {
  std::string dir = scratch_dir();
  // The script starts a background sleep, prints its pid and waits, so the sleep is the child's
  // own child.
  int slot = child_start_in(nullptr, script(dir, "parent.sh", "sleep 300 &\necho $!\nwait\n").c_str());
  ASSERT_GE(slot, 0);
  char buffer[64] = {};
  LineReader reader;
  line_reader_init(&reader, buffer, sizeof buffer);
  for (int i = 0; i < 20000 && !child_read_line(slot, &reader); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pid_t grandchild = atoi(buffer);
  ASSERT_GT(grandchild, 0);
  child_stop(slot);
  bool gone = false;
  for (int i = 0; i < 2000 && !gone; ++i) {
    std::string stat = read_file_text("/proc/" + std::to_string(grandchild) + "/stat");
    // The state letter follows ") " after the command name; taking the last parenthesis keeps one
    // inside the name from shifting it, so close + 2 is the state.
    size_t close = stat.rfind(')');
    // An empty read means the /proc entry is gone; "Z" means the process has ended and only waits
    // to be reaped.
    gone = stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(gone) << "program started by the child still runs";
}

// The child leads a session of its own (the scheduler then shares the
// processor with it as with a program started in a terminal, not as a part
// of velmora's session) and holds none of velmora's descriptors, even one
// opened without close-on-exec.
TEST(Child, RunsInASessionOfItsOwnWithOnlyTheStandardStreams) {
  std::string dir = scratch_dir();
  // Without O_CLOEXEC an exec alone would pass this descriptor on.
  int opened = open((dir + "/open.txt").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(opened, 3);
  // Far above what the shell uses for itself.
  int leaked = fcntl(opened, F_DUPFD, 60);
  close(opened);
  ASSERT_GE(leaked, 60);
  int slot = child_start_in(nullptr, 
      script(dir, "who.sh", "set -- $(cut -d' ' -f6 /proc/$$/stat); echo \"$$ $1\"; ls /proc/$$/fd\n").c_str());
  ASSERT_GE(slot, 0);
  std::string out = collect(slot);
  close(leaked);
  int pid = 0, session = 0, consumed = 0;
  // %n stores how many characters the two numbers took, so the rest of the output is the
  // descriptor list.
  ASSERT_EQ(sscanf(out.c_str(), "%d %d%n", &pid, &session, &consumed), 2) << out;
  // A process leads its session when the session id equals its pid.
  EXPECT_EQ(session, pid);
  std::string fds = out.substr(size_t(consumed));
  // Searching with the newline keeps a longer number such as 601 from matching.
  EXPECT_EQ(fds.find(std::to_string(leaked) + "\n"), std::string::npos) << fds;
}

// ---- line reader ----

// A source that hands out one prepared chunk per read (the read size limits
// it as a pipe would).
struct Chunks {
  std::vector<std::string> chunks;
  size_t next = 0;
  bool end_after = false;
  // Returns up to size bytes of the current chunk; once every chunk is used it returns -1 when
  // end_after is set, else 0, as an ended or an empty pipe would.
  static int read(void *context, char *buffer, int size) {
    Chunks *c = static_cast<Chunks *>(context);
    if (c->next >= c->chunks.size()) return c->end_after ? -1 : 0;
    std::string &s = c->chunks[c->next];
    int n = std::min(int(s.size()), size);
    memcpy(buffer, s.data(), size_t(n));
    // Erasing what was copied lets a chunk longer than size be handed out over several reads.
    s.erase(0, size_t(n));
    if (s.empty()) ++c->next;
    return n;
  }
};

// Calls the reader n times and records each result: a line, or "-" for none.
std::vector<std::string> lines_of(Chunks chunks, int calls, int capacity = 64) {
  std::vector<char> buffer(static_cast<size_t>(capacity));
  LineReader reader;
  line_reader_init(&reader, buffer.data(), capacity);
  std::vector<std::string> got;
  for (int i = 0; i < calls; ++i)
    got.push_back(line_reader_next(&reader, Chunks::read, &chunks) ? std::string(buffer.data()) : "-");
  return got;
}

TEST(LineReader, SplitsAStreamIntoLines) {
  using V = std::vector<std::string>;
  // With capacity 8 a line holds at most 7 characters plus its zero byte, so "1234567" fits, while
  // the line "0123456789abcdef" yields "-" until skipped to its newline and "ok" comes fourth.
  struct Case {
    const char *name;
    V chunks;
    int calls;
    V expect;
    int capacity;
  } cases[] = {
      {"line then its newline in a shorter read", {"$file /a/b.txt", "\n"}, 2, {"-", "$file /a/b.txt"}, 64},
      {"two lines in one read, second without a read", {"back\n$file x\n"}, 3, {"back", "$file x", "-"}, 64},
      {"CR LF gives an empty line after the text", {"abc\r\nd\n"}, 3, {"abc", "", "d"}, 64},
      {"unfinished rest waits for its line end", {"a\nbc", "d\n"}, 3, {"a", "-", "bcd"}, 64},
      {"bytes of 128 and above stay in the line", {"$file /home/j\xc3\xb6rg/x.inp\n"}, 1, {"$file /home/j\xc3\xb6rg/x.inp"}, 64},
      {"over-long line dropped whole, next line read", {"0123456789", "abcdef\nok\n"}, 4, {"-", "-", "-", "ok"}, 8},
      {"line of capacity minus one fits", {"1234567\n"}, 1, {"1234567"}, 8},
  };
  // In the CR LF case a carriage return ends "abc" by itself, so the line feed after it ends an
  // empty line.
  for (const Case &c : cases) {
    Chunks chunks{c.chunks};
    EXPECT_EQ(lines_of(chunks, c.calls, c.capacity), c.expect) << c.name;
  }
}

TEST(LineReader, FedBytesAreReadWithoutASourceAndEndIsRecorded) {
  char buffer[32];
  LineReader reader;
  line_reader_init(&reader, buffer, sizeof buffer);
  // The source gives "a" and then reports an end with -1.
  Chunks chunks{{"a"}, 0, true};
  EXPECT_EQ(line_reader_next(&reader, Chunks::read, &chunks), 0);
  // Fed bytes join what the reader already holds, so "a" and "b\n" make the one line "ab".
  line_reader_feed(&reader, "b\nc\n", 4);
  ASSERT_EQ(line_reader_next(&reader, Chunks::read, &chunks), 1);
  EXPECT_STREQ(buffer, "ab");
  ASSERT_EQ(line_reader_next(&reader, Chunks::read, &chunks), 1);
  EXPECT_STREQ(buffer, "c");
  // Only with the fed bytes used up does the source's -1 count, giving 0 and setting ended.
  EXPECT_EQ(line_reader_next(&reader, Chunks::read, &chunks), 0);
  EXPECT_EQ(reader.ended, 1);
}

} // namespace
