#include "process/open_protocol.h"

#include <cctype>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

// Filters, by the files each dialog is for. A pattern may list several
// globs separated by ";".
constexpr OpenFilter kInp = {"INP Files (.inp)", "*.inp"};
constexpr OpenFilter kPdb = {"PDB Files (.pdb)", "*.pdb"};
constexpr OpenFilter kText = {"Text Files (.txt)", "*.txt"};
constexpr OpenFilter kAll = {"All Files (*.*)", "*.*"};
constexpr OpenFilter kChi = {"chi Files (.chi .chik)", "*.chi;*.chik"};
constexpr OpenFilter kDat = {"Data Files (.dat)", "*.dat"};
constexpr OpenFilter kXdi = {"XDI Files (.xdi)", "*.xdi"};
constexpr OpenFilter kCsv = {"CSV Files (.csv)", "*.csv"};
constexpr OpenFilter kExf = {"Velmora EXAFS Files (.exf)", "*.exf"};
constexpr OpenFilter kXyz = {"XYZ Files (.xyz)", "*.xyz"};
constexpr OpenFilter kPng = {"PNG Images (.png)", "*.png"};
constexpr OpenFilter kSvg = {"SVG Images (.svg)", "*.svg"};

struct FilterSet {
  OpenFilter pairs[kOpenMaxFilters - 1];
  int count;
};
const FilterSet kSetStructure = {{kInp, kPdb, kText, kAll}, 4};
// Measured data: first what the data dialog's custom filter starts as.
const FilterSet kSetData = {{kChi, kDat, kXdi, kText, kCsv, kAll}, 6};
const FilterSet kSetColumns = {{kDat, kExf, kText, kAll}, 4}; // column files velmora writes
const FilterSet kSetText = {{kText, kAll}, 2};
const FilterSet kSetXyz = {{kXyz, kAll}, 2};
const FilterSet kSetPng = {{kPng, kAll}, 2};
const FilterSet kSetSvg = {{kSvg, kAll}, 2};

// One dialog word: its title, filters, the filter shown first and the
// extension a name typed without one gets. A custom-filter dialog lists
// its side's custom filter first and starts on it.
struct Word {
  const char *word;
  bool save;
  int kind;
  const char *title;
  const FilterSet *set;
  int selected; // index into the set (the custom filter shifts it by one)
  const char *extension;
  bool custom;
};
const Word kWords[] = {
    {"openinp", false, kOpenInp, "Open INP File", &kSetStructure, 0, "inp", false},
    {"openpdb", false, kOpenPdb, "Open PDB File", &kSetStructure, 1, "pdb", false},
    {"opendata", false, kOpenData, "Open EXAFS Data File", &kSetData, -1, "chi", true},
    {"opendatafit", false, kOpenDataFit, "Open EXAFS and Fit File", &kSetColumns, 0, "dat", false},
    {"opentext", false, kOpenText, "Open Text File", &kSetText, 0, "txt", false},
    {"saveinp", true, kOpenInp, "Save INP File", &kSetStructure, 0, "inp", false},
    {"savepdb", true, kOpenPdb, "Save PDB File", &kSetStructure, 1, "pdb", false},
    {"savedata", true, kOpenData, "Save Fit (k, chi, chi*k^3)", &kSetColumns, 0, "dat", false},
    {"savedatafit", true, kOpenDataFit, "Save EXAFS and Fit File", &kSetColumns, 0, "dat", false},
    {"savetext", true, kOpenText, "Save Text File", &kSetText, 0, "txt", false},
    {"savexyz", true, kOpenXyz, "Save XYZ File", &kSetXyz, 0, "xyz", false},
    {"savepng", true, kOpenPng, "Save Plot as PNG", &kSetPng, 0, "png", false},
    {"savesvg", true, kOpenSvg, "Save Plot as SVG", &kSetSvg, 0, "svg", false},
    {"savecurves", true, kOpenCurves, "Export Curves", &kSetColumns, 0, "dat", false},
    {"savefeffchi", true, kOpenData, "Save FEFF Output (EXAFS)", &kSetColumns, 0, "dat", false},
    {"savefefftext", true, kOpenText, "Save FEFF Output (Text)", &kSetText, 0, "txt", false},
};

// The custom filter's name while it holds what it starts as, and once the
// user typed a pattern of their own.
const char kCustomStartName[] = "EXAFS Data (.chi .chik .dat .xdi .txt .csv)";
const char kCustomName[] = "Typed Pattern";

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
  OpenDialogRequest r{};
  r.save = w.save;
  r.kind = w.kind;
  r.title = w.title;
  r.extension = w.extension;
  r.initial_dir = state->initial_dir;
  r.proposed_name = w.save ? open_proposed_name(argument) : "";
  r.selected = w.selected < 0 ? 0 : w.selected;
  if (w.custom) {
    r.custom_pattern = state->custom_pattern[w.save ? 1 : 0];
    bool typed = strcmp(r.custom_pattern, kOpenDataPatterns) != 0;
    r.filters[r.filter_count++] = {typed ? kCustomName : kCustomStartName, r.custom_pattern};
    if (w.selected >= 0) r.selected++;
  }
  for (int i = 0; i < w.set->count; ++i) r.filters[r.filter_count++] = w.set->pairs[i];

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
  for (auto &pattern : state->custom_pattern) copy_text(pattern, kOpenFilterMax, kOpenDataPatterns);
}

const char *open_proposed_name(const char *argument) {
  if (!argument || static_cast<unsigned char>(argument[0]) < '0') return "";
  return argument;
}

namespace {

bool is_file(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && !S_ISDIR(s.st_mode);
}

bool is_folder(const std::string &path) { return open_is_folder(path); }
std::string folder_of(const std::string &path) { return open_folder_of(path); }

} // namespace

std::string open_with_extension(const std::string &path, const char *extension) {
  size_t slash = path.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (base >= path.size() || path.find('.', base) != std::string::npos || !extension || !extension[0]) return path;
  return path + "." + extension;
}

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
    if (!is_file(chosen)) chosen = open_with_extension(name, request->extension);
    if (!is_file(chosen)) return kVerdictNoFile;
  } else {
    chosen = open_with_extension(name, request->extension);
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

bool open_is_folder(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::string open_folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
