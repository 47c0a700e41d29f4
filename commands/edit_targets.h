// What Clear and Select All do in the windows that keep their own lists:
// the Remote Control window's entries, the mixer's aux channels, the
// effects rack and the jukebox. The windows lie above the commands: they
// fill gEditTargets at start-up; until then the defaults change nothing
// (commands/standin_windows.cpp). The Section Event Editor's conductor
// events are the editors' (gEditFocusHooks).
#pragma once
#include <cstdint>

struct EditTargetHooks {
  // The Remote Control window's entries (the undo history is dropped).
  void (*ClearRemoteControlEntries)();
  // The mixer's selected aux channels, in one undo step.
  void (*ClearSelectedAuxChannels)();
  // The effects rack's selected plug-ins.
  void (*ClearEffectsRackSelection)();
  // A jukebox command (1000 clear, 1003 select all).
  void (*RunJukeboxCommand)(int16_t command);
};
extern EditTargetHooks gEditTargets;
