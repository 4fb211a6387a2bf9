#include "process/open_protocol.h"

#include <cctype>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

// The filter sets, in the order the dialogs list them.
const OpenFilter kSet0[] = {{"INP Files (.inp)", "*.inp"},
                            {"PDB Files (.pdb)", "*.pdb"},
                            {"Text Files (.txt)", "*.txt"},
                            {"All Files (*.*)", "*.*"}};
const OpenFilter kSet1[] = {{"Velmora EXAFS Files (.exf)", "*.exf"},
                            {"Data Files (.dat)", "*.dat"},
                            {"Formatted Files (.frm)", "*.frm"},
                            {"EDG Files (.edg)", "*.edg"},
                            {"Text Files", "*.txt"},
                            {"All Files (*.*)", "*.*"}};
const OpenFilter kSet2[] = {{"Text Files (.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
const OpenFilter kSet3[] = {{"XYZ Files (.xyz)", "*.xyz"}, {"All Files (*.*)", "*.*"}};

struct FilterSet {
  const OpenFilter *pairs;
  int count;
};
const FilterSet kSets[] = {{kSet0, 4}, {kSet1, 6}, {kSet2, 2}, {kSet3, 2}};

// Start index 0 is the custom filter; k >= 1 is the k-th pair of the set.
struct KindSettings {
  const char *open_title;
  const char *save_title;
  int set;
  int open_index;
  int save_index;
  const char *extension;
  bool custom; // passes its side's custom filter
};
const KindSettings kKinds[] = {
    {"Open INP File", "Save INP File", 0, 1, 1, "inp", false},
    {"Open PDB File", "Save PDB File", 0, 2, 2, "pdb", false},
    {"Open EXAFS Data File", "Save EXAFS Data File", 1, 0, 1, "exf", true},
    {"Open EXAFS and Fit File", "Open EXAFS and Fit File", 1, 0, 0, "exf", false},
    {"Open Text File", "Save Text File", 2, 1, 1, "txt", false},
    {"Open XYZ File", "Save XYZ File", 3, 1, 1, "xyz", false},
};

struct Word {
  const char *word;
  bool save;
  int kind;
};
const Word kWords[] = {
    {"openinp", false, kOpenInp},        {"openpdb", false, kOpenPdb},
    {"opendata", false, kOpenData},      {"opendatafit", false, kOpenDataFit},
    {"opentext", false, kOpenText},      {"saveinp", true, kOpenInp},
    {"savepdb", true, kOpenPdb},         {"savedata", true, kOpenData},
    {"savedatafit", true, kOpenDataFit}, {"savetext", true, kOpenText},
    {"savexyz", true, kOpenXyz},
};

const char kCustomName[] = "Default";
const char kCustomStart[] = "*.exf";

void copy_text(char *to, int size, const char *from) {
  strncpy(to, from, size_t(size) - 1);
  to[size - 1] = 0;
}

void answer(FILE *out, const char *text) {
  fputs(text, out);
  fflush(out);
}

void run_dialog(OpenState *state, const Word &w, const char *argument, OpenShowDialog show, void *context,
                FILE *out) {
  const KindSettings &k = kKinds[w.kind];
  const FilterSet &set = kSets[k.set];
  OpenDialogRequest r{};
  r.save = w.save;
  r.kind = w.kind;
  r.title = w.save ? k.save_title : k.open_title;
  r.extension = k.extension;
  r.initial_dir = state->initial_dir;
  r.proposed_name = w.save ? open_proposed_name(argument) : "";
  int index = w.save ? k.save_index : k.open_index;
  if (k.custom) {
    r.custom_pattern = state->custom_pattern[w.save ? 1 : 0];
    r.filters[r.filter_count++] = {kCustomName, r.custom_pattern};
    r.selected = index;
  } else {
    r.selected = index > 0 ? index - 1 : 0;
  }
  for (int i = 0; i < set.count; ++i) r.filters[r.filter_count++] = set.pairs[i];

  char path[kOpenPathMax] = {};
  if (!show || !show(&r, path, sizeof path, context) || !path[0]) {
    answer(out, "$cancel\n");
    return;
  }
  // One write for the whole answer, so that velmora never sees half of it.
  char text[kOpenPathMax + 32];
  snprintf(text, sizeof text, "%s$file %s\n", w.save ? "back\n" : "", path);
  answer(out, text);
}

} // namespace

void open_state_init(OpenState *state) {
  state->initial_dir[0] = 0;
  for (auto &pattern : state->custom_pattern) copy_text(pattern, kOpenFilterMax, kCustomStart);
}

const char *open_proposed_name(const char *argument) {
  if (!argument || static_cast<unsigned char>(argument[0]) < '0') return "";
  return argument;
}

void open_add_extension(char *path, int size, const char *extension) {
  if (!path[0] || !extension || !extension[0]) return;
  const char *slash = strrchr(path, '/');
  const char *base = slash ? slash + 1 : path;
  if (!base[0] || strchr(base, '.')) return;
  size_t length = strlen(path);
  if (length + 1 + strlen(extension) + 1 > size_t(size)) return;
  path[length] = '.';
  strcpy(path + length + 1, extension);
}

namespace {

bool is_file(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && !S_ISDIR(s.st_mode);
}

bool is_folder(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// path with "." and extension when its last component has no dot.
std::string with_extension(const std::string &path, const char *extension) {
  size_t slash = path.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (base >= path.size() || path.find('.', base) != std::string::npos || !extension || !extension[0]) return path;
  return path + "." + extension;
}

} // namespace

OpenVerdict open_check_answer(const OpenDialogRequest *request, const char *typed, char *path, int size) {
  if (size > 0) path[0] = 0;
  std::string name = typed ? typed : "";
  size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.find_first_of("*?") != std::string::npos) return kVerdictPattern;
  // The answer is one line: a name holding a line end (or any control
  // character) would reach velmora cut short, naming another file.
  for (unsigned char ch : name)
    if (ch < 32 || ch == 127) return kVerdictControl;
  std::string chosen;
  OpenVerdict verdict = kVerdictAnswer;
  if (!request->save) {
    // A name without extension that does not exist is tried with one.
    chosen = name;
    if (!is_file(chosen)) chosen = with_extension(name, request->extension);
    if (!is_file(chosen)) return kVerdictNoFile;
  } else {
    chosen = with_extension(name, request->extension);
    if (!is_folder(folder_of(chosen))) return kVerdictNoFolder;
    if (is_folder(chosen)) return kVerdictFolder;
    if (is_file(chosen)) verdict = kVerdictAskReplace;
  }
  if (size <= 0 || chosen.size() >= size_t(size)) return kVerdictTooLong;
  memcpy(path, chosen.c_str(), chosen.size() + 1);
  return verdict;
}

void open_pattern_any_case(const char *pattern, char *out, int size) {
  int n = 0;
  bool in_brackets = false;
  for (const char *c = pattern; *c; ++c) {
    unsigned char ch = static_cast<unsigned char>(*c);
    char piece[5] = {*c, 0};
    if (in_brackets) {
      // "]" right after "[" or "[!" is a member, not the end.
      if (ch == ']' && c[-1] != '[' && !(c[-1] == '!' && c[-2] == '[')) in_brackets = false;
    } else if (ch == '[') {
      in_brackets = true;
    } else if (ch < 128 && isalpha(ch)) {
      snprintf(piece, sizeof piece, "[%c%c]", tolower(ch), toupper(ch));
    }
    int length = int(strlen(piece));
    if (n + length >= size) break;
    memcpy(out + n, piece, size_t(length));
    n += length;
  }
  out[n] = 0;
}

int open_handle_line(OpenState *state, const char *line, OpenShowDialog show, void *context, FILE *out) {
  char work[kOpenWorkMax + 1];
  copy_text(work, sizeof work, line);
  // The word is what precedes the first blank, the argument what follows.
  char *blank = strchr(work, ' ');
  const char *argument = "";
  if (blank) {
    *blank = 0;
    argument = blank + 1;
  }
  if (strcmp(work, "exit") == 0) return 1;
  if (strcmp(work, "setdir") == 0) {
    copy_text(state->initial_dir, kOpenDirMax, argument);
    return 0;
  }
  for (const Word &w : kWords)
    if (strcmp(work, w.word) == 0) {
      run_dialog(state, w, argument, show, context, out);
      break;
    }
  return 0;
}
