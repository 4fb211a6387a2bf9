// velmora_open's check of the name a user gives in a dialog, and the answer
// line it makes, on arbitrary names: the first byte picks the dialog (Open
// or Save, kind) and whether the name lies in a scratch folder that holds a
// file, a folder and a long chain of folders. Whatever the name, an answer
// is the whole name (with the kind's extension at most) on one line that
// velmora's reply reader takes back unchanged; every other verdict answers
// nothing.
#include "process/child.h"
#include "process/chooser.h"
#include "process/open_protocol.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The scratch folder: "a.inp", "sub/", and folders nested to 1,000
// characters ("d/", "d/dd..."); removed at exit.
const std::string &scratch() {
  static std::string dir;
  if (dir.empty()) {
    char name[] = "/tmp/velmora_fuzz_answers_XXXXXX";
    if (!mkdtemp(name)) abort();
    dir = name;
    FILE *f = fopen((dir + "/a.inp").c_str(), "w");
    if (f) fclose(f);
    mkdir((dir + "/sub").c_str(), 0755);
    std::string deep = dir + "/d";
    mkdir(deep.c_str(), 0755);
    while (deep.size() < 1000) {
      deep += "/" + std::string(200, 'd');
      mkdir(deep.c_str(), 0755);
    }
    atexit([] {
      nftw(dir.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
    });
  }
  return dir;
}

const char *const kExtensions[] = {"inp", "pdb", "exf", "exf", "txt", "xyz"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint8_t choice = data[0];
  std::string typed(reinterpret_cast<const char *>(data + 1), size - 1);
  typed.erase(std::find(typed.begin(), typed.end(), '\0'), typed.end());
  if (choice & 0x10) typed = scratch() + "/" + typed;
  OpenDialogRequest r{};
  r.save = choice & 1;
  r.kind = ((choice >> 1) & 7) % 6;
  r.extension = kExtensions[r.kind];
  char path[kOpenPathMax];
  memset(path, 'z', sizeof path);
  OpenVerdict verdict = open_check_answer(&r, typed.c_str(), path, sizeof path);
  size_t length = strnlen(path, sizeof path);
  assert(length < sizeof path);
  if (verdict != kVerdictAnswer && verdict != kVerdictAskReplace) {
    assert(length == 0);
    return 0;
  }
  // The whole name, or the name and the extension: never a cut one.
  std::string answered(path, length);
  assert(answered == typed || answered == typed + "." + r.extension);
  for (unsigned char ch : answered) assert(ch >= 32 && ch != 127);

  // The answer line as velmora_open writes it, read back as velmora reads it.
  std::string line = std::string(r.save ? "back\n" : "") + "$file " + answered + "\n";
  static char reply[kChooserReplyMax];
  LineReader reader;
  line_reader_init(&reader, reply, kChooserReplyMax);
  line_reader_feed(&reader, line.data(), int(line.size()));
  struct NoMore {
    static int read(void *, char *, int) { return -1; }
  };
  bool got = false;
  while (line_reader_next(&reader, NoMore::read, nullptr)) {
    if (strncmp(reply, "$file ", 6) != 0) continue;
    assert(std::string(reply + 6) == answered);
    got = true;
  }
  assert(got);
  return 0;
}
