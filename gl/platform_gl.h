// The window program's side of g_platform (text/platform.h).
#pragma once

// Fills g_platform with the toolkit's functions; once, before any window.
void platform_install();
