// The program's debug output: one line per call, on standard error when
// KESTEL_DEBUG is 1, and always kept in a bounded buffer that tests read, so
// that a failure the program ignores on purpose can still be seen to have
// happened. Any thread may write; the buffer is not for real-time paths.
#pragma once
#include <string>

void OutputDebugStringA(const char* text);
// Everything written since the last clear, one line per call (the oldest
// lines give way once the buffer holds 64 KB).
std::string DebugOutputText();
void DebugOutputClear();
