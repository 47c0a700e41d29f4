/*
 * Lets commands copy, move or clear events by driving the clipboard's copy and paste through
 * global edit state. Each service first keeps that state in an EditStateKeeper, then sets its own
 * range and filters. The two that copy also set the user's clipboard aside, and put it back
 * whether or not the work succeeded. The keeper restores the edit state last, when the function
 * returns.
 */
#include "commands/clipboard_services.h"

#include "commands/clipboard_copy.h"
#include "commands/edit_menu.h"
#include "commands/event_walk.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

namespace {

// What the services change of the edit state to do their work, put back by
// the destructor.
class EditStateKeeper {
 public:
  // The current track and its event list are not among the state kept, so a change to those
  // outlasts the service.
  EditStateKeeper()
      : start_(gSelectionStartTick),
        end_(gSelectionEndTick),
        low_(gNoteRangeLow),
        high_(gNoteRangeHigh),
        focus_(gEditFocusKind),
        filter_(gEventWalkFilter),
        filter2_(gEventWalkFilter2),
        selectFilter_(gEventSelectFilter) {}
  ~EditStateKeeper() {
    gSelectionStartTick = start_;
    gSelectionEndTick = end_;
    gNoteRangeLow = low_;
    gNoteRangeHigh = high_;
    gEditFocusKind = focus_;
    gEventWalkFilter = filter_;
    gEventWalkFilter2 = filter2_;
    gEventSelectFilter = selectFilter_;
  }
  // The caller's selection end, before the service moved the range.
  int32_t SelectionEnd() const { return end_; }
  EditStateKeeper(const EditStateKeeper&) = delete;
  EditStateKeeper& operator=(const EditStateKeeper&) = delete;

 private:
  int32_t start_, end_;
  int16_t low_, high_;
  int32_t focus_;
  EventWalkFilter filter_, filter2_, selectFilter_;
};

// Every pitch, the hidden-event marks respected.
void OpenFullPitchRange() {
  gNoteRangeLow = kNoPitchRangeLow;
  gNoteRangeHigh = kNoPitchRangeHigh;
}

// Keeps the track's byte count in step with the list. The list replaced is not freed; it stays
// with whoever holds it.
void UseTrackList(Handle list) {
  gCurrentTrack->eventList = list;
  gCurrentTrack->eventBytes = list != 0 ? TbHandleSize(list) : 0;
}

}  // namespace

bool CopyRangeOfCurrentTrack(int32_t from, int32_t to, int32_t destination) {
  if (gCurrentTrack == nullptr || to <= from) return true;
  const EditStateKeeper kept;
  gEditFocusKind = kFocusTracks;
  InstallTrackFilters();
  gSelectionStartTick = from;
  gSelectionEndTick = to;
  const SavedClipboard saved = SaveClipboard();
  bool ok = CopyCurrentTrackRange();
  if (ok) {
    // Pasting needs only a start, so the range collapses to the destination. The caller's own end
    // is passed separately, since the global no longer holds it.
    gSelectionStartTick = gSelectionEndTick = destination;
    ok = PasteClipIntoCurrentTrack(false, false, kept.SelectionEnd());
  }
  RestoreClipboard(saved);
  return ok;
}

void ClearRangeWithFullPitch(int32_t from, int32_t to) {
  if (gCurrentTrack == nullptr || to <= from) return;
  const EditStateKeeper kept;
  OpenFullPitchRange();
  InstallTrackFilters();
  gSelectionStartTick = from;
  gSelectionEndTick = to;
  ClearEventRange(nullptr);
}

OSErr CopyEventsWithin(Handle destination, Handle source, int32_t from, int32_t to, int32_t offset, bool merge) {
  if (gCurrentTrack == nullptr || destination == 0 || to <= from) return noErr;
  const EditStateKeeper kept;
  gEditFocusKind = kFocusNoteLane;
  OpenFullPitchRange();
  InstallTrackFilters();
  gSelectionStartTick = from;
  gSelectionEndTick = to;
  const SavedClipboard saved = SaveClipboard();
  // The track borrows the source list just for the copy. The destination goes in next even when
  // the copy failed, so the track is never left holding the source.
  if (source != 0) UseTrackList(source);
  bool ok = CopyCurrentTrackRange();
  UseTrackList(destination);
  if (ok) {
    // Events only: the track's audio stays where it is.
    if (Track* clip = ClipboardTrackOfNumber(gCurrentTrack->number); clip != nullptr) {
      ReleaseAudioData(&clip->audioData);
    }
    // With from at 480 and an offset of 960, the clip is pasted at tick 1440.
    gSelectionStartTick = gSelectionEndTick = from + offset;
    ok = PasteClipIntoCurrentTrack(merge, true, kept.SelectionEnd());
  }
  RestoreClipboard(saved);
  return ok ? noErr : kErrMemFull;
}
