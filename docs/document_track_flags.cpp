// The mute-at-end flag spread over the song's tracks.
#include "docs/document_track_flags.h"

#include "model/current_state.h"
#include "model/iterators.h"

namespace {
// Walks the song's sections and sets the unmute bit on each track whose mute-at-end bit is set,
// leaving other tracks as they are.
int32_t MarkTrack(void*, Track* track) {
  if (track->audioFlags & kTrackAudioMuteAtEnd) track->audioFlags |= kTrackAudioUnmuteOnActivate;
  return 0;
}

void MarkSection(DeepWalkContext* context) {
  const Handle skipped = *static_cast<const Handle*>(context->data);
  if (gCurrentSectionHandle != 0 && gCurrentSectionHandle == skipped) return;
  ForEachTrackRecord(MarkTrack, nullptr, false);
}
}  // namespace

void PropagateTrackFlag(uint8_t includeCurrent) {
  // Zero stands for no section to skip, as MarkSection compares only a nonzero current handle.
  Handle skipped = includeCurrent ? 0 : gCurrentSectionHandle;
  DeepWalkContext context = {nullptr, &skipped};
  ForEachSectionDeep(&context, MarkSection, kKeptUndoSnapshots | kKeptClipboard, true);
  gWalkAbort = 0;
}
