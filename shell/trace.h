// Drawing trace for tests of the window: when VELMORA_TRACE names a file,
// every status line, page view, button and dialog the program draws, every
// menu label it hands to the toolkit and the screen position of atoms after
// each redraw of the structure are written there, one tab-separated record
// a line, as they are drawn:
//   panel   K  width  height           (a panel drawn; its lines follow)
//   status  N  text                    (a status line drawn in its panel)
//   page    P  first  rows  count      (a page view drawn; its rows follow)
//   row     P  i  held  text           (held: 1 marked or under the mouse)
//   menu    SLOT  ENTRY  label         (an entry label given to the toolkit)
//   button  SLOT  look  label
//   dialog  open|closed  title
//   dialog  accepted|refused|gone  title  (a model dialog's "OK": applied,
//                                       fields flagged, or its record went)
//   field   i  error  value
//   colours  element|cpk               (the colour scheme of the drawing
//                                       that follows, when it changed)
//   drawn   structure  mode  background
//   atom    i  x  y                    (window pixels, y from the top)
//   window  id  w  h
//   layout  lo  tb  aw  ah  cw  sw     (the structure window laid out: the
//                                       picture at (lo, tb), aw x ah; the
//                                       column cw wide at its right, the FEFF
//                                       input page its right sw)
//   menustatus  1|0                    (a pop-up menu opened / closed)
//   choose  SLOT  ENTRY                (a menu entry was chosen)
//   redraw  delayed  1|2               (the redraw after a menu closed is due,
//                                       2 with the buttons; a "drawn" follows)
//   keydone  CODE                      (the main-loop turn that handled key
//                                       CODE has drawn what it asked for)
//   startup  done                      (the work left after the first picture
//                                       is done: panels, buttons, the plot
//                                       window, the menus unless they wait
//                                       for the pointer)
// Nothing is written (and nothing costs) without the variable. With
// VELMORA_TRACE_STAMPS=1 as well, each record is preceded by a line
//   @  MS                              (wall-clock milliseconds since the
//                                       epoch when the record was written;
//                                       the benchmarks time from these)
#pragma once

void trace_open_from_environment();
int trace_enabled();
// printf-style; the record ends with a newline written by the caller's format.
void trace_write(const char *format, ...) __attribute__((format(printf, 1, 2)));
void trace_flush();
