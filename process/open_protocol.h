// velmora_open's command protocol, apart from the toolkit that shows the
// dialogs. velmora writes one command per line ("%s %s\n": word, blank,
// argument, a single blank when there is none); velmora_open answers each
// dialog when the user closes it:
//   Open confirmed   "$file PATH\n"
//   Save confirmed   "back\n" then "$file PATH\n"
//   cancelled/failed "$cancel\n"
// "exit" and "setdir" are not answered; unknown words and empty lines are
// ignored.
#pragma once

#include <cstdio>
#include <string>

constexpr int kOpenWorkMax = 999;        // characters of a command kept
constexpr int kOpenDirMax = 520;         // initial directory, terminator included
constexpr int kOpenFilterMax = 256;      // custom filter buffer
constexpr int kOpenPathMax = 1024;       // chosen path, terminator included
constexpr int kOpenMaxFilters = 8;

enum OpenKind { kOpenInp, kOpenPdb, kOpenData, kOpenDataFit, kOpenText, kOpenXyz, kOpenPng, kOpenSvg, kOpenCurves };

// What the data dialog's custom filter starts as: every kind of file the
// EXAFS data reader is meant for.
constexpr const char *kOpenDataPatterns = "*.chi;*.chik;*.dat;*.xdi;*.txt;*.csv";

struct OpenFilter {
  const char *description;
  const char *pattern; // "*.*" means every file; ";" separates globs
};

// One dialog as the toolkit layer is to show it.
struct OpenDialogRequest {
  bool save;
  int kind;
  const char *title;
  const char *extension;      // added to a name typed without one
  OpenFilter filters[kOpenMaxFilters];
  int filter_count;
  int selected;               // index into filters of the filter shown first
  // The custom filter ("Default" and a pattern) when the kind has one; it
  // is filters[0]. A pattern the user types is written back here and kept
  // for later dialogs of the same side.
  char *custom_pattern;       // kOpenFilterMax bytes, or null
  const char *initial_dir;    // "" = the current directory
  const char *proposed_name;  // "" = the name field starts empty
};

// Shows the dialog; on confirmation writes the full path into path and
// returns 1; returns 0 when the user cancels or the dialog fails.
typedef int (*OpenShowDialog)(OpenDialogRequest *request, char *path, int size, void *context);

struct OpenState {
  char initial_dir[kOpenDirMax];
  // Custom filter patterns of the Open (0) and Save (1) dialogs.
  char custom_pattern[2][kOpenFilterMax];
};

void open_state_init(OpenState *state);

// Handles one command line. Answers go to out, flushed at once. Returns 1
// when the command was "exit", else 0.
int open_handle_line(OpenState *state, const char *line, OpenShowDialog show, void *context, FILE *out);

// The name field's start: the argument when its first character is "0" or
// above, else empty (a single blank means no name).
const char *open_proposed_name(const char *argument);

// The glob pattern that matches what pattern matches, in either case: every
// letter outside a bracket expression becomes "[xX]" ("*.inp" -> "*.[iI][nN][pP]"),
// so that a filter also lists MODEL.INP or RUN1.Exf, as users' files
// copied from other systems often carry upper-case extensions. Cut to size.
void open_pattern_any_case(const char *pattern, char *out, int size);

// path with "." and extension added when its last component has no dot.
std::string open_with_extension(const std::string &path, const char *extension);

// What velmora_open does with a name the user gave in a dialog.
enum OpenVerdict {
  kVerdictAnswer,        // answer with the path
  kVerdictAskReplace,    // Save onto an existing file: answer once the user agrees
  kVerdictPattern,       // a pattern ("*.chi"): it becomes the custom filter
  kVerdictControl,       // the name holds a line end or another control character
  kVerdictTooLong,       // the path is longer than an answer carries (kOpenPathMax - 1)
  kVerdictNoFile,        // Open: no such file, also with the extension added
  kVerdictNoFolder,      // Save: the folder does not exist
  kVerdictFolder,        // Save: the name is a folder (the dialog goes into it)
};

// Checks the name the user gave (the dialog's full path, uncut): a Save
// adds the kind's extension to a name without one, an Open tries it when
// the name as given does not exist. For the two answering verdicts the
// path to answer is written to path (size bytes); otherwise path is "".
// Nothing is cut: a path that does not fit is kVerdictTooLong, never a
// shorter name.
OpenVerdict open_check_answer(const OpenDialogRequest *request, const char *typed, char *path, int size);
// The folder part of a typed path ("." for a bare name, "/" at the root),
// and whether a path names an existing folder.
std::string open_folder_of(const std::string &path);
bool open_is_folder(const std::string &path);
