#include "commands/clipboard_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/audio_file_purge.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/region_editing.h"
#include "commands/clipboard_automation.h"
#include "commands/clipboard_editor_hooks.h"
#include "commands/clipboard_lists.h"
#include "commands/clipboard_mixer.h"
#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "midi/ports/outputs_table.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/output_channel.h"
#include "model/iterators.h"
#include "model/section.h"
#include "model/section_blocks.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"
#include "ui/track_rows.h"

uint8_t gClipboardValid = 0;

namespace {

constexpr int32_t kSelectedStripBit = __builtin_ctz(kOutputSelected);

// One record of the copy: where it comes from and, for a cut note, its new
// time and duration.
struct CopiedNote {
  int32_t time;
  int32_t duration;
};

// The copy of a note met by the walk, or duration 0 when the note is not
// copied: a note inside the range is copied whole but cut at the range end,
// a note from before the range that reaches into it is copied from the
// range start; with notes counted by their start, neither is cut.
CopiedNote NoteCopy(const NoteEvent* note, int32_t t) {
  const bool byStart = (gEditOptions & kEditOptionByStart) != 0;
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  const int32_t noteEnd = t + note->duration;
  if (IsTickInSelection(t)) {
    return {t, byStart || noteEnd <= end ? int32_t(note->duration) : end - t};
  }
  if (t < start && !byStart && noteEnd > start) return {start, std::min(noteEnd, end) - start};
  return {t, 0};
}

// Walks the current track's events that a copy takes, calling take(record,
// length, copiedNote) for each (the note's copy has duration 0 for other
// kinds). Subsection placements stay behind: the clipboard holds no
// sections.
template <class Take>
void WalkCopiedEvents(Take take) {
  WalkEditRange(
      [&](int32_t t) {
        if (gEventKind == kEventKindSubsection || !gEventWalkFilter2()) return;
        const int32_t length = GetEventLength(gCurrentEvent);
        if (gEventKind == kEventKindNote) {
          const CopiedNote copy = NoteCopy(reinterpret_cast<const NoteEvent*>(gCurrentEvent), t);
          if (copy.duration > 0) take(gCurrentEvent, length, copy);
        } else if (IsTickInSelection(t)) {
          take(gCurrentEvent, length, CopiedNote{t, 0});
        }
      },
      true);
}

// The copied events of the current track as a new event list (sorted: a
// note moved to the range start lands among the events before it in the
// list only when it started before every one of them). 0 without memory.
Handle CopyTrackEvents() {
  int32_t bytes = kEventEndRecordSize;
  WalkCopiedEvents([&](const TrackEvent*, int32_t length, const CopiedNote&) { bytes += length; });
  const Handle list = TbHandleNewZeroed(bytes);
  if (list == 0) return 0;
  auto* out = static_cast<uint8_t*>(TbHandleDeref(list));
  WalkCopiedEvents([&](const TrackEvent* e, int32_t length, const CopiedNote& copy) {
    std::memcpy(out, e, size_t(length));
    auto* copied = reinterpret_cast<TrackEvent*>(out);
    if ((copied->status & 0xF0) == kEventKindNote) {
      copied->time = copy.time;
      reinterpret_cast<NoteEvent*>(copied)->duration = uint16_t(std::min(copy.duration, kLongestNoteDuration));
    }
    out += length;
  });
  SortTrackEvents(list);
  return list;
}

// The current track's audio of the edit range, from its first frame at
// the audio's rate: 0 for a track without audio data, with gWalkAbort set
// when memory ran short.
Handle CopyTrackAudio() {
  const Handle channel = TrackAudioHandle(gCurrentTrack);
  if (channel == 0) return 0;
  int64_t start = 0, end = 0;
  GetSelectionSamplePositions(&start, &end, GetAudioDataSampleRate(channel));
  Handle copy = 0;
  if (const OSErr status = CopyChannelAudioRange(channel, start, end, &copy); status != noErr) {
    ReportOutOfMemory(status);
    gWalkAbort = 1;
  }
  return copy;
}

// Appends the current track's record to the clipboard section (data
// handles of its own cleared, so the clipboard owns only what it copied)
// with the copied events, audio (and automation) and drum set, which it
// takes; after a failure it frees them.
void AppendClipboardTrack(Handle events, Handle audio, Handle drums) {
  const int32_t size = TbHandleSize(gClipboardSection);
  if (gWalkAbort || SetHandleSizeChecked(gClipboardSection, size + kTrackRecordSize) != noErr) {
    if (events != 0) TbHandleDispose(events);
    ReleaseAudioData(&audio);
    if (drums != 0) TbHandleDispose(drums);
    gWalkAbort = 1;
    return;
  }
  auto* section = static_cast<Section*>(TbHandleDeref(gClipboardSection));
  auto* track = reinterpret_cast<Track*>(reinterpret_cast<uint8_t*>(section) + size);
  {
    // The clock writes the record's play fields as it plays the track.
    const EngineEditScope clockOut;
    std::memcpy(track, gCurrentTrack, kTrackRecordSize);
  }
  track->recordSize = kTrackRecordSize;
  track->subsectionRefCount = 0;
  track->loopRecord = 0;
  // The clip's audio is in the first slot whichever slot the track plays.
  track->audioData = audio;
  track->audioFlags = uint8_t(track->audioFlags & ~kTrackAudioSecondSlot);
  track->drumSet = drums;
  if (drums == 0) track->stateFlags = uint8_t(track->stateFlags & ~kTrackStateHasDrumSet);
  track->eventSummary = 0;
  track->audioData2 = 0;
  track->generatorSettings = 0;
  track->generatorState = 0;
  std::memset(track->playPointer, 0, sizeof track->playPointer);
  std::memset(track->playPointer2, 0, sizeof track->playPointer2);
  std::memset(track->chaseState, 0, sizeof track->chaseState);
  track->eventList = events;
  track->eventBytes = TbHandleSize(events);
  ++section->trackCount;
}

// Appends the current track to the clipboard section with its copied
// events, audio and automation.
void CopyCurrentTrack(void*) {
  const Handle events = CopyTrackEvents();
  if (events == 0) {
    ReportOutOfMemory(kErrMemFull);
    gWalkAbort = 1;
    return;
  }
  Handle audio = CopyTrackAudio();
  if (!gWalkAbort && CopyRangeAutomation(&audio) != noErr) {
    ReportOutOfMemory(kErrMemFull);
    gWalkAbort = 1;
  }
  // The drum set goes along, for a paste into a track that has none.
  Handle drums = 0;
  if (gCurrentTrack->drumSet != 0 && CloneHandleChecked(gCurrentTrack->drumSet, &drums) != noErr) {
    ReportOutOfMemory(kErrMemFull);
    gWalkAbort = 1;
  }
  AppendClipboardTrack(events, audio, drums);
}

// A lane of a mixer channel's pane copies that channel's automation of the
// range whichever tracks are selected, none included: one clipboard track
// (the current track's record) holds it and no events.
void CopyChannelLane() {
  const Handle events = TbHandleNewZeroed(kEventEndRecordSize);
  Handle automation = 0;
  if (events == 0 || CopyRangeAutomation(&automation) != noErr) {
    ReportOutOfMemory(kErrMemFull);
    gWalkAbort = 1;
  }
  if (gCurrentTrack == nullptr) gWalkAbort = 1;
  AppendClipboardTrack(events, automation, 0);
}

void FillInfo(ClipboardInfo* info) {
  info->focus = uint8_t(gEditFocusKind);
  info->sectionLength = gCurrentSection != nullptr ? gCurrentSection->sectionLength : 0;
  info->rangeStart = {gSelectionStartTick, gSelectionStartSample, int32_t(gSelectionSampleRate)};
  info->rangeEnd = {gSelectionEndTick, gSelectionEndSample, int32_t(gSelectionSampleRate)};
  info->noteLow = uint8_t(gNoteRangeLow);
  info->noteHigh = uint8_t(gNoteRangeHigh);
  info->trackSelection = gTrackSelection;
  // The automation of a lane comes from the mixer channel its pane shows.
  const bool lane = gEditFocusKind == kFocusNoteLane || gEditFocusKind == kFocusDataLane;
  info->laneChannel = lane ? gClipboardEditorHooks.LaneMixerChannel() : 0;
}

// A copy that ran short of memory leaves no clipboard; a whole one has its
// audio files marked in use.
bool FinishClipboard() {
  if (gWalkAbort) {
    ClearClipboardSection(0);
    gClipboardValid = 0;
    return false;
  }
  MarkClipboardAudioFiles();
  return true;
}

}  // namespace

const ClipboardInfo* GetClipboardInfo() {
  if (!gClipboardValid || gClipboardInfo == 0) return nullptr;
  return static_cast<const ClipboardInfo*>(TbHandleDeref(gClipboardInfo));
}

Track* ClipboardTrackOfNumber(int32_t number) {
  if (!gClipboardValid || gClipboardSection == 0) return nullptr;
  auto* section = static_cast<Section*>(TbHandleDeref(gClipboardSection));
  Track* t = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i, t = NextTrackRecord(t)) {
    if (t->number == number) return t;
  }
  return nullptr;
}

SavedClipboard SaveClipboard() {
  const SavedClipboard saved{gClipboardInfo, gClipboardSection, gClipboardKind, gClipboardValid};
  gClipboardInfo = 0;
  gClipboardSection = 0;
  gClipboardKind = 0;
  gClipboardValid = 0;
  return saved;
}

void RestoreClipboard(const SavedClipboard& saved) {
  ClearClipboardSection(0);
  gClipboardInfo = saved.info;
  gClipboardSection = saved.section;
  gClipboardKind = saved.kind;
  gClipboardValid = saved.valid;
}

OSErr CreateClipboard(ClipboardKind kind) {
  ClearClipboardSection(0);
  gClipboardValid = 0;
  gClipboardInfo = TbHandleNewZeroed(int32_t(sizeof(ClipboardInfo)));
  gClipboardSection = TbHandleNewZeroed(kSectionHeaderSize);
  if (gClipboardInfo == 0 || gClipboardSection == 0) {
    ClearClipboardSection(0);
    gWalkAbort = 1;
    ReportOutOfMemory(kErrMemFull);
    return kErrMemFull;
  }
  static_cast<ClipboardInfo*>(TbHandleDeref(gClipboardInfo))->kind = kind;
  gClipboardKind = kind;
  gClipboardValid = 1;
  return noErr;
}

bool CopyCurrentTrackRange() {
  if (CreateClipboard(kClipboardTracks) != noErr) return false;
  FillInfo(static_cast<ClipboardInfo*>(TbHandleDeref(gClipboardInfo)));
  gWalkAbort = 0;
  CopyCurrentTrack(nullptr);
  return FinishClipboard();
}

bool CopySelection() {
  if (gEditFocusKind == kFocusRemoteControl || gEditFocusKind == kFocusEffects || gEditFocusKind == kFocusJukebox ||
      gEditFocusKind == kFocusNotePad || gEditFocusKind == kFocusKind16Window || gEditFocusKind == kFocusKind21Window) {
    return false;
  }
  const bool mixer = gEditFocusKind == kFocusMixer, markers = gEditFocusKind == kFocusMarkers;
  const bool conductor = IsConductorFocus();
  // A Mixer with no strip selected leaves the clipboard as it was.
  if (mixer && CountFlaggedOutputs(kSelectedStripBit) == 0) return false;
  if (markers) SetRangeToSelectedMarkers();
  if (!mixer && !markers && !RequireTimeSelection()) return false;
  const ClipboardKind kind = conductor ? kClipboardConductor
                             : mixer   ? kClipboardMixer
                             : markers ? kClipboardMarkers
                                       : kClipboardTracks;
  if (CreateClipboard(kind) != noErr) return false;
  auto* info = static_cast<ClipboardInfo*>(TbHandleDeref(gClipboardInfo));
  FillInfo(info);
  gWalkAbort = 0;
  if (mixer) {
    if (!CopyMixerChannelsIntoClipboard(info)) gWalkAbort = 1;
    return FinishClipboard();
  }
  info->wholeTracks = uint8_t(IsWholeTracksFocus() && EveryTrackWithEventsSelected() ? 1 : 0);
  if (conductor) info->conductorType = ConductorTypeOfFocus();
  if (CopySectionListsToClipboard() != noErr) {
    ReportOutOfMemory(kErrMemFull);
    gWalkAbort = 1;
  }
  if (!gWalkAbort && gEditFocusKind != kFocusSectionEventEditor && !markers) {
    if (info->laneChannel > 0) {
      CopyChannelLane();
    } else {
      ForEachSelectedTrackInPlace(CopyCurrentTrack, nullptr);
    }
  }
  return FinishClipboard();
}
