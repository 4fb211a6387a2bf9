/*
 * A single global record of window-layer hooks, each null until installed.
 */
#include "text/platform.h"

Platform g_platform;
