// Line reading and small text helpers shared by the structure-file readers
// and writers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Copies src into dest, cut to capacity - 1 characters, NUL-terminated.
void copy_cut(char *dest, int capacity, const char *src);
// One whole line, whatever its length, into *line: a line feed, a carriage
// return or the pair CR LF ends a line and is not stored; every other byte,
// 0xFF and NUL included, is stored as it is. 1 for a line (a last line
// without a line end too), 0 at the end of the file, -1 for a line of more
// than max characters (the reading stops there).
int read_whole_line(std::string *line, FILE *file, size_t max);
// Leading blanks removed, every run of blanks folded into one blank (a
// trailing run becomes one trailing blank).
void squeeze_blanks(char *text);
// The text after the last '/' or '\\' of a path.
const char *path_base_name(const char *path);
