// The undo store holds no records in this build, so it refers to no section
// and has no snapshot sections to walk or prepare.
#include "model/undo_store.h"

bool UndoRecordsReferSection() { return false; }
bool UndoRecordsReferClipboard() { return false; }
void ForEachUndoSnapshotTrack(DeepWalkContext*) {}
void PrepareUndoRecordSection() {}
