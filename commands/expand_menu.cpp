#include "commands/expand_menu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

#include "commands/clipboard_services.h"
#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/section_events.h"
#include "midi/files/port_changes.h"
#include "model/current_state.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "model/iterators.h"
#include "model/event_list_merge.h"
#include "model/loops.h"
#include "model/midi_bytes.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kUndoKindExpand = 14;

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

// The current track's list replaced by one of the records; false, the
// list kept, when memory runs out.
bool ReplaceCurrentTrackEvents(const std::vector<uint8_t>& records) {
  const Handle list = NewEventList(records);
  if (list == 0) return false;
  ForgetEventListIndex(gCurrentTrack->eventList);
  TbHandleDispose(gCurrentTrack->eventList);
  gCurrentTrack->eventList = list;
  gCurrentTrack->eventBytes = TbHandleSize(list);
  RecalcTrackEnd(true);
  return true;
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

// How a track is split: the part (0 .. kMaxSplitParts - 1) an event goes
// to, or kStaysInSource; and the settings a new track takes for its part.
constexpr int32_t kStaysInSource = -1;
constexpr int32_t kMaxSplitParts = kMidiDataRange;
struct TrackSplit {
  int32_t (*partOf)(const TrackEvent* e);
  void (*setUp)(Track* made, const Track* source, int32_t part);
};

// Appends a track for one part of the source (of that number), owning the
// events. False when no track can be added or memory runs out.
bool AppendSplitTrack(const TrackSplit& split, int32_t sourceNumber, int32_t part,
                      const std::vector<uint8_t>& events) {
  const Handle list = NewEventList(events);
  if (list == 0) return false;
  if (FindFreeTrackNumber() != 1 || AppendTrack(kTrackRecordSize) != 0) {
    TbHandleDispose(list);
    return false;
  }
  const int32_t number = gCurrentTrackNumber;
  RegisterTrackNumber(nullptr);
  Track* track = gCurrentTrack;
  split.setUp(track, GetTrackByNumber(sourceNumber), part);
  track->eventList = list;
  track->eventBytes = TbHandleSize(list);
  RecalcTrackEnd(true);
  gExpandCreatedNumbers.push_back(number);
  return true;
}

// Splits the track of that number into one new track per part its events
// use, in ascending order; stops (gWalkAbort set) when no track can be had.
void SplitTrack(const TrackSplit& split, int32_t number) {
  SelectTrackNumber(number);
  if (!HasCurrentTrack() || gCurrentTrack->number != number || IsTrackEventListEmpty()) return;
  std::vector<std::vector<uint8_t>> parts(kMaxSplitParts);
  const bool readable = ForEachRecord([&](const TrackEvent* e, int32_t length) {
    const int32_t part = split.partOf(e);
    if (part == kStaysInSource) return;
    const auto* at = reinterpret_cast<const uint8_t*>(e);
    parts[size_t(part)].insert(parts[size_t(part)].end(), at, at + length);
  });
  if (!readable) return;
  std::vector<bool> moved(kMaxSplitParts, false);
  for (int32_t part = 0; part < kMaxSplitParts && gWalkAbort == 0; ++part) {
    if (parts[size_t(part)].empty()) continue;
    if (AppendSplitTrack(split, number, part, parts[size_t(part)]))
      moved[size_t(part)] = true;
    else
      gWalkAbort = 1;
  }
  // Only the events whose new track was made leave the source: a run that
  // stops for lack of room keeps every event in one place.
  SelectTrackNumber(number);
  std::vector<uint8_t> kept;
  ForEachRecord([&](const TrackEvent* e, int32_t length) {
    const int32_t part = split.partOf(e);
    if (part != kStaysInSource && moved[size_t(part)]) return;
    const auto* at = reinterpret_cast<const uint8_t*>(e);
    kept.insert(kept.end(), at, at + length);
  });
  if (!ReplaceCurrentTrackEvents(kept)) gWalkAbort = 1;
}

int32_t ChannelPartOf(const TrackEvent* e) {
  return StaysInSourceTrack(e->status & kStatusKindMask) ? kStaysInSource : e->status & kStatusChannelMask;
}

// The source's port and device type and the channel; the track plays
// through the output of its port and channel, one made for it when there is
// none yet.
void SetUpChannelTrack(Track* track, const Track* source, int32_t part) {
  const auto channel = uint8_t(part);
  track->outputPort = source->outputPort;
  track->deviceType = source->deviceType;
  track->channel = channel;
  track->playFlags &= uint8_t(~kTrackMultiOutput);
  const int32_t output = FindMainOutput(track->deviceType, track->outputPort, channel);
  if (output >= 0)
    RouteTrackThroughOutput(track, output, track->deviceType);
  else
    AssignNewOutputToTrack(track, track->deviceType, track->outputPort, channel);
}

constexpr TrackSplit kSplitByChannel = {ChannelPartOf, SetUpChannelTrack};

int32_t DrumPartOf(const TrackEvent* e) {
  return (e->status & kStatusKindMask) == kEventKindNote ? reinterpret_cast<const NoteEvent*>(e)->pitch & kMidiDataMask
                                                         : kStaysInSource;
}

// The set the new drum tracks take their names from while a split runs:
// the source's own, else the first stored set.
Handle gSplitDrumNames = 0;

// The source's output and channel, so every drum sounds as it did, and the
// name of its drum (the note's name when the set names none).
void SetUpDrumTrack(Track* track, const Track* source, int32_t part) {
  Str255 name;
  GetDrumRowName(gSplitDrumNames, uint8_t(part), name);
  SetTrackName(track, name);
  track->outputPort = source->outputPort;
  track->deviceType = source->deviceType;
  track->channel = source->channel;
  track->outputCount = source->outputCount;
  std::memcpy(track->outputs, source->outputs, sizeof track->outputs);
  track->playFlags = uint8_t((track->playFlags & ~kTrackMultiOutput) | (source->playFlags & kTrackMultiOutput));
  track->audioFlags = source->audioFlags;
  track->kind = source->kind;
  track->laneKind = source->laneKind;
}

constexpr TrackSplit kSplitByDrum = {DrumPartOf, SetUpDrumTrack};

void ExpandSelectedTracksByChannel() {
  SetUndoKindExpand();
  gWalkAbort = 0;
  for (const int32_t number : gExpandSourceNumbers) {
    if (gWalkAbort != 0) break;
    SplitTrack(kSplitByChannel, number);
  }
}

void SplitDrumsOfExpandSource() {
  SetUndoKindExpand();
  gWalkAbort = 0;
  const int32_t number = gExpandSourceNumbers.front();
  const Track* source = GetTrackByNumber(number);
  OSErr err = noErr;
  const Handle loaded = source != nullptr && source->drumSet != 0 ? 0 : LoadStoredDrumSet(0, &err);
  gSplitDrumNames = loaded != 0 ? loaded : source != nullptr ? source->drumSet : 0;
  SplitTrack(kSplitByDrum, number);
  gSplitDrumNames = 0;
  if (loaded != 0) TbHandleDispose(loaded);
}

// While a loop repeats, the track's events between the loop's end and the
// end of its repeats never play. Written out, the copies take that place:
// what lay there goes first, or it would sound among them. Each event
// counts by its start, so a note of the loop that rings past its end keeps
// its length, as it sounded.
void ClearUnderLoopCopies() {
  LoopRecordView view = ViewLoopRecord(gCurrentTrack->loopRecord);
  std::vector<LoopEntry> entries(view.entries, view.entries + view.count);
  const uint8_t options = gEditOptions;
  gEditOptions |= kEditOptionByStart;
  for (const LoopEntry& entry : entries) {
    const int64_t length = int64_t(entry.end) - entry.start;
    if (length <= 0) continue;
    // The copies the loop is written out as (at least one).
    const int64_t copies = std::max(entry.count - 1, 1);
    const int64_t end = std::min<int64_t>(entry.spanEnd, entry.end + copies * length);
    if (end > entry.end) ClearRangeWithFullPitch(entry.end, int32_t(end));
  }
  gEditOptions = options;
}

void UnrollLoopsOfCurrentTrack(void*) {
  ClearUnderLoopCopies();
  if (UnrollLoops() != noErr) gWalkAbort = 1;
}

void UnrollSelectedLoops() {
  SetUndoKindExpand();
  ForEachSelectedTrackInPlace(UnrollLoopsOfCurrentTrack, nullptr);
}

// --- Subsections ---------------------------------------------------------

// A subsection event of the current track, kept aside while it is written
// out.
struct Placement {
  int32_t time;
  uint16_t referenceWord;
  int32_t length;
};

// A track made for the subsection tracks that play through one output.
struct MadeTrack {
  int32_t number;
  uint8_t port, channel, deviceType;
};
std::vector<MadeTrack> gExpandMadeTracks;
int32_t gExpandHomeNumber = 0;

// One event at its new time, kept whole so the events can be put in time
// order before they join a track.
struct PlacedRecord {
  int32_t time;
  std::vector<uint8_t> bytes;
};

// The events of a subsection track as they play at the placement: its tick
// t sounds at time + t - 1. A track that repeats over its own length (and
// has no loops of its own) fills the placement one length after another.
// Nothing past the placement's end is written; a note is cut there.
// Subsection events of the subsection itself are left out: their
// references belong to it.
// A track of a group repeats over the group's latest end.
std::vector<PlacedRecord> PlaceTrackEvents(Section* section, Track* source, const Placement& placement) {
  std::vector<PlacedRecord> placed;
  const EventBlock block = EventBlockOf(source->eventList);
  int32_t endOffset = 0;
  if (block.start == nullptr || CheckEventList(block.start, block.end, &endOffset) != noErr) return placed;
  int32_t repeatEnd = source->endTick;
  if (source->group != 0) {
    Track* member = SectionFirstTrack(section);
    for (int32_t i = 0; i < section->trackCount; ++i, member = NextTrackRecord(member))
      if (member->group == source->group) repeatEnd = std::max(repeatEnd, member->endTick);
  }
  const bool repeats = (source->playFlags & kTrackLoops) != 0 && source->loopRecord == 0 && repeatEnd > 1;
  const int32_t period = repeats ? repeatEnd - 1 : placement.length;
  const int32_t placementEnd = placement.time + placement.length;
  for (int32_t offset = 0; offset < placement.length; offset += period) {
    for (const uint8_t* at = block.start; at < block.start + endOffset;) {
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      const int32_t length = GetEventLength(e);
      const int32_t time = placement.time + offset + e->time - 1;
      if ((e->status & kStatusKindMask) != kEventKindSubsection && e->time >= 1 && (!repeats || e->time - 1 < period) &&
          time < placementEnd) {
        PlacedRecord record{time, std::vector<uint8_t>(at, at + length)};
        std::memcpy(record.bytes.data(), &time, sizeof time);
        if ((e->status & kStatusKindMask) == kEventKindNote) {
          auto* note = reinterpret_cast<NoteEvent*>(record.bytes.data());
          note->duration = uint16_t(std::min<int32_t>(note->duration, placementEnd - time));
        }
        placed.push_back(std::move(record));
      }
      at += length;
    }
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const PlacedRecord& a, const PlacedRecord& b) { return a.time < b.time; });
  return placed;
}

// The track of the current section the subsection track's events go to:
// one made by this run with the same output, else a new one with the
// subsection track's name and output. -1 when none can be added.
int32_t DestinationFor(const Track* source) {
  for (const MadeTrack& made : gExpandMadeTracks)
    if (made.port == source->outputPort && made.channel == source->channel && made.deviceType == source->deviceType)
      return made.number;
  const Track settings = *source;
  if (FindFreeTrackNumber() != 1 || AppendTrack(kTrackRecordSize) != 0) return -1;
  const int32_t number = gCurrentTrackNumber;
  RegisterTrackNumber(nullptr);
  Track* track = gCurrentTrack;
  std::memcpy(track->name, settings.name, sizeof track->name);
  track->outputPort = settings.outputPort;
  track->deviceType = settings.deviceType;
  track->channel = settings.channel;
  track->program = settings.program;
  track->outputCount = settings.outputCount;
  std::memcpy(track->outputs, settings.outputs, sizeof track->outputs);
  track->laneKind = settings.laneKind;
  gExpandMadeTracks.push_back({number, settings.outputPort, settings.channel, settings.deviceType});
  return number;
}

// Merges the records, in time order, into the track of that number.
bool MergeIntoTrack(int32_t number, const std::vector<PlacedRecord>& placed) {
  if (placed.empty()) return true;
  std::vector<uint8_t> bytes;
  for (const PlacedRecord& record : placed) bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
  const Handle list = NewEventList(bytes);
  if (list == 0) return false;
  SelectTrackNumber(number);
  const OSErr merged = MergeEventsInRange(0, 0, list, false);
  TbHandleDispose(list);
  if (merged != noErr) return false;
  RecalcTrackEnd(true);
  return true;
}

// Writes one placement of the home track out; false when a track or memory
// could not be had.
bool ExpandPlacement(const Placement& placement) {
  SelectTrackNumber(gExpandHomeNumber);
  const Section* played = SubsectionEventPlayedSection(placement.referenceWord);
  if (played == nullptr) return true;
  // The played section's block is another block than the current
  // section's, so adding tracks here leaves it in place.
  auto* section = const_cast<Section*>(played);
  std::vector<uint8_t> name(played->name, played->name + 1 + played->name[0]);
  Track* source = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i, source = NextTrackRecord(source)) {
    if (source->eventList == 0) continue;
    const std::vector<PlacedRecord> placed = PlaceTrackEvents(section, source, placement);
    if (placed.empty()) continue;
    const int32_t destination = DestinationFor(source);
    if (destination < 0 || !MergeIntoTrack(destination, placed)) return false;
  }
  if (name[0] != 0 && AddMarker(name.data(), placement.time, kMarkerKindMarker, false, 0) != noErr) return false;
  return true;
}

bool IsPlacement(const TrackEvent* e) { return (e->status & kStatusKindMask) == kEventKindSubsection; }

// The played section's events at the placement, every track's together.
std::vector<PlacedRecord> PlaceSectionEvents(const Section* played, const Placement& placement) {
  std::vector<PlacedRecord> all;
  auto* section = const_cast<Section*>(played);
  Track* source = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i, source = NextTrackRecord(source)) {
    if (source->eventList == 0) continue;
    std::vector<PlacedRecord> placed = PlaceTrackEvents(section, source, placement);
    std::move(placed.begin(), placed.end(), std::back_inserter(all));
  }
  std::stable_sort(all.begin(), all.end(), [](const PlacedRecord& a, const PlacedRecord& b) { return a.time < b.time; });
  return all;
}

// The home track's events without the placements that were written out.
bool RemovePlacements(const std::vector<bool>& written) {
  SelectTrackNumber(gExpandHomeNumber);
  std::vector<uint8_t> kept;
  size_t index = 0;
  ForEachRecord([&](const TrackEvent* e, int32_t length) {
    if (IsPlacement(e) && written[index++]) return;
    const auto* at = reinterpret_cast<const uint8_t*>(e);
    kept.insert(kept.end(), at, at + length);
  });
  return ReplaceCurrentTrackEvents(kept);
}

void ExpandHomeTrackSubsections() {
  SetUndoKindExpand();
  gExpandMadeTracks.clear();
  SelectTrackNumber(gExpandHomeNumber);
  std::vector<Placement> placements;
  const bool readable = ForEachRecord([&](const TrackEvent* e, int32_t) {
    if (!IsPlacement(e)) return;
    const auto* p = reinterpret_cast<const SubsectionEvent*>(e);
    placements.push_back({p->time, p->referenceWord, SubsectionEventLength(e)});
  });
  if (!readable) return;
  // A placement leaves the track only once its events are written: a run
  // that stops keeps the rest as placements.
  std::vector<bool> written(placements.size(), false);
  for (size_t i = 0; i < placements.size(); ++i) {
    // One that plays no section (its reference or the linked section gone)
    // stays as it is.
    SelectTrackNumber(gExpandHomeNumber);
    if (SubsectionEventPlayedSection(placements[i].referenceWord) == nullptr) continue;
    if (!ExpandPlacement(placements[i])) break;
    written[i] = true;
  }
  if (!RemovePlacements(written)) return;
  // With no subsection event left, the sections they played go with their
  // references.
  if (std::find(written.begin(), written.end(), false) != written.end()) return;
  SelectTrackNumber(gExpandHomeNumber);
  ForEachSubsectionRef(DisposeReferencedSection, nullptr);
  ResizeSubsectionRefs(0);
}

}  // namespace

void ExpandSubsectionEvent(uint16_t referenceWord, int32_t time, int32_t length) {
  if (!HasCurrentTrack()) return;
  const Section* played = SubsectionEventPlayedSection(referenceWord);
  if (played == nullptr) return;
  const int32_t home = gCurrentTrackNumber;
  // The events join the track before the subsection event leaves it, so
  // that a merge without memory loses nothing.
  if (!MergeIntoTrack(home, PlaceSectionEvents(played, {time, referenceWord, length}))) return;
  SelectTrackNumber(home);
  std::vector<uint8_t> kept;
  bool removed = false;
  ForEachRecord([&](const TrackEvent* e, int32_t size) {
    if (!removed && IsPlacement(e) && e->time == time &&
        reinterpret_cast<const SubsectionEvent*>(e)->referenceWord == referenceWord) {
      removed = true;
      return;
    }
    const auto* at = reinterpret_cast<const uint8_t*>(e);
    kept.insert(kept.end(), at, at + size);
  });
  if (!removed) return;
  ReplaceCurrentTrackEvents(kept);
}

void ExpandByChannel() {
  gExpandSourceNumbers.clear();
  gExpandCreatedNumbers.clear();
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n)
    if (const Track* track = GetTrackByNumber(n); track != nullptr && IsTrackSelected(track))
      gExpandSourceNumbers.push_back(n);
  if (gExpandSourceNumbers.empty()) return;
  const int32_t home = gCurrentTrackNumber;
  RunUndoableKeepLocators(ExpandSelectedTracksByChannel);
  if (!gExpandCreatedNumbers.empty()) {
    // The range widens to take in the new tracks; a track it newly spans
    // is selected only when it is one of them.
    TrackSelection widened{};
    for (const int32_t number : gExpandSourceNumbers) ToggleTrackSelected(&widened, number);
    for (const int32_t number : gExpandCreatedNumbers) ToggleTrackSelected(&widened, number);
    gTrackSelection = widened;
    RecomputeSelectionBounds(&gTrackSelection, true);
  }
  SelectTrackNumber(home);
  gEditors.RedrawTrackViews(false);
}

void ExpandSubsections() {
  if (!HasCurrentTrack() || IsTrackEventListEmpty()) return;
  gExpandHomeNumber = gCurrentTrackNumber;
  RunUndoableAllTracks(ExpandHomeTrackSubsections);
  SelectTrackNumber(gExpandHomeNumber);
  UpdateSectionEndBar();
  gEditors.RedrawTrackViews(false);
}

void SplitDrumTrack() {
  if (!HasCurrentTrack() || IsTrackEventListEmpty()) return;
  gExpandSourceNumbers.assign(1, gCurrentTrackNumber);
  gExpandCreatedNumbers.clear();
  const int32_t home = gCurrentTrackNumber;
  RunUndoableKeepLocators(SplitDrumsOfExpandSource);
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
