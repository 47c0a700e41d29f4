// Mixer channels through the clipboard: Copy with the Mixer in front keeps
// copies of the selected main outputs' records in the clip's info; Paste
// inserts them into the song's outputs table. User-interface thread only.
#pragma once

#include "model/clipboard.h"
#include "platform/types.h"

// The selected main outputs' records copied into info's channel records
// (each with its own SysEx records, no engine data), with the channel set
// and the table's counts. False, and nothing kept, with none selected or
// without memory.
bool CopyMixerChannelsIntoClipboard(ClipboardInfo* info);
// The clip's channels inserted into the mixer as one undo step; false when
// nothing was pasted.
bool PasteClipboardChannels(const ClipboardInfo& info);
