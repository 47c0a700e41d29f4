// What the song model needs of the edit commands: the event test that the
// front window gives selection walks, and the input-quantize dialog. The commands fill gCommands at
// start-up; until then the defaults answer (see model/standin_commands.cpp).
#pragma once

#include "model/event_list_selection.h"

struct CommandHooks {
  // The event test of selection walks: the Event Editor's filter when that
  // window is in front, else the filter the front window installs.
  EventTest (*FrontWindowEventTest)();
  // The input-quantize dialog, whose settings recording quantizes by.
  void (*RunInputQuantizeDialog)();
};
extern CommandHooks gCommands;
