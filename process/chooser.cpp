#include "process/chooser.h"

#include "text/page.h"
#include "text/status.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

ChooserState g_chooser;

namespace {

const char *const kWords[kWordCount] = {"exit",     "setdir",  "openinp",  "openpdb",     "opendata", "opendatafit",
                                        "saveinp", "savepdb", "savedata", "savedatafit", "savetext",
                                        "savexyz", "savepng",  "savesvg",  "savecurves", "savefeffchi", "savefefftext"};

std::string g_found_program;

void run_action(int kind, const char *path) {
  if (kind < 0 || kind >= kKindCount) return;
  if (ChooserAction action = g_chooser.actions[kind]) {
    action(path);
    return;
  }
  // The results of saving are not reported.
  switch (kind) {
  case kKindSaveInp: page_save(PAGE_INPUT, path); break;
  case kKindSaveInfo: page_save(PAGE_INFO, path); break;
  case kKindSaveFeffOutput: page_save(PAGE_FEFF_OUTPUT, path); break;
  default: break; // the answer ends the wait; nothing is loaded or written
  }
}

void feed_reader(const char *bytes, int count, void *) { line_reader_feed(&g_chooser.reader, bytes, count); }

} // namespace

void chooser_set_kind(int kind) { g_chooser.pending_kind = kind; }

void chooser_set_action(int kind, ChooserAction action) {
  if (kind >= 0 && kind < kKindCount) g_chooser.actions[kind] = action;
}

void chooser_set_program(const char *path) {
  snprintf(g_chooser.program, sizeof g_chooser.program, "%s", path ? path : "");
}

std::string chooser_find_program(const char *exe_path) {
  std::string folder(exe_path ? exe_path : "");
  size_t slash = folder.rfind('/');
  if (slash != std::string::npos) {
    folder.erase(slash + 1);
    // Beside velmora in the build folder or bin/, or two folders up from
    // the window program in libexec/velmora/.
    for (const char *place : {"velmora_open", "tools/open/velmora_open", "../../velmora_open",
                              "../../tools/open/velmora_open", "../../bin/velmora_open"})
      if (access((folder + place).c_str(), X_OK) == 0) return folder + place;
  }
  return "velmora_open";
}

const char *chooser_program() {
  if (g_chooser.program[0]) return g_chooser.program;
  if (g_found_program.empty()) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    g_found_program = chooser_find_program(exe);
  }
  return g_found_program.c_str();
}

int chooser_request(int word, const char *argument) {
  if (word < 0 || word >= kWordCount) return 0;
  ChooserState &c = g_chooser;
  if (c.dialog_running) {
    if (!child_running(c.dialog_slot)) {
      c.dialog_running = false;
    } else if (c.awaiting) {
      // A dialog is still open: the program is replaced by a fresh one
      // (child_stop has reaped it).
      child_stop(c.dialog_slot);
      c.dialog_running = false;
    }
  }
  if (!c.dialog_running) {
    const char *argv[] = {chooser_program(), nullptr};
    c.dialog_slot = child_start_argv(argv);
    c.dialog_running = c.dialog_slot >= 0;
    // Half a line from a replaced program must not prefix the new answers.
    line_reader_reset(&c.reader);
  }
  if (!c.dialog_running) return 0;

  // Built whole whatever the argument's length: a command cut short would
  // lose its line end and run into the next one.
  std::string line = std::string(kWords[word]) + " " + (argument ? argument : " ") + "\n";
  int written = child_write(c.dialog_slot, line.c_str());
  if (word > kWordSetdir) c.awaiting = true;
  return written;
}

void chooser_poll() {
  ChooserState &c = g_chooser;
  if (!c.dialog_running) return;
  int slot = c.dialog_slot;
  // An answer written just before the program ended is still in the pipe:
  // it is taken into the reader, not lost with the slot.
  if (!child_running_drain(slot, feed_reader, nullptr)) {
    c.dialog_running = false;
    c.dialog_slot = -1;
    slot = -1;
  }
  while (child_read_line(slot, &c.reader)) {
    const char *line = c.reply;
    if (strncmp(line, "$file ", 6) == 0) {
      c.awaiting = false;
      run_action(c.pending_kind, line + 6);
    } else if (strncmp(line, "$can", 4) == 0) {
      c.awaiting = false;
    }
    // Anything else ("back", messages) is not an answer.
  }
}

void chooser_stop() {
  ChooserState &c = g_chooser;
  if (!c.dialog_running) return;
  child_stop(c.dialog_slot);
  c.dialog_running = false;
  c.dialog_slot = -1;
}

void chooser_exit() {
  ChooserState &c = g_chooser;
  if (c.dialog_running && !c.awaiting) child_write(c.dialog_slot, "exit  \n");
}

void chooser_quit() {
  bool asked = g_chooser.dialog_running && !g_chooser.awaiting;
  chooser_exit();
  if (asked && child_wait_end(g_chooser.dialog_slot, 100)) {
    g_chooser.dialog_running = false;
    g_chooser.dialog_slot = -1;
  }
  chooser_stop();
}
