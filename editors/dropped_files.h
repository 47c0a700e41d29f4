// Files dropped on the program or handed over by another instance wait in
// one list until the frame opens them, outside the drop itself.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

// Appends the file to the pending drops with the window kind and row it
// was dropped on; kErrMemFull when the list cannot grow.
OSErr QueueDroppedFile(int16_t kind, int16_t row, const FileSpec* file);
// Opens the files waiting, in the order they came, and empties the list:
// those dropped on the graphic editor through ImportDroppedFiles, the others
// as documents.
void OpenQueuedDocuments();
// One MIDI file becomes new tracks of the current section, one undo step,
// playback stopped first; otherwise each file is opened as a document.
void ImportDroppedFiles(const std::vector<FileSpec>& files);
// The frame's command that opens the files waiting, posted once files are
// queued.
constexpr uint16_t kCommandOpenQueuedDocuments = 712;
// Places the dragged graphic-editor selection (the drag state holds it) on
// the track and at the time under the pointer.
void DropEditorSelection();
