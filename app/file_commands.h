// The File menu's document commands: open, save, close the front window,
// revert, and the undo marks that the menu's own undoable commands share.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The file types the Open chooser offers (songs, bundles, MIDI and audio
// files, and anything else the opener knows by its extension).
void OpenCommand();
// Saves to the document's file; an untitled document asks for one.
void SaveCommand();
// Closes the front window (behind a floating Transport).
void CloseFrontWindow();
// Gives the undo step that is being taken its kind and the Edit menu its text.
void MarkUndoStep(int32_t kind);
