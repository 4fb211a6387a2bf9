// Axis ticks of the plot panels: the choice of tick values (a power-of-ten
// step, at least three steps over the range) and their short labels, thinned
// on crowded axes so that labels never run into each other. Pure arithmetic,
// no drawing.
#pragma once

constexpr int kTickMax = 500;
constexpr int kTickLabelMax = 16; // "-1.23e-100" and its terminator fit

// Ticks from a towards b. A tick whose label is empty is a minor tick.
struct AxisTicks {
  int count;
  double step; // negative when a > b
  double value[kTickMax];
  char label[kTickMax][kTickLabelMax];
};

// Ticks for the axis from a to b (either order); none when a == b or either
// end is not a finite number.
void axis_ticks(double a, double b, AxisTicks *out);

// The label of a tick value in at most 7 characters where possible: fixed
// form without trailing zeros ("2", "0.5", "-5", "0.001", "123456") or a
// compact exponent form ("1e-4", "1.23e6"). Returns the label's length.
int tick_label(double v, char out[kTickLabelMax]);
