// What the song model needs of the edit commands: the event test that the
// front window gives selection walks, the input-quantize dialog and the
// quantizing of what a recording pass merged. The commands fill gCommands at
// start-up; until then the defaults answer (see model/standin_commands.cpp).
#pragma once
#include <cstdint>


#include "model/event_list_selection.h"

struct CommandHooks {
  // The event test of selection walks: the Event Editor's filter when that
  // window is in front, else the filter the front window installs.
  EventTest (*FrontWindowEventTest)();
  // The input-quantize dialog, whose settings recording quantizes by.
  void (*RunInputQuantizeDialog)();
  // The current track's notes from start up to end quantized with the
  // recording's settings (the recording calls it while input quantize is on).
  void (*QuantizeRecordedRange)(int32_t start, int32_t end);
};
extern CommandHooks gCommands;
