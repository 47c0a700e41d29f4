// The File menu's document commands: save, close the front window, and
// the undo marks that the menu's own undoable commands share. Revert is
// declared with the menu commands. The sections window's title names the
// open document. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Saves to the document's file; an untitled document asks for one.
void SaveCommand();
// Closes the front window (behind a floating Transport).
void CloseFrontWindow();
// Gives the undo step that is being taken its kind and the Edit menu its text.
void MarkUndoStep(int32_t kind);
// The sections window's title (length-prefixed); nothing before the window
// exists.
void SetSectionsWindowTitle(ConstStringPtr title);
