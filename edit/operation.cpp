// Geometric operations (see operation.h). The modes take no mouse events
// yet: every event is left to the view.
#include "edit/operation.h"

int operation_event(int mode, int event, int state, int x, int y, int index, EditOutcome *out) {
  return 0;
}
