// Saving the open document. A save never damages what is on disk: the
// document is written to a fresh file in the target's folder and moves over
// the target only once it is complete and flushed; until then the target
// keeps the previous version. After a save over a non-empty file the
// previous version stays in the target's folder as gAppName + "LastSave.ksd".
// User-interface thread only.
#pragma once
#include <cstdint>

#include "docs/document_save_state.h"
#include "platform/types.h"

// Saves the open document to the reply's file (Save, the "Save?" question,
// Save As, and with noBackup the auto-save at the end of a session).
// The error, when one occurred, has been shown; the document then stays dirty.
OSErr SaveDocument(FileReply* reply, uint8_t noBackup);
// The save's file work: writes the document to a fresh file beside the
// target and moves it over the target; unless noBackup, the previous
// non-empty target is kept as the last-save copy.
OSErr SaveDocumentWithBackup(FileReply* reply, uint8_t noBackup);

// Asks "Save?" before the document changes when it is dirty. `action` picks
// the question's ending from "Misc". True when the caller must stop (Cancel).
bool ConfirmSaveChanges(int16_t action);
// The Save As dialog for song documents; the save's status, -128 on cancel.
OSErr SaveAsDialog();
