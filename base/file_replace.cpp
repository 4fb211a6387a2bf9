#include "base/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;
// Characters of the target's name kept in the temporary file's name, so
// that the suffix never makes a name longer than a folder entry may be.
constexpr size_t kTemporaryStemMax = 200;

// The folder part of `path` with its final slash ("" for a bare name).
std::string folder_prefix(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the name the chain ends at, which
// need not exist (a dangling link names the file to create). Returns 0,
// or -1 with errno.
int follow_links(const char *path, std::string &target) {
  target = path;
  for (int hop = 0;; hop++) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (hop == kMaxLinkHops) {
      errno = ELOOP;
      return -1;
    }
    char link[PATH_MAX];
    ssize_t n = readlink(target.c_str(), link, sizeof link);
    if (n < 0) return -1;
    if (static_cast<size_t>(n) >= sizeof link) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::string next(link, static_cast<size_t>(n));
    target = next[0] == '/' ? next : folder_prefix(target) + next;
  }
}

// Gives the new file the old one's owner and group where the process may:
// only root gives a file away, others may still keep the group.
void keep_owner(int fd, const struct stat &old) {
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return;
  if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
}

// The mode a plain create gives: 0666 less the umask.
mode_t creation_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A file that is synced at the end is handed to the disk while it is still
// being written: every few megabytes the written range is queued for
// writeback, so the closing fsync waits only for the last part instead of
// the whole file.
constexpr off_t kWritebackChunk = off_t{4} << 20;

struct SyncedStream {
  int fd;
  off_t written;  // bytes written so far
  off_t queued;   // bytes queued for writeback so far
};

ssize_t synced_write(void *cookie, const char *data, size_t size) {
  SyncedStream &s = *static_cast<SyncedStream *>(cookie);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(s.fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  s.written += static_cast<off_t>(done);
  if (s.written - s.queued >= kWritebackChunk) {
    // Only a hint: a file system without it still gets the fsync.
    sync_file_range(s.fd, s.queued, s.written - s.queued, SYNC_FILE_RANGE_WRITE);
    s.queued = s.written;
  }
  return static_cast<ssize_t>(done);
}

// Runs the writer on `fd`, flushes, syncs when asked and closes `fd`.
// Returns 0, or -1 with errno of the first failure.
int write_and_close(int fd, FileWriter writer, void *context, bool sync) {
  SyncedStream stream = {fd, 0, 0};
  cookie_io_functions_t io = {nullptr, synced_write, nullptr, nullptr};
  FILE *file = sync ? fopencookie(&stream, "w", io) : fdopen(fd, "w");
  if (!file) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  setvbuf(file, nullptr, _IOFBF, size_t{1} << 16);
  errno = 0;
  int failed = writer(file, context) != 0;
  int saved = errno;
  if (!failed && fflush(file) != 0) failed = 1, saved = errno;
  if (!failed && ferror(file)) failed = 1, saved = errno;
  if (!failed && sync && fsync(fd) != 0) failed = 1, saved = errno;
  if (fclose(file) != 0 && !failed) failed = 1, saved = errno;
  // The cookie stream leaves the descriptor to its owner.
  if (sync && close(fd) != 0 && !failed) failed = 1, saved = errno;
  if (!failed) return 0;
  errno = saved ? saved : EIO;
  return -1;
}

// A file reached only through a link to an open descriptor: written where
// it is, nothing to rename.
int write_in_place(const char *path, int extra_flags, FileWriter writer, void *context) {
  int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | extra_flags);
  if (fd < 0) return -1;
  return write_and_close(fd, writer, context, false);
}

// Whether `reached` (what the target's name leads to) is this program's own
// standard output.
bool is_standard_output(const struct stat &reached) {
  struct stat out;
  return fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == reached.st_dev && out.st_ino == reached.st_ino;
}

// The program's standard output, written on a descriptor of its own.
int write_standard_output(FileWriter writer, void *context) {
  int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return -1;
  return write_and_close(fd, writer, context, false);
}

// Temporary files are named ".TARGET.velmora-XXXXXX" (mkostemp's six
// characters from [A-Za-z0-9]).
constexpr char kTemporaryMark[] = ".velmora-";
constexpr size_t kTemporaryMarkLength = sizeof kTemporaryMark - 1;
constexpr int kTemporaryRandom = 6;
// A temporary file untouched for this long belongs to a write that never
// finished: no write takes a day.
constexpr time_t kStaleSeconds = 24 * 60 * 60;

bool is_temporary_name(const char *name) {
  size_t length = std::strlen(name);
  if (name[0] != '.' || length < 2 + kTemporaryMarkLength + kTemporaryRandom) return false;
  const char *mark = name + length - kTemporaryRandom - kTemporaryMarkLength;
  if (std::memcmp(mark, kTemporaryMark, kTemporaryMarkLength) != 0) return false;
  for (const char *c = mark + kTemporaryMarkLength; *c; c++)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))) return false;
  return true;
}

// Removes this user's temporary files in `folder` ("" for the current one)
// that a killed write left behind: regular files named as ours, not
// changed for a day. A file another program is writing now is younger.
void remove_stale_temporaries(const std::string &folder) {
  int dir_fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR *dir = fdopendir(dir_fd);
  if (!dir) {
    close(dir_fd);
    return;
  }
  time_t now = time(nullptr);
  while (struct dirent *entry = readdir(dir)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat st;
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime < kStaleSeconds) continue;
    unlinkat(dir_fd, entry->d_name, 0);
  }
  closedir(dir);
}

// Makes the name the file's entry reaches the folder's disk too; a folder
// that cannot be synced does not undo the write.
void sync_folder(const std::string &path) {
  std::string folder = folder_prefix(path);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Moves `temporary` to `target`; with `new_only` an existing `target` is
// never replaced (EEXIST).
int move_into_place(const std::string &temporary, const std::string &target, bool new_only) {
  if (!new_only) return rename(temporary.c_str(), target.c_str());
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without the no-replace rename: a hard link refuses an
  // existing name too.
  if (link(temporary.c_str(), target.c_str()) != 0) return -1;
  unlink(temporary.c_str());
  return 0;
}

struct Bytes {
  const void *data;
  size_t size;
};

int write_bytes(FILE *file, void *context) {
  const Bytes *bytes = static_cast<const Bytes *>(context);
  if (bytes->size && fwrite(bytes->data, 1, bytes->size, file) != bytes->size) return -1;
  return 0;
}

}  // namespace

int file_replace(const char *path, FileWriter writer, void *context, int flags) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  bool new_only = (flags & kReplaceNew) != 0;
  std::string target = path;
  struct stat old;
  bool have_old = false;
  if (new_only) {
    // The name itself must be free: a link there counts as a file.
    if (lstat(path, &old) == 0) {
      errno = EEXIST;
      return -1;
    }
    if (errno != ENOENT) return -1;
  } else {
    struct stat reached;
    bool exists = stat(path, &reached) == 0;
    if (!exists && errno != ENOENT) return -1;
    if (exists && S_ISDIR(reached.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    if (exists && !S_ISREG(reached.st_mode)) {
      if (is_standard_output(reached)) return write_standard_output(writer, context);
      // Opening a pipe would wait for a reader, a device may do anything.
      errno = kReplaceNotRegular;
      return -1;
    }
    if (follow_links(path, target) != 0) return -1;
    have_old = lstat(target.c_str(), &old) == 0;
    if (exists && !(have_old && old.st_dev == reached.st_dev && old.st_ino == reached.st_ino)) {
      // The link reaches a file that has no name of its own (the way
      // /proc/self/fd links name a deleted file): only in place reaches it.
      return write_in_place(path, O_TRUNC, writer, context);
    }
    if (have_old) {
      // Renaming over a file needs only the folder's permission, and root
      // may write any file: a file kept read-only on purpose is refused
      // from its mode bits.
      if ((old.st_mode & 0222) == 0) {
        errno = EACCES;
        return -1;
      }
      if (access(target.c_str(), W_OK) != 0) return -1;
    }
  }

  std::string folder = folder_prefix(target);
  remove_stale_temporaries(folder);
  std::string stem = target.substr(folder.size(), kTemporaryStemMax);
  std::string temporary = folder + "." + stem + kTemporaryMark + "XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (have_old) {
    // The owner first: changing it clears set-id bits that the mode restores.
    keep_owner(fd, old);
    fchmod(fd, old.st_mode & 07777);
  } else {
    fchmod(fd, creation_mode());
  }
  if (write_and_close(fd, writer, context, true) != 0 || move_into_place(temporary, target, new_only) != 0) {
    int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return -1;
  }
  sync_folder(target);
  return 0;
}

int file_replace_bytes(const char *path, const void *data, size_t size, int flags) {
  Bytes bytes{data, size};
  return file_replace(path, write_bytes, &bytes, flags);
}

const char *file_replace_reason(int error) {
  return error == kReplaceNotRegular ? "not a regular file" : strerror(error);
}
