// The geometry refinement as the window runs it: "Add to Refinement",
// "Remove from Refinement", "Refine" and "Stop Refine" (operations menu,
// plot window menu), the refinement page of the information column, and the
// idle tick that shows the fit's progress (the run line of the structure
// window's top bar, the page, the plot's fit) and applies its result as one
// undo step.
#pragma once

#include "edit/refine.h"

// "Add to Refinement": the operation in progress becomes a parameter; the
// page shows the list. Refusals go to the pick line.
void refine_add_pressed();
// "Remove from Refinement": the parameter of the operation in progress (the
// same moving atoms and mode), else the last one added.
void refine_remove_pressed();
// "Refine": space is one of RefineSpace, or -1 for the one set last.
void refine_pressed(int space);
void refine_stop_pressed();
// The information column's refinement page: the parameters with their
// bounds, the global parameters, and the progress or last result.
void refine_page_show();
// One idle tick; 1 when something shown changed.
int refine_window_poll();
