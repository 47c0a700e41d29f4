// The dialogs the Event Editor opens on a row, which live in the window
// layer above: the SysEx event's and the subsection event's, each on the
// event at a byte offset of the current track's list, and the popup of a
// program-name list's names. The window layer fills the record at
// start-up; until then a press there opens nothing.
// User-interface thread only.
#pragma once
#include <cstdint>

struct EventDialogHooks {
  // The item that ended the dialog.
  int32_t (*RunSysExEditDialog)(int32_t eventOffset);
  int32_t (*RunSubsectionEventDialog)(int32_t eventOffset);
  // The names of the program-name list at index `entry`, numbered as the
  // current track's output numbers programs, `program` checked; the
  // program (0..127) chosen, or -1.
  int32_t (*ChooseProgramByName)(int32_t entry, int32_t program);
};
extern EventDialogHooks gEventDialogs;
