// The one place that turns a status code into a message in the Error dialog.
#pragma once
#include "platform/types.h"

// 1..500 the program's message n; above 500 the system's text for errno
// code - 500; -128, -2019 and -9874 nothing; -2110 "Path Too Long!"; -108
// the memory alert; other codes a short text with the code.
void ShowErrorAlert(OSErr code);
