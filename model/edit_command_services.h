// What the song model asks of the edit commands: the clipboard section and
// whether the current track holds anything.
#pragma once
#include <cstdint>

#include "platform/types.h"

extern Handle gClipboardSection;  // section block held by the clipboard, 0 none
extern uint8_t gClipboardKind;    // kind of what the clipboard holds

// True when the current track holds nothing: an empty event list, no loop
// record, no drum set, no second audio data, no event summary, no generator
// settings and no audio data.
bool IsCurrentTrackEmpty();

// The event test of selection walks: the Event Editor's filter when that
// window is in front, else the filter the front window installs.
using FrontEventTest = bool (*)();
FrontEventTest FrontWindowEventTest();
