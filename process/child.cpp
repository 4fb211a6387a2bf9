// Child programs over pipes, on POSIX: posix_spawnp without a shell, the
// child's standard output and error on one pipe, its input on another. The
// parent keeps only its own two ends, so a child that ends shows as end of
// file on the output pipe; the slot is still released only by child_running.
#include "process/child.h"

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

ChildTable g_children;

namespace {

void close_fd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A write to a child that has gone must come back as a short count, never
// as a signal that ends velmora.
void ignore_sigpipe() {
  static bool done = false;
  if (done) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  done = true;
}

void release(ChildProcess &c) {
  close_fd(c.out_read);
  close_fd(c.in_write);
  c.pid = 0;
  c.in_use = false;
}

ChildProcess *slot_in_use(int slot) {
  if (slot < 0 || slot >= kChildSlots) return nullptr;
  ChildProcess &c = g_children.slots[slot];
  return c.in_use ? &c : nullptr;
}

} // namespace

int child_start_argv(const char *const *argv) { return child_start_argv_in(nullptr, argv); }

int child_start_argv_in(const char *folder, const char *const *argv) {
  assert(argv && argv[0]);
  int slot = -1;
  for (int i = 0; i < kChildSlots; ++i)
    if (!g_children.slots[i].in_use) {
      slot = i;
      break;
    }
  if (slot < 0) return -1;
  ignore_sigpipe();

  // Every end is close-on-exec: the child gets its two ends through dup2
  // (which clears the flag) and no other child inherits any of them.
  int out[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  if (pipe2(in, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return -1;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  // The child changes its folder itself, after the fork: velmora's own
  // folder never changes.
  std::string program = argv[0];
  if (folder && folder[0]) {
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    if (program.find('/') != std::string::npos && program[0] != '/') {
      char here[4096];
      if (getcwd(here, sizeof here)) program = std::string(here) + "/" + program;
    }
  }
  // Nothing of velmora's beyond the three standard streams (the trace file,
  // the X connection, files being read).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_init(&attr);
  // A session of its own, and so a process group of its own, so that a stop
  // also ends what it started (FEFF runs its modules as programs of their
  // own). The session matters for speed: the scheduler shares the processor
  // between sessions first (autogroups), so a child in velmora's session
  // would compete with velmora's redraws and everything else started with
  // it (a whole desktop, when velmora comes from a launcher), where a
  // program started in a terminal has its terminal's session to itself.
  // SIGPIPE back to default, since the ignored disposition of this process
  // would be inherited.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int failed = posix_spawnp(&pid, program.c_str(), &actions, &attr, const_cast<char *const *>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(in[0]);
  close(out[1]);
  if (failed) {
    close(in[1]);
    close(out[0]);
    return -1;
  }
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);

  ChildProcess &c = g_children.slots[slot];
  c.in_use = true;
  c.pid = pid;
  c.out_read = out[0];
  c.in_write = in[1];
  return slot;
}

int child_start_in(const char *folder, const char *command_line) {
  if (!command_line) return -1;
  char line[kChildCommandMax];
  strncpy(line, command_line, sizeof line - 1);
  line[sizeof line - 1] = 0;
  // At most 249 words fit in 499 characters.
  const char *argv[kChildCommandMax / 2 + 1];
  int argc = 0;
  char *save = nullptr;
  for (char *word = strtok_r(line, " \t", &save); word; word = strtok_r(nullptr, " \t", &save))
    argv[argc++] = word;
  if (argc == 0) return -1;
  argv[argc] = nullptr;
  return child_start_argv_in(folder, argv);
}

int child_read(int slot, char *buffer, int size) {
  ChildProcess *c = slot_in_use(slot);
  if (!c || size <= 0) return 0;
  for (;;) {
    ssize_t n = read(c->out_read, buffer, size);
    if (n > 0) return int(n);
    if (n < 0 && errno == EINTR) continue;
    return 0; // nothing waiting, or end of file
  }
}

int child_write(int slot, const char *text) {
  ChildProcess *c = slot_in_use(slot);
  if (!c || !text || c->in_write < 0) return 0;
  size_t length = strlen(text), done = 0;
  while (done < length) {
    ssize_t n = write(c->in_write, text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return int(done);
}

int child_running_drain(int slot, ChildSink sink, void *context) {
  ChildProcess *c = slot_in_use(slot);
  if (!c) return 0;
  int status = 0;
  pid_t r = waitpid(c->pid, &status, WNOHANG);
  if (r == 0) return 1;
  if (r < 0 && errno == EINTR) return 1;
  // Ended (or no longer ours to wait for). What it wrote before it ended is
  // in the pipe; the pipe holds a bounded amount, and a writer that lives on
  // past the child (a program it started) is cut off after one pipe's worth.
  if (sink) {
    char chunk[4096];
    for (int total = 0; total < (1 << 20);) {
      ssize_t n = read(c->out_read, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sink(chunk, int(n), context);
      total += int(n);
    }
  }
  release(*c);
  return 0;
}

int child_running(int slot) { return child_running_drain(slot, nullptr, nullptr); }

int child_wait_end(int slot, int limit_ms) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool output_closed = false;
  for (;;) {
    ChildProcess *c = slot_in_use(slot);
    if (!c || !child_running(slot)) return 1;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long left = limit_ms - ((now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L);
    if (left <= 0) return 0;
    // The end closes the child's output: woken by that (or by output, which
    // is dropped), not by a clock. Once closed, the exit follows at once;
    // it is looked for each millisecond.
    pollfd p = {c->out_read, POLLIN, 0};
    if (output_closed || poll(&p, 1, (int)left) <= 0) {
      if (output_closed) poll(nullptr, 0, 1);
      continue;
    }
    char chunk[4096];
    ssize_t n = read(c->out_read, chunk, sizeof chunk);
    if (n == 0) output_closed = true;
  }
}

void child_stop(int slot) {
  ChildProcess *c = slot_in_use(slot);
  if (!c) return;
  kill(-c->pid, SIGKILL);
  kill(c->pid, SIGKILL);
  while (waitpid(c->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  release(*c);
}

// ---- line reader ----

void line_reader_init(LineReader *reader, char *buffer, int capacity) {
  assert(reader && buffer && capacity > 1);
  reader->buffer = buffer;
  reader->capacity = capacity;
  line_reader_reset(reader);
}

void line_reader_reset(LineReader *reader) {
  reader->pending = 0;
  reader->ready = 0;
  reader->skipping = 0;
  reader->ended = 0;
}

namespace {

// Drops the first n pending bytes.
void drop_front(LineReader *r, int n) {
  if (n >= r->pending) {
    r->pending = 0;
    return;
  }
  memmove(r->buffer, r->buffer + n, size_t(r->pending - n));
  r->pending -= n;
}

// Marks line ends; returns whether a complete line starts the buffer.
// Bytes of 128 and above stay in the line: paths in UTF-8 hold them.
int scan(LineReader *r) {
  unsigned char *b = reinterpret_cast<unsigned char *>(r->buffer);
  if (r->skipping) {
    int i = 0;
    while (i < r->pending && b[i] >= 32) ++i;
    if (i == r->pending) {
      r->pending = 0;
      return 0;
    }
    drop_front(r, i + 1);
    r->skipping = 0;
  }
  r->ready = 0;
  for (int i = 0; i < r->pending; ++i)
    if (b[i] < 32) {
      b[i] = 0;
      r->ready = 1;
    }
  if (!r->ready && r->pending >= r->capacity) {
    // A line as long as the whole buffer cannot be handed out: drop it and
    // whatever of it is still to come.
    r->pending = 0;
    r->skipping = 1;
  }
  return r->ready;
}

} // namespace

int line_reader_next(LineReader *r, LineSource source, void *context) {
  if (r->ready) {
    int length = int(strnlen(r->buffer, size_t(r->pending)));
    if (length + 1 >= r->pending) {
      r->pending = 0;
      r->ready = 0;
    } else {
      drop_front(r, length + 1);
    }
  }
  if (!r->ready) {
    int n = 0;
    if (source && r->pending < r->capacity && !r->ended) {
      n = source(context, r->buffer + r->pending, r->capacity - r->pending);
      if (n < 0) {
        r->ended = 1;
        n = 0;
      }
    }
    if (n == 0) {
      // Bytes fed in since the last scan may still hold a line.
      bool unscanned = false;
      for (int i = 0; i < r->pending && !unscanned; ++i)
        unscanned = static_cast<unsigned char>(r->buffer[i]) < 32;
      if (!unscanned) return 0;
    }
    r->pending += n;
  }
  return scan(r);
}

void line_reader_feed(LineReader *r, const char *bytes, int count) {
  int room = r->capacity - r->pending;
  if (count > room) count = room;
  if (count <= 0) return;
  memcpy(r->buffer + r->pending, bytes, size_t(count));
  r->pending += count;
}

namespace {

int read_child_source(void *context, char *buffer, int size) {
  return child_read(*static_cast<int *>(context), buffer, size);
}

// Asks poll first instead of setting the descriptor non-blocking: standard
// input may be a terminal shared with the shell.
int read_fd_source(void *context, char *buffer, int size) {
  int fd = *static_cast<int *>(context);
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    ssize_t n = read(fd, buffer, size_t(size));
    if (n > 0) return int(n);
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

} // namespace

int child_read_line(int slot, LineReader *reader) {
  return line_reader_next(reader, read_child_source, &slot);
}

int fd_read_line(int fd, LineReader *reader) {
  return line_reader_next(reader, read_fd_source, &fd);
}
