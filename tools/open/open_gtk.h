// GTK 3 file choosers for velmora_open (see process/open_protocol.h).
#pragma once

#include "process/open_protocol.h"

// An OpenShowDialog: needs gtk_init to have succeeded.
int open_show_gtk(OpenDialogRequest *request, char *path, int size, void *context);
