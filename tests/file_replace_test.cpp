// Replacing a file: the targets a user may name (plain, read-only, linked,
// missing, devices and pipes), a full disk, a failing writer and a killed
// one, and what is left on disk after each.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_replace.h"
#include "support/test_support.h"

namespace {

std::set<std::string> files_in(const std::string &dir) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

mode_t mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool is_link(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void old_file(const std::string &dir, const char *name, mode_t mode) {
  write_file_text(dir + "/" + name, "old\n");
  ASSERT_EQ(chmod((dir + "/" + name).c_str(), mode), 0);
}

TEST(FileReplace, TargetsAUserMayName) {
  umask(022);
  struct Case {
    const char *what;
    void (*setup)(const std::string &dir);
    const char *path;  // relative to the scratch folder
    int flags;
    int error;           // errno expected, 0 when the write succeeds
    const char *holder;  // the file that holds the content afterwards
    const char *content;
    mode_t mode;
    const char *link;  // a name that must still be a symbolic link
  };
  const Case cases[] = {
      {"new file", [](const std::string &) {}, "f", 0, 0, "f", "new\n", 0644, nullptr},
      {"regular file keeps its mode", [](const std::string &d) { old_file(d, "f", 0600); }, "f", 0, 0, "f", "new\n",
       0600, nullptr},
      {"read-only file is refused, for root too", [](const std::string &d) { old_file(d, "f", 0444); }, "f", 0,
       EACCES, "f", "old\n", 0444, nullptr},
      {"symlink is written through",
       [](const std::string &d) {
         old_file(d, "real", 0640);
         ASSERT_EQ(symlink("real", (d + "/link").c_str()), 0);
       },
       "link", 0, 0, "real", "new\n", 0640, "link"},
      {"read-only file behind a symlink is refused",
       [](const std::string &d) {
         old_file(d, "real", 0440);
         ASSERT_EQ(symlink("real", (d + "/link").c_str()), 0);
       },
       "link", 0, EACCES, "real", "old\n", 0440, "link"},
      {"chain of links into a subfolder",
       [](const std::string &d) {
         std::filesystem::create_directory(d + "/sub");
         old_file(d, "sub/real", 0664);
         ASSERT_EQ(symlink("real", (d + "/sub/inner").c_str()), 0);
         ASSERT_EQ(symlink("sub/inner", (d + "/outer").c_str()), 0);
       },
       "outer", 0, 0, "sub/real", "new\n", 0664, "outer"},
      {"dangling symlink creates its target",
       [](const std::string &d) { ASSERT_EQ(symlink("made", (d + "/link").c_str()), 0); }, "link", 0, 0, "made",
       "new\n", 0644, "link"},
      {"missing folder", [](const std::string &) {}, "no/such/f", 0, ENOENT, nullptr, nullptr, 0, nullptr},
      {"folder in the way", [](const std::string &d) { std::filesystem::create_directory(d + "/f"); }, "f", 0,
       EISDIR, nullptr, nullptr, 0, nullptr},
      {"no-replace on a free name", [](const std::string &) {}, "f", kReplaceNew, 0, "f", "new\n", 0644, nullptr},
      {"no-replace on an existing file", [](const std::string &d) { old_file(d, "f", 0644); }, "f", kReplaceNew,
       EEXIST, "f", "old\n", 0644, nullptr},
      {"no-replace on a dangling link",
       [](const std::string &d) { ASSERT_EQ(symlink("made", (d + "/link").c_str()), 0); }, "link", kReplaceNew,
       EEXIST, nullptr, nullptr, 0, "link"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = scratch_dir();
    c.setup(dir);
    std::set<std::string> names = files_in(dir);
    if (c.error == 0 && c.holder && !std::strchr(c.holder, '/')) names.insert(c.holder);
    errno = 0;
    int rc = file_replace_bytes((dir + "/" + c.path).c_str(), "new\n", 4, c.flags);
    int error = errno;
    if (c.error) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(error, c.error) << std::strerror(error);
    } else {
      EXPECT_EQ(rc, 0) << std::strerror(error);
    }
    if (c.holder) {
      EXPECT_EQ(read_file_text(dir + "/" + c.holder), c.content);
      EXPECT_EQ(mode_of(dir + "/" + c.holder), c.mode);
    }
    if (c.link) {
      EXPECT_TRUE(is_link(dir + "/" + c.link));
    }
    // no temporary file is left, whatever happened
    EXPECT_EQ(files_in(dir), names);
  }
}

TEST(FileReplace, ReplacingKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  std::string dir = scratch_dir();
  std::string path = dir + "/f";
  old_file(dir, "f", 0640);
  ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(file_replace_bytes(path.c_str(), "new\n", 4, 0), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A null device to write to. Root gets a private one in a scratch folder:
// were the code wrong, the system's /dev/null must not be what it replaces.
// Others cannot replace /dev/null and use it.
std::string null_device() {
  std::string path = scratch_dir() + "/null";
  if (geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return path;
  return "/dev/null";
}

// A named pipe that no one reads, a socket and a device are refused at
// once (opening the pipe for writing would wait for a reader for ever);
// each stays what it was and nothing is made beside it.
TEST(FileReplace, OnlyRegularFilesAreReplaced) {
  // A hang is a failure, not a stuck test run.
  alarm(60);
  std::string dir = scratch_dir();
  std::string fifo = dir + "/fifo", socket_path = dir + "/socket";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(symlink("fifo", (dir + "/link").c_str()), 0);
  std::string device = null_device();
  for (const std::string &path : {fifo, socket_path, dir + "/link", device}) {
    SCOPED_TRACE(path);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    errno = 0;
    EXPECT_EQ(file_replace_bytes(path.c_str(), "new\n", 4, 0), -1);
    EXPECT_EQ(errno, kReplaceNotRegular);
    EXPECT_STREQ(file_replace_reason(errno), "not a regular file");
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // and for a new-only write it is a name that exists
    EXPECT_EQ(file_replace_bytes(path.c_str(), "new\n", 4, kReplaceNew), -1);
    EXPECT_EQ(errno, EEXIST);
  }
  close(listener);
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"fifo", "socket", "link"}));
  if (device != "/dev/null") {
    EXPECT_EQ(files_in(device.substr(0, device.rfind('/'))), std::set<std::string>{"null"});
  }
  EXPECT_STREQ(file_replace_reason(ENOENT), std::strerror(ENOENT));
  alarm(0);
}

// The program's own standard output is written where it is, whether it is
// a pipe or a terminal: "-save=/dev/stdout | grep" reads the text.
TEST(FileReplace, StandardOutputIsWrittenInPlace) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    _exit(file_replace_bytes("/dev/stdout", "through the pipe\n", 17, 0) == 0 ? 0 : 1);
  }
  close(ends[1]);
  char got[64] = {};
  size_t n = 0;
  for (ssize_t r; (r = read(ends[0], got + n, sizeof got - 1 - n)) > 0;) n += size_t(r);
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_STREQ(got, "through the pipe\n");
}

// A write killed before it finished leaves its temporary file: hidden and
// named after the target. A later write to the same folder removes such
// files once they are a day old, and leaves younger ones (another program
// may be writing) and the user's own files alone.
int writer_that_waits(FILE *file, void *context) {
  std::fputs("half of it\n", file);
  std::fflush(file);
  int ready = *static_cast<int *>(context);
  (void)!write(ready, "x", 1);
  pause();
  return 0;
}

TEST(FileReplace, AKilledWriteLeavesARecognisableTemporaryRemovedADayLater) {
  std::string dir = scratch_dir();
  std::string path = dir + "/model.inp";
  old_file(dir, "model.inp", 0644);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    _exit(file_replace(path.c_str(), writer_that_waits, &ready[1], 0) == 0 ? 0 : 1);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  std::set<std::string> names = files_in(dir);
  names.erase("model.inp");
  ASSERT_EQ(names.size(), 1u);
  std::string left = *names.begin();
  EXPECT_EQ(left.rfind(".model.inp.velmora-", 0), 0u) << left;
  EXPECT_EQ(left.size(), std::string(".model.inp.velmora-XXXXXX").size()) << left;
  EXPECT_EQ(read_file_text(path), "old\n");

  // A day and a minute old; beside it one that is fresh and the user's own
  // files with names like it.
  struct timespec old_times[2] = {{time(nullptr) - 24 * 3600 - 60, 0}, {time(nullptr) - 24 * 3600 - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/" + left).c_str(), old_times, 0), 0);
  write_file_text(dir + "/.fresh.inp.velmora-abc123", "being written\n");
  for (const char *mine : {"notes.velmora-abc123", ".notes.velmora-ab", ".notes.velmora-ab_123"}) {
    write_file_text(dir + "/" + mine, "mine\n");
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/" + mine).c_str(), old_times, 0), 0);
  }
  EXPECT_EQ(file_replace_bytes((dir + "/other.inp").c_str(), "new\n", 4, 0), 0);
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"model.inp", "other.inp", ".fresh.inp.velmora-abc123",
                                                  "notes.velmora-abc123", ".notes.velmora-ab",
                                                  ".notes.velmora-ab_123"}));
}

// The writer's own failure: what it says is what the caller hears.
int failing_writer(FILE *file, void *) {
  std::fputs("half of it\n", file);
  std::fflush(file);
  errno = EIO;
  return -1;
}

TEST(FileReplace, AFailingWriteLeavesTheOldFile) {
  std::string dir = scratch_dir();
  std::string path = dir + "/f";
  old_file(dir, "f", 0644);
  errno = 0;
  EXPECT_EQ(file_replace(path.c_str(), failing_writer, nullptr, 0), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(read_file_text(path), "old\n");
  EXPECT_EQ(files_in(dir), std::set<std::string>{"f"});
}

// A new-only write whose name is taken while it writes (another program
// saving under the same name) does not replace what appeared.
int writer_racing_another_program(FILE *file, void *context) {
  write_file_text(*static_cast<const std::string *>(context), "the other program's\n");
  return std::fputs("mine\n", file) < 0 ? -1 : 0;
}

TEST(FileReplace, NewOnlyNeverReplacesANameTakenMeanwhile) {
  std::string dir = scratch_dir();
  std::string path = dir + "/out.ave";
  errno = 0;
  EXPECT_EQ(file_replace(path.c_str(), writer_racing_another_program, &path, kReplaceNew), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_file_text(path), "the other program's\n");
  EXPECT_EQ(files_in(dir), std::set<std::string>{"out.ave"});
}

TEST(FileReplace, AFullDiskLeavesTheOldFile) {
  std::string dir = scratch_dir() + "/small";
  std::filesystem::create_directory(dir);
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  std::string path = dir + "/f";
  old_file(dir, "f", 0644);
  std::string big(256 * 1024, 'x');
  errno = 0;
  EXPECT_EQ(file_replace_bytes(path.c_str(), big.data(), big.size(), 0), -1);
  EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
  EXPECT_EQ(read_file_text(path), "old\n");
  EXPECT_EQ(files_in(dir), std::set<std::string>{"f"});
  // and once space is free again the same call succeeds
  std::string fits(1000, 'y');
  EXPECT_EQ(file_replace_bytes(path.c_str(), fits.data(), fits.size(), 0), 0);
  EXPECT_EQ(read_file_text(path), fits);
  umount2(dir.c_str(), MNT_DETACH);
}

}  // namespace
