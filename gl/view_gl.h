// The structure window's drawing of the model (view_gl.cpp).
#pragma once

// Multiplies the current GL matrix by the camera's translation and
// rotation: what every drawing of the model starts from.
void view_apply_gl();
// The modelview matrix the model is drawn with, as GL computes it.
void view_modelview_gl(double out[16]);
