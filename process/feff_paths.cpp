/*
 * Finds the path files of a FEFF run folder and copies them into a "-paths" folder beside a saved
 * chi file. feff_save_path_files gets the sorted names from feff_path_files, derives the target
 * folder with feff_paths_folder, creates it or accepts an existing directory, then reads each file
 * whole and replaces its copy through file_replace_bytes. *failed always names the folder or file
 * being worked on, so a failure leaves it set, and it is cleared only after every copy succeeds.
 */
#include "process/feff_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_replace.h"

namespace {

// "feff0012.dat" passes (four digits, then exactly ".dat"); "feff12.dat" and "feff0012.dat.bak"
// fail.
bool is_path_file(const char *name) {
  if (!strcmp(name, "files.dat") || !strcmp(name, "list.dat")) return true;
  if (strncmp(name, "feff", 4) != 0) return false;
  const char *p = name + 4;
  int digits = 0;
  while (*p >= '0' && *p <= '9') p++, digits++;
  return digits >= 4 && !strcmp(p, ".dat");
}

// The whole file, or false with errno.
bool read_whole(const std::string &path, std::string *out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  bool bad = ferror(f);
  fclose(f);
  // Sets errno to EIO so a read error leaves the caller a meaningful errno rather than whatever
  // errno held before.
  if (bad) errno = EIO;
  return !bad;
}

} // namespace

std::vector<std::string> feff_path_files(const char *folder) {
  std::vector<std::string> names;
  DIR *d = folder ? opendir(folder) : nullptr;
  if (!d) return names;
  while (const dirent *e = readdir(d)) {
    if (!is_path_file(e->d_name)) continue;
    struct stat st;
    std::string path = std::string(folder) + "/" + e->d_name;
    // stat follows links, and a name is kept only when the target is a regular file, so a folder
    // named like a path file is skipped.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(e->d_name);
  }
  closedir(d);
  // readdir returns entries in no fixed order, so sorting gives the stated name order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string feff_paths_folder(const char *chi_path) {
  std::string path = chi_path ? chi_path : "";
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // A leading dot (a hidden name) is part of the stem.
  if (dot != std::string::npos && dot > start) path.resize(dot);
  return path + "-paths";
}

int feff_save_path_files(const char *run_folder, const char *chi_path, std::string *failed) {
  std::vector<std::string> names = feff_path_files(run_folder);
  if (names.empty()) return 0;
  std::string folder = feff_paths_folder(chi_path);
  *failed = folder;
  // An existing entry counts as success only when it is a directory; anything else fails with
  // ENOTDIR.
  if (mkdir(folder.c_str(), 0777) != 0) {
    struct stat st;
    if (errno != EEXIST) return -1;
    if (stat(folder.c_str(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return -1;
    }
  }
  int copied = 0;
  for (const std::string &name : names) {
    std::string text, target = folder + "/" + name;
    *failed = target;
    if (!read_whole(std::string(run_folder) + "/" + name, &text)) return -1;
    if (file_replace_bytes(target.c_str(), text.data(), text.size(), kReplaceDefault) != 0) return -1;
    copied++;
  }
  failed->clear();
  return copied;
}
