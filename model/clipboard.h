// The edit clipboard: its info block, the section block that holds the
// copied data, and the kind of what it holds; and freeing a snapshot of it
// the way the clipboard frees its own contents.
#pragma once
#include <cstdint>

#include "platform/types.h"

extern Handle gClipboardInfo;     // the clipboard's info block, 0 none
extern Handle gClipboardSection;  // section block held by the clipboard, 0 none
extern uint8_t gClipboardKind;    // kind of what the clipboard holds

// Clears and frees the snapshot's section block, frees its info block, and
// clears both variables.
void ReleaseClipboardSnapshot(Handle* info, Handle* data);
// Frees what the clipboard holds: its section block with its data and its
// info block; the clipboard is empty afterwards. The edit engine's flag
// asks for the whole clipboard, which is all this does.
void ClearClipboardSection(int16_t flag);
// The copied tracks' audio is let go (their events stay): its regions name
// entries of the audio file table, which is being emptied for another
// document, where the same numbers name other files.
void DropClipboardAudio();
