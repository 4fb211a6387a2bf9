// Line reading and small text helpers shared by the structure-file readers
// and writers.
#pragma once

#include <cstdio>

// Copies src into dest, cut to capacity - 1 characters, NUL-terminated.
void copy_cut(char *dest, int capacity, const char *src);
// Reads one line of at most size - 1 characters into buffer; a longer
// physical line continues in the next call. A line feed, a carriage return
// or the pair CR LF ends a line and is not stored. Returns buffer, or nullptr
// at the end of the file (a last line without a line end is returned too).
// Every other byte, 0xFF and NUL included, is stored as it is.
char *read_text_line(char *buffer, int size, FILE *file);
// Leading blanks removed, every run of blanks folded into one blank (a
// trailing run becomes one trailing blank).
void squeeze_blanks(char *text);
// The text after the last '/' or '\\' of a path.
const char *path_base_name(const char *path);
