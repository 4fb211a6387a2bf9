// Model edit dialogs (see model_dialogs.h). The descriptions and checks of
// each dialog come here; until they do, the menus' dialog requests are
// ignored by the shell.
#include "edit/model_dialogs.h"
