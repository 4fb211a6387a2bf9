// One-line text fields as the dialogs edit them: the toolkit in the shell
// shows them, the model dialogs' checks in the editing layer read them.
#pragma once

constexpr int kFieldCount = 20;   // fields of one dialog
constexpr int kFieldChars = 81;   // at most 80 characters

// (field count, the 20 values, the 20 error flags) -> > 0 keeps the dialog open.
typedef int (*DialogCheck)(int count, char (*values)[kFieldChars], int *errors);
