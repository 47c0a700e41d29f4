// The Remote Control window's SysEx dialog: the message a display entry
// sends to a control surface's display, with "VV" where the text goes, and
// how many lines and characters the display shows. User-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr int16_t kRemoteSysExDialog = 586;
enum RemoteSysExItem : int16_t {
  kSysExMostCharacters = 3,
  kSysExText = 11,
  kSysExLines = 14,
};
// Where a display entry keeps its message and layout.
constexpr size_t kRemoteDisplayMessageAt = 56;
constexpr int32_t kRemoteDisplayMessageMost = 24;
constexpr int32_t kRemoteDisplayMessageLeast = 2;
constexpr size_t kRemoteDisplayCharactersAt = 10;
constexpr size_t kRemoteDisplayLinesAt = 11;
constexpr size_t kRemoteDisplayValueAt = 12;  // 2 bytes, high first: the "VV" byte's place
constexpr int32_t kRemoteDisplayMost = 63;

// Runs the dialog on a row of the shown list: 0 when OK stored, 1 for a
// cancel, kErrParam for no such row, kErrRunAgain while the matchers held
// the lists.
OSErr EditRemoteEntrySysEx(int32_t row);
