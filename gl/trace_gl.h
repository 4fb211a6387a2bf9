// The trace's view of the X server: a line that says something is drawn
// is written once the picture has reached the server.
#pragma once

// Finishes GL's work for the current window and waits until the X server
// has handled every request sent so far.
void trace_sync_display();
