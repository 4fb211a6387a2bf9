// Drawing trace (see trace.h).
#include "shell/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
// Null means tracing is off, and every writer returns early.
FILE *g_trace = nullptr;
int g_stamps = 0;
}

void trace_open_from_environment() {
  const char *path = std::getenv("VELMORA_TRACE");
  // Opens at most once; a failed fopen leaves g_trace null and tracing off.
  if (!path || !*path || g_trace) return;
  g_trace = std::fopen(path, "w");
  const char *stamps = std::getenv("VELMORA_TRACE_STAMPS");
  // Stamps need a value beginning with '1'.
  g_stamps = stamps && *stamps == '1';
}

int trace_enabled() { return g_trace != nullptr; }

void trace_write(const char *format, ...) {
  if (!g_trace) return;
  if (g_stamps) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    // Milliseconds with three decimals: 12 s and 345600000 ns print as @ then 12345.600.
    std::fprintf(g_trace, "@\t%.3f\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6);
  }
  va_list ap;
  va_start(ap, format);
  std::vfprintf(g_trace, format, ap);
  va_end(ap);
}

void trace_flush() {
  if (g_trace) std::fflush(g_trace);
}
