/*
 * Defines the one global PlotWindow that the window layers share.
 */
#include "shell/plot_window_state.h"

PlotWindow g_plot_window;
