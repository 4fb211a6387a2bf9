// Safe whole-file replacement (write beside, rename over).
#include "files/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

int file_replace(const char *path, const std::string &text) {
  if (!path || !*path) {
    errno = EINVAL;
    return 0;
  }
  // A symbolic link is written through: its target gets the new text.
  std::string target = path;
  struct stat link;
  // The link chain is resolved to the final file. If realpath fails, the link path itself is used,
  // and rename then replaces the link rather than its target.
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char *real = realpath(path, nullptr)) {
      target = real;
      free(real);
    }
  }
  // An existing target that cannot be written is refused, although the rename alone would need
  // only directory permission.
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
    errno = EACCES;
    return 0;
  }
  // The temporary file sits in the target's directory, so the rename stays on one filesystem.
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return 0;
  mode_t mask = umask(0);
  umask(mask);
  struct stat old;
  // The file keeps the old file's mode bits. A new file gets 0666 less the umask, in place of
  // mkstemp's own mode.
  fchmod(fd, stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += (size_t)n;
  }
  int err = errno;
  bool ok = done == text.size() && fsync(fd) == 0;
  if (!ok) err = errno ? errno : EIO;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  // On failure the temporary file is removed, and errno is set back to the first error.
  if (!ok) {
    unlink(temp.c_str());
    errno = err;
  }
  return ok ? 1 : 0;
}
