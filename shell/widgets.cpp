// The widget table (see widgets.h).
#include "shell/widgets.h"

WidgetTable g_widgets;
