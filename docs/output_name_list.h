// The song's list of the audio device's output names, kept in its document
// so that a song remembers what its outputs were called when it was saved.
// The list is the program's string list (a u16 count, then packed
// length-prefixed names); in the file its count is big-endian.
#pragma once
#include "platform/types.h"

struct AudioDriverOps;

// Replaces *out by the names the driver gives its output pairs, in pair
// order; with no driver, or when the list cannot be made, *out stays null.
void BuildDriverOutputNameList(const AudioDriverOps* driver, Handle* out);
// Converts the list's count between memory and file order (the same call
// both ways); a list too short to hold a count is left alone and gives
// kErrStoredRecordShort.
OSErr SwapDeviceNameListCount(Handle list);
// Whether the list's count and names fit in its block (a list read from a
// file is checked before it is used).
bool OutputNameListFits(Handle list);
