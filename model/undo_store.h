// What the song model asks of the undo store: whether undo records refer to
// the current section or the clipboard, walking the sections they hold, and
// preparing a record's snapshot section.
#pragma once

struct DeepWalkContext;

bool UndoRecordsReferSection();
bool UndoRecordsReferClipboard();
void ForEachUndoSnapshotTrack(DeepWalkContext* context);
void PrepareUndoRecordSection();
