// The Remote Control window's SysEx dialog: the message a display entry
// sends to a control surface's display, with "VV" where the text goes, and
// how many lines and characters the display shows. User-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "midi/input/remote_control_entry.h"
#include "platform/types.h"

constexpr int16_t kRemoteSysExDialog = 586;
enum RemoteSysExItem : int16_t {
  kSysExMostCharacters = 3,
  kSysExText = 11,
  kSysExLines = 14,
};

// Where a display entry's text goes: the place of its "VV" byte in its
// message, counting the F0.
int32_t RemoteDisplayValuePlace(const uint8_t* entry);
// Runs the dialog on a row of the shown list: 0 when OK stored, 1 for a
// cancel, kErrParam for no such row, kErrRunAgain while the matchers held
// the lists.
OSErr EditRemoteEntrySysEx(int32_t row);
