#include "commands/paste_new_section.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/region_editing.h"
#include "commands/clipboard_automation.h"
#include "commands/clipboard_copy.h"
#include "commands/clipboard_lists.h"
#include "commands/edit_menu.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/audio_records.h"
#include "model/clipboard.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/marker_commands.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "ui/toolkit/app_messages.h"
#include "ui/window_panes.h"

namespace {

struct NewSectionPaste {
  int32_t undoKind;
  int32_t slot;
  bool ok;
};
NewSectionPaste gNewSection{};

const Section* ClipSection() { return static_cast<const Section*>(TbHandleDeref(gClipboardSection)); }

// The row after the current one, the sections from there moving down to
// the first empty row; -1 when every row holds a section.
int32_t SlotAfterCurrent() {
  const int32_t slot = std::max(gCurrentSectionIndex, 0) + 1;
  for (int32_t free = slot; free < kMostSections; ++free) {
    if (free < SectionSlotCount() && gSectionHandles[free] != 0) continue;
    return slot;
  }
  return -1;
}

// Moves the sections from the slot down to the first empty row after it.
OSErr OpenSlot(int32_t slot) {
  int32_t free = slot;
  while (free < SectionSlotCount() && gSectionHandles[free] != 0) ++free;
  if (free >= SectionSlotCount()) {
    if (const OSErr status = ResizeSectionArray(free + 1); status != noErr) return status;
  }
  for (int32_t i = free; i > slot; --i) gSectionHandles[i] = gSectionHandles[i - 1];
  gSectionHandles[slot] = 0;
  return noErr;
}

// The clip's track i.
const Track* ClipTrack(int32_t i) {
  const Track* source = SectionFirstTrack(const_cast<Section*>(ClipSection()));
  for (int32_t n = 0; n < i; ++n) source = NextTrackRecord(const_cast<Track*>(source));
  return source;
}

// The clip's audio and automation of track i go to the current section's
// track i from the section's start, as a paste into a track at tick 1
// places them (the range is there); the clipboard keeps its own.
OSErr PasteTrackAudioFromClip(int32_t i, int32_t clipLength) {
  const Handle clip = ClipTrack(i)->audioData;
  if (clip == 0) return noErr;
  SetCurrentTrackIndex(i);
  if (gCurrentTrack->kind == kTrackKindAudio) {
    const int64_t frames = RegionTableFrames(AudioChannelDataOf(clip)->regions);
    PasteMixOptions replace{};
    if (const OSErr status = PasteClipboardAudio(&replace, true, 0, frames, clip); status != noErr) return status;
  }
  return PasteClipAutomation(clip, 1, clipLength, true);
}

// The clip's track i becomes track i of the current section: its settings
// with its events from tick 1 and its drum set; its audio follows
// (PasteTrackAudioFromClip).
OSErr FillTrackFromClip(int32_t i, const ClipboardInfo& info) {
  const int32_t clipLength = info.rangeEnd.tick - info.rangeStart.tick;
  const Track* source = ClipTrack(i);
  Handle events = PlacedClip(source->eventList, info.rangeStart.tick, 1, 1 + clipLength);
  Handle drums = 0;
  const bool drumsFailed = source->drumSet != 0 && CloneHandleChecked(source->drumSet, &drums) != noErr;
  if ((source->eventList != 0 && events == 0) || drumsFailed) {
    if (events != 0) TbHandleDispose(events);
    return kErrMemFull;
  }
  SetCurrentTrackIndex(i);
  ClearTrackContents(nullptr);
  // The clipboard may have moved while the blocks above were made.
  source = ClipTrack(i);
  std::memcpy(gCurrentTrack, source, kTrackRecordSize);
  gCurrentTrack->eventList = events;
  gCurrentTrack->eventBytes = events != 0 ? TbHandleSize(events) : 0;
  gCurrentTrack->drumSet = drums;
  if (drums == 0) gCurrentTrack->stateFlags = uint8_t(gCurrentTrack->stateFlags & ~kTrackStateHasDrumSet);
  gCurrentTrack->audioData = 0;
  gCurrentTrack->audioFlags = uint8_t(gCurrentTrack->audioFlags & ~kTrackAudioSecondSlot);
  gCurrentTrack->endTick = 1;
  SetTrackEndRoundedToBar(events != 0 ? GetEventsEndTick(events, 0) : 1, false);
  return noErr;
}

// The meter, tempo and key in force at the clip's start become the
// section's own; the conductor events of the clip's range follow from
// tick 1 (one at the start sets the section's own values).
OSErr FillConductorFromClip(const ClipboardInfo& info) {
  Section* clip = const_cast<Section*>(ClipSection());
  ConductorState state{};
  GetConductorStateAt(info.rangeStart.tick, clip, &state);
  gCurrentSection->defaultTempo = uint16_t(state.tempo);
  gCurrentSection->defaultBeatsPerBar = uint8_t(state.beatsPerBar);
  gCurrentSection->defaultClocksPerBeat = uint16_t(state.clocksPerBeat);
  gCurrentSection->defaultKey = state.key;
  NoteConductorListChanged();
  std::vector<ConductorEvent> events;
  clip = const_cast<Section*>(ClipSection());
  for (const ConductorEvent* e = GetConductorList(clip); e->type != kConductorEnd; ++e) {
    if (e->type < kConductorFirstBadType && e->time >= info.rangeStart.tick && e->time < info.rangeEnd.tick)
      events.push_back(*e);
  }
  const ConductorState kept = gConductorState;
  OSErr status = noErr;
  for (ConductorEvent e : events) {
    e.flags = uint8_t(e.flags & ~kConductorMarkBit);
    status = ApplyConductorEventAt(&e, 1 + e.time - info.rangeStart.tick);
    if (status != noErr) break;
  }
  gConductorState = kept;
  return status;
}

void PasteNewSectionOperation() {
  SetCurrentUndoKind(gNewSection.undoKind);
  const ClipboardInfo* info = GetClipboardInfo();
  if (info == nullptr || OpenSlot(gNewSection.slot) != noErr) return;
  const ClipboardInfo clip = *info;
  const int32_t tracks = ClipSection()->trackCount;
  PushCurrentSection();
  SelectSectionByIndex(gNewSection.slot);
  FindFreeSectionNumber();
  OSErr status = CreateSection(kSectionHeaderSize);
  if (status == noErr) ResetSectionTracks(tracks);
  if (status == noErr && gCurrentSection->trackCount != tracks) status = kErrMemFull;
  const int32_t length = clip.rangeEnd.tick - clip.rangeStart.tick;
  const int32_t keptStart = gSelectionStartTick, keptEnd = gSelectionEndTick;
  SetRangeTicks(1, 1);
  for (int32_t i = 0; status == noErr && i < tracks; ++i) status = FillTrackFromClip(i, clip);
  if (status == noErr) status = FillConductorFromClip(clip);
  // The audio is placed once the section's tempo is its own.
  SetRangeTicks(1, 1);
  for (int32_t i = 0; status == noErr && i < tracks; ++i) status = PasteTrackAudioFromClip(i, length);
  if (status == noErr) {
    // Its markers too, from tick 1; "replace" keeps what the new list holds.
    status = PasteMarkers(ClipboardMarkerList(), clip.rangeStart.tick, clip.rangeEnd.tick, true, true);
    gCurrentSection->sectionLength = std::max(int32_t(gCurrentSection->sectionLength), 1 + length);
    RebuildTrackNumberMap();
    UpdateSectionEndBar();
  }
  SetRangeTicks(keptStart, keptEnd);
  PopCurrentSection();
  gNewSection.ok = status == noErr;
  if (status != noErr) ReportError(status);
  gDocumentDirty = 1;
}

}  // namespace

bool PasteClipAsNewSection(int32_t undoKind) {
  const ClipboardInfo* info = GetClipboardInfo();
  if (info == nullptr || gClipboardSection == 0 || ClipSection()->trackCount == 0) return false;
  const int32_t slot = SlotAfterCurrent();
  if (slot < 0) {
    ShowErrorText(kSectionLimitText);
    return false;
  }
  gEditors.StoreEditorTracksInSection();
  gNewSection = {undoKind, slot, false};
  if (RunUndoableOnAllSections(PasteNewSectionOperation, false) == 0) return false;
  gWindows.RedrawSectionsWindow();
  return gNewSection.ok;
}
