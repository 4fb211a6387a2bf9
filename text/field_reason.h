// Why a dialog check refused a field: a short text the dialog shows beside
// the flagged field in place of a bare "(error)" ("group HIS_1 exists", "a
// number from 0.5 to 1000 A"). A check sets the reason of each field it
// flags; the dialog forgets every reason when it opens and before each
// check, so a field flagged without a reason shows "(error)" as before.
// Field numbers out of range are ignored.
#pragma once

#include "text/field.h"

// null or "" forgets the field's reason; longer texts are cut to 80
// characters.
void field_reason_set(int field, const char *text);
// The field's reason, "" when it has none.
const char *field_reason(int field);
void field_reasons_clear();
