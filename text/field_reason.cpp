/*
 * Keeps one reason per dialog field in a fixed static table, copied in with snprintf so overlong
 * texts are cut and always terminated.
 */
#include "text/field_reason.h"

#include <cstdio>

namespace {
char g_reasons[kFieldCount][kFieldChars];
bool field_ok(int field) { return field >= 0 && field < kFieldCount; }
} // namespace

void field_reason_set(int field, const char *text) {
  if (!field_ok(field)) return;
  std::snprintf(g_reasons[field], kFieldChars, "%s", text ? text : "");
}

const char *field_reason(int field) { return field_ok(field) ? g_reasons[field] : ""; }

void field_reasons_clear() {
  // Zeroing the first byte is enough, since readers stop at the terminator.
  for (auto &reason : g_reasons) reason[0] = '\0';
}
