// FEFF input files: the header cards of the model, the reader that fills the
// model from a file, and the composer that writes the whole input, line by
// line with data tags, into text page 1. Saving writes that page.
//
// Page 1 line tags (data1, data2): 6 header card, 5 potential, 1 atom,
// 4 group run, 2 bond, 0 other; data2 is the record's table index.
#pragma once

#include <cstdio>

struct InpHeader {
  char title[81];
  char title2[81];
  char comments[15][81];
  int comment_count;
  char hole[61];
  char control[61];
  char print[61];
  char debye[61];
  char criteria[61];
  char nleg[61];
  char rmax[61];
};

extern InpHeader g_inp_header;

constexpr int kInpPage = 1;

void inp_header_default(const char *path);
void inp_header_add_comment(const char *text);
// Reads a FEFF input file into the (empty) model. Returns 1 when the file
// was read, 0 when it could not be opened (model and header untouched).
int inp_read(const char *path);
void inp_compose();

// Reads one line of at most size - 1 characters into buffer; a longer
// physical line continues in the next call. Returns buffer, or nullptr at
// the end of the file (a last line without a line end is returned too).
char *read_text_line(char *buffer, int size, FILE *file);
// Leading blanks removed, every run of blanks folded into one blank.
void squeeze_blanks(char *text);
// The text after the last '/' or '\\' of a path.
const char *path_base_name(const char *path);
