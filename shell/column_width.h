// Starting widths of the structure window's two text columns (the
// information page and the FEFF input page): each as wide as the lines it
// is to show, within bounds that leave the picture its share of the window.
#pragma once

constexpr int kColumnLeast = 150;  // pixels: no column starts narrower
constexpr int kColumnMargin = 8;   // pixels kept free right of the widest line

struct ColumnWidths { int info, input; };

// Each column gets the pixels it wants (its widest line, see below) plus
// kColumnMargin, at most a third of the window's width and never less than
// kColumnLeast.
ColumnWidths column_start_widths(int window_w, int info_want, int input_want);

// Pixels page view v needs to show line `line` of its page whole: the
// view's left inset plus the line as the view draws it (blanks as wide as
// the digit 0, trailing blanks dropped, at most the characters a row
// draws). 0 for a view not in use or a line outside the page.
int page_view_line_width(int v, int line);
// The same for the widest line of the page.
int page_view_widest(int v);

// Pixels the information page's widest usual line needs for the model as
// it stands: an angle line between two atoms with the longest names the
// model gives ("  N(2:12)-N(2:13) : 109.471"), in the font and inset of
// page view v.
int info_line_want(int v);
