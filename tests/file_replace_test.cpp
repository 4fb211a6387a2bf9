// Replacing a file: the targets a user may name (plain, read-only, linked,
// missing, devices and pipes), a full disk and a failing writer, and what is
// left on disk after each.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

TEST(FileReplace, DevicesAndPipesAreWrittenInPlace) {
  std::string device = null_device();
  struct stat before, after;
  ASSERT_EQ(stat(device.c_str(), &before), 0);
  EXPECT_EQ(file_replace_bytes(device.c_str(), "new\n", 4, 0), 0) << std::strerror(errno);
  ASSERT_EQ(lstat(device.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  if (device != "/dev/null") {
    // nothing was made beside it
    EXPECT_EQ(files_in(device.substr(0, device.rfind('/'))), std::set<std::string>{"null"});
  }

  // A pipe reached through its /proc link, as /dev/stdout reaches one.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
  EXPECT_EQ(file_replace_bytes(path.c_str(), "through the pipe\n", 17, 0), 0) << std::strerror(errno);
  close(ends[1]);
  char got[64] = {};
  EXPECT_EQ(read(ends[0], got, sizeof got - 1), 17);
  close(ends[0]);
  EXPECT_STREQ(got, "through the pipe\n");

  // An existing device is still an existing name for a new-only write.
  errno = 0;
  EXPECT_EQ(file_replace_bytes(device.c_str(), "x", 1, kReplaceNew), -1);
  EXPECT_EQ(errno, EEXIST);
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
