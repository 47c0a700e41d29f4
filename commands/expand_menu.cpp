#include "commands/expand_menu.h"

#include <array>
#include <cstring>
#include <vector>

#include "commands/edit_commands.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kUndoKindExpand = 14;
constexpr int32_t kMidiChannelCount = 16;
constexpr uint8_t kChannelMask = 0x0F;

void SetUndoKindExpand() { SetCurrentUndoKind(kUndoKindExpand); }

// Whether an event of that kind belongs to no channel and so stays in the
// source track when it is split by channel.
bool StaysInSourceTrack(uint8_t kind) { return kind == kEventKindSysex || kind == kEventKindSubsection; }

// The event list of the bytes (each a whole record), closed by the end
// record; 0 when memory runs out.
Handle NewEventList(const std::vector<uint8_t>& records) {
  const int32_t size = int32_t(records.size()) + kEventEndRecordSize;
  const Handle list = TbHandleNewZeroed(size);
  if (list == 0) return 0;
  if (!records.empty()) std::memcpy(TbHandleDeref(list), records.data(), records.size());
  return list;
}

// The track numbers the split works on, taken before the undo snapshot
// selects every track, and the numbers of the tracks it made.
std::vector<int32_t> gExpandSourceNumbers;
std::vector<int32_t> gExpandCreatedNumbers;

// Walks the current track's records (each whole); false when the list is
// damaged, which leaves the track alone.
template <typename Visit>
bool ForEachRecord(Visit visit) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return false;
  int32_t endOffset = 0;
  if (CheckEventList(block.start, block.end, &endOffset) != noErr) return false;
  for (const uint8_t* at = block.start; at < block.start + endOffset;) {
    const auto* e = reinterpret_cast<const TrackEvent*>(at);
    const int32_t length = GetEventLength(e);
    visit(e, length);
    at += length;
  }
  return true;
}

uint8_t ChannelOf(const TrackEvent* e) { return e->status & kChannelMask; }

// Appends a track for one channel of the source (of that number), with the
// source's port and device type, owning the events. False when no track
// can be added or memory runs out.
bool AppendChannelTrack(int32_t sourceNumber, uint8_t channel, const std::vector<uint8_t>& events) {
  const Handle list = NewEventList(events);
  if (list == 0) return false;
  if (FindFreeTrackNumber() != 1 || AppendTrack(kTrackRecordSize) != 0) {
    TbHandleDispose(list);
    return false;
  }
  const int32_t number = gCurrentTrackNumber;
  RegisterTrackNumber(nullptr);
  const Track* source = GetTrackByNumber(sourceNumber);
  Track* track = gCurrentTrack;
  track->outputPort = source->outputPort;
  track->deviceType = source->deviceType;
  track->channel = channel;
  track->eventList = list;
  track->eventBytes = TbHandleSize(list);
  RecalcTrackEnd(true);
  gExpandCreatedNumbers.push_back(number);
  return true;
}

void SplitTrackByChannel(int32_t number) {
  SelectTrackNumber(number);
  if (!HasCurrentTrack() || gCurrentTrack->number != number || IsTrackEventListEmpty()) return;
  std::array<std::vector<uint8_t>, kMidiChannelCount> byChannel;
  const bool readable = ForEachRecord([&](const TrackEvent* e, int32_t length) {
    if (StaysInSourceTrack(e->status & 0xF0)) return;
    const auto* at = reinterpret_cast<const uint8_t*>(e);
    byChannel[ChannelOf(e)].insert(byChannel[ChannelOf(e)].end(), at, at + length);
  });
  if (!readable) return;
  std::array<bool, kMidiChannelCount> moved{};
  for (int32_t channel = 0; channel < kMidiChannelCount && gWalkAbort == 0; ++channel) {
    if (byChannel[channel].empty()) continue;
    if (AppendChannelTrack(number, uint8_t(channel), byChannel[channel]))
      moved[channel] = true;
    else
      gWalkAbort = 1;
  }
  // Only the events whose new track was made leave the source: a run that
  // stops for lack of room keeps every event in one place.
  SelectTrackNumber(number);
  std::vector<uint8_t> kept;
  ForEachRecord([&](const TrackEvent* e, int32_t length) {
    if (!StaysInSourceTrack(e->status & 0xF0) && moved[ChannelOf(e)]) return;
    const auto* at = reinterpret_cast<const uint8_t*>(e);
    kept.insert(kept.end(), at, at + length);
  });
  const Handle list = NewEventList(kept);
  if (list == 0) {
    gWalkAbort = 1;
    return;
  }
  ForgetEventListIndex(gCurrentTrack->eventList);
  TbHandleDispose(gCurrentTrack->eventList);
  gCurrentTrack->eventList = list;
  gCurrentTrack->eventBytes = TbHandleSize(list);
  RecalcTrackEnd(true);
}

void ExpandSelectedTracksByChannel() {
  SetUndoKindExpand();
  gWalkAbort = 0;
  for (const int32_t number : gExpandSourceNumbers) {
    if (gWalkAbort != 0) break;
    SplitTrackByChannel(number);
  }
}

void UnrollLoopsOfCurrentTrack(void*) {
  if (UnrollLoops() != noErr) gWalkAbort = 1;
}

void UnrollSelectedLoops() {
  SetUndoKindExpand();
  ForEachSelectedTrackInPlace(UnrollLoopsOfCurrentTrack, nullptr);
}

}  // namespace

void ExpandByChannel() {
  gExpandSourceNumbers.clear();
  gExpandCreatedNumbers.clear();
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n)
    if (GetTrackByNumber(n) != nullptr && IsSelectionBitSet(&gTrackSelection, n) && n >= gTrackSelection.first &&
        n <= gTrackSelection.last)
      gExpandSourceNumbers.push_back(n);
  if (gExpandSourceNumbers.empty()) return;
  const int32_t home = gCurrentTrackNumber;
  RunUndoableKeepLocators(ExpandSelectedTracksByChannel);
  if (!gExpandCreatedNumbers.empty()) {
    // The range widens to take in the new tracks; a track it newly spans
    // is selected only when it is one of them.
    TrackSelection widened{};
    widened.first = widened.last = 0;
    for (const int32_t number : gExpandSourceNumbers) ToggleTrackSelected(&widened, number);
    for (const int32_t number : gExpandCreatedNumbers) ToggleTrackSelected(&widened, number);
    gTrackSelection = widened;
    RecomputeSelectionBounds(&gTrackSelection, true);
  }
  SelectTrackNumber(home);
  gEditors.RedrawTrackViews(false);
}

void ExpandLoops() {
  if (RunUndoable(UnrollSelectedLoops) == 0) return;
  gEditors.RedrawTrackViews(false);
}

void ExpandCommand(int16_t item) {
  GetEditFocusKind(0);
  switch (item) {
    case kExpandSubsections: ExpandSubsections(); break;
    case kExpandByChannel: ExpandByChannel(); break;
    case kExpandLoops: ExpandLoops(); break;
    case kExpandDrums: SplitDrumTrack(); break;
    default: return;
  }
  gEditors.MarkEditorSlotsDirty();
  RebuildTrackNumberMap();
}
