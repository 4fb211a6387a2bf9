// Drawing trace (see trace.h).
#include "shell/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
FILE *g_trace = nullptr;
}

void trace_open_from_environment() {
  const char *path = std::getenv("VELMORA_TRACE");
  if (!path || !*path || g_trace) return;
  g_trace = std::fopen(path, "w");
}

int trace_enabled() { return g_trace != nullptr; }

void trace_write(const char *format, ...) {
  if (!g_trace) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(g_trace, format, ap);
  va_end(ap);
}

void trace_flush() {
  if (g_trace) std::fflush(g_trace);
}
