// Line reading and small text helpers shared by the structure-file readers.

#include "files/text_line.h"

#include <cassert>
#include <cstring>

// Copies at most capacity - 1 characters and always writes the NUL, so with capacity 4 and
// "carbon" dest holds "car".
void copy_cut(char *dest, int capacity, const char *src) {
  int n = 0;
  while (n < capacity - 1 && src[n]) {
    dest[n] = src[n];
    n++;
  }
  dest[n] = '\0';
}

const char *path_base_name(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// Works in place because out never runs ahead of in, so "  a   b " becomes "a b ".
void squeeze_blanks(char *text) {
  char *out = text;
  const char *in = text;
  while (*in == ' ') in++;
  while (*in) {
    if (*in == ' ') {
      *out++ = ' ';
      while (*in == ' ') in++;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

int read_whole_line(std::string *line, FILE *file, size_t max) {
  line->clear();
  int c = EOF;
  for (;;) {
    c = getc_unlocked(file);
    if (c == EOF || c == '\n') break;
    // A lone CR also ends the line; the next byte is pushed back unless it is LF or EOF, so CR LF
    // counts as one line end.
    if (c == '\r') {
      int next = getc_unlocked(file);
      if (next != '\n' && next != EOF) ungetc(next, file);
      break;
    }
    // The size is checked before storing, so a line of exactly max characters is accepted, while
    // max + 1 gives -1 and leaves the rest of the line unread.
    if (line->size() >= max) return -1;
    line->push_back((char)c);
  }
  // A blank line still returns 1, because c is the line feed; 0 comes only from an empty read at
  // the end of the file.
  if (c == EOF && line->empty()) return 0;
  return 1;
}
