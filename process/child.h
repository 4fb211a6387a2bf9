// Child programs over pipes. velmora starts FEFF and its file-dialog helper
// as children with their standard input and output on pipes and supervises
// them from the idle callback, so nothing here ever blocks on a read.
//
// A child lives in one of kChildSlots slots; the slot number is the handle
// callers keep (-1 = no child). child_start_in returns the slot or -1; reads and
// running checks on a free slot give 0. Callers learn that a child ended only
// through child_running, which then releases the slot.
#pragma once

#include <sys/types.h>

constexpr int kChildSlots = 10;
constexpr int kChildCommandMax = 500; // command line, terminator included

struct ChildProcess {
  bool in_use;
  pid_t pid;        // also the id of the child's own session and process group
  int out_read = -1; // parent's end of the child's standard output and error
  int in_write = -1; // parent's end of the child's standard input
};

struct ChildTable {
  ChildProcess slots[kChildSlots];
};

extern ChildTable g_children;

// Starts a program found on the search path, working in folder (null:
// velmora's own); a program named by a relative path is still found from
// velmora's folder. The command line is split at blanks into the program
// name and its arguments; no shell ever sees it.
int child_start_in(const char *folder, const char *command_line);
// The same with the arguments given one by one (argv[0] is the program, the
// list ends with a null); used when a path may hold blanks.
int child_start_argv(const char *const *argv);
int child_start_argv_in(const char *folder, const char *const *argv);
// Up to size bytes of the child's output; 0 when nothing is waiting.
int child_read(int slot, char *buffer, int size);
// Writes text without its terminator; returns the count written, short (or
// 0) when the child has ended or closed its input.
int child_write(int slot, const char *text);
// 1 while the child runs. When it finds the child ended it reaps it and
// releases the slot; output still in the pipe is then lost unless the caller
// takes it with child_running_drain.
int child_running(int slot);
// As child_running, but when the child has ended, whatever it wrote that is
// still in the pipe is handed to sink (in chunks) before the slot goes.
typedef void (*ChildSink)(const char *bytes, int count, void *context);
int child_running_drain(int slot, ChildSink sink, void *context);
// Waits until the child ends, at most limit_ms; returns 1 when it ended (and
// was reaped), 0 when it still runs. What it writes meanwhile is dropped.
int child_wait_end(int slot, int limit_ms);
// Ends the child and everything it started by force, reaps it and releases
// the slot. A slot below 0 or not in use is ignored.
void child_stop(int slot);

// Line reader: turns a byte stream into lines. Every byte below 32 ends a
// line (so CR LF gives an empty line after the text, which callers skip).
// The buffer belongs to the caller; a line must be shorter than capacity, a
// longer one is dropped whole so that no fragment of it reads as a line.
struct LineReader {
  char *buffer;
  int capacity;
  int pending;   // bytes in buffer
  int ready;     // the buffer starts with a complete line handed out last call
  int skipping;  // dropping the rest of an over-long line
  int ended;     // the source reported end of input
};

void line_reader_init(LineReader *reader, char *buffer, int capacity);
void line_reader_reset(LineReader *reader);
// Source of bytes for a reader: > 0 bytes read, 0 nothing waiting, -1 end.
typedef int (*LineSource)(void *context, char *buffer, int size);
// 1 when a complete line, terminated, is at the start of reader->buffer.
int line_reader_next(LineReader *reader, LineSource source, void *context);
// Adds bytes to the reader as if read (output drained from an ended child);
// bytes that do not fit are dropped.
void line_reader_feed(LineReader *reader, const char *bytes, int count);
// The line reader on a child's output.
int child_read_line(int slot, LineReader *reader);
// The line reader on a file descriptor (standard input of velmora_open).
int fd_read_line(int fd, LineReader *reader);
