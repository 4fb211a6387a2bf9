/*
 * Finds the window program from the folder of the batch program's path, trying the build layout
 * and then the installed one, and returns the first candidate that is executable, or "" when
 * neither is or the path has no folder.
 */
#include "shell/window_exec.h"

#include <unistd.h>

std::string window_program_for(const std::string &self) {
  size_t slash = self.rfind('/');
  if (slash == std::string::npos) return "";
  std::string folder = self.substr(0, slash + 1);
  // Build folder first (build/velmora → build/libexec/velmora/velmora),
  // then an installed tree (prefix/bin/velmora → prefix/libexec/velmora/velmora).
  for (const char *place : {"libexec/velmora/velmora", "../libexec/velmora/velmora"}) {
    std::string candidate = folder + place;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string window_program_path() {
  char self[4096];
  // readlink writes no terminator, so one byte is kept back for the '\0' added below; failure
  // gives "".
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = '\0';
  return window_program_for(self);
}
