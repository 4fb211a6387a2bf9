// Building operations (see building.h). The modes take no mouse events yet.
#include "edit/building.h"

int building_event(int mode, int event, int state, int x, int y, int index, EditOutcome *out) {
  return 0;
}
