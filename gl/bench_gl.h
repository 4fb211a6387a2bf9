// The window timing hook (bench/gui_bench.sh and the plot window's redraw
// benchmark): the windows' display functions call it after their first
// picture, handing it the redraw it is to time. It calls no drawing of its
// own; without its environment variables it does nothing and costs nothing.
// Only *_gl.cpp files include this.
#pragma once

// The structure window: with VELMORA_VIEW_BENCH=N times N redraws (`draw`
// draws the scene without clearing or swapping) and N picks, checks them,
// prints its lines of medians and ends the program (bench_gl.cpp).
void bench_structure_displayed(void (*draw)());
// The plot window: with VELMORA_PLOT_BENCH=N times N redraws of its drawing
// area (`draw`), width x height pixels, prints the median and ends the program.
void bench_plot_displayed(void (*draw)(), int width, int height);
