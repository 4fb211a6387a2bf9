// The X display under the toolkit, for the idle loop.
#pragma once

// Returns when input from the X server is waiting, or after ms milliseconds.
void wait_for_display(int ms);
