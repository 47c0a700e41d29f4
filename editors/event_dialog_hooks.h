// The dialogs the Event Editor opens on a row, which live in the window
// layer above: the SysEx event's and the subsection event's, each on the
// event at a byte offset of the current track's list. The window layer
// fills the record at start-up; until then a press there opens nothing.
// User-interface thread only.
#pragma once
#include <cstdint>

struct EventDialogHooks {
  // The item that ended the dialog.
  int32_t (*RunSysExEditDialog)(int32_t eventOffset);
  int32_t (*RunSubsectionEventDialog)(int32_t eventOffset);
};
extern EventDialogHooks gEventDialogs;
