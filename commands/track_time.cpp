/*
 * Opens, closes and clears spans of time in automation lists, audio regions and the current
 * track's events. Ticks are first converted to the positions each record uses, which depend on its
 * sample rate or are the ticks themselves. The channel functions treat an empty span, or an owner
 * without the data concerned, as success with nothing to do. The mixer functions repeat those
 * edits for the aux buses and the master, while InsertTimeInTrack and ClearTrackRange also bring
 * the track's end up to date.
 */
#include "commands/track_time.h"

#include <algorithm>
#include <initializer_list>

#include "audio/streams/stream_positions.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/region_editing.h"
#include "commands/event_walk.h"
#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "model/event_list_sort.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "core/user_feedback.h"
#include "platform/memory.h"
#include "platform/status.h"

int64_t AutomationPositionOfTick(const AudioChannelData& record, int32_t tick) {
  // Lists flagged as kept in ticks need no conversion; the others are placed by the section's
  // tempos at the record's sample rate.
  if ((record.flags & kAudioDataAutomationInTicks) != 0) return tick;
  return ClocksToMs(tick, gCurrentSection, record.sampleRate);
}

namespace {

using AutomationTimeEdit = void (*)(Handle list, int64_t first, int64_t second);

// The owner's list copied, changed at the two ticks' positions and handed
// over; nothing to do without a list.
OSErr EditChannelAutomationTime(Handle owner, int32_t firstTick, int32_t secondTick, AutomationTimeEdit edit) {
  if (owner == 0 || TbHandleSize(owner) < int32_t(sizeof(AudioChannelData))) return noErr;
  // Copied by value, so its members stay readable whatever the calls below do to the handle's
  // memory.
  const auto record = *static_cast<const AudioChannelData*>(TbHandleDeref(owner));
  if (record.automation == 0) return noErr;
  Handle list = 0;
  // The edit works on a clone, so a failed copy leaves the owner's list as it was.
  if (const OSErr status = CloneHandleChecked(record.automation, &list); status != noErr) return status;
  edit(list, AutomationPositionOfTick(record, firstTick), AutomationPositionOfTick(record, secondTick));
  return ReplaceChannelAutomation(owner, list);
}

// Every aux bus's and the master's record, the first failure.
OSErr ForEachMixerChannel(int32_t first, int32_t second, OSErr (*edit)(Handle, int32_t, int32_t)) {
  OSErr result = noErr;
  // The bound is inclusive, and the extra pass is the master. With 2 main outputs and 3 aux buses
  // the loop takes records 2, 3 and 4, then the master.
  for (int32_t i = 0; i <= gAuxChannelCount; ++i) {
    const OutputChannel* channel = i < gAuxChannelCount ? GetOutputRecord(gMainOutputCount + i) : GetMasterOutput();
    if (channel == nullptr) continue;
    const OSErr status = edit(channel->audioData, first, second);
    // A failure does not stop the loop, so the remaining channels still get the same change.
    if (result == noErr) result = status;
  }
  return result;
}

}  // namespace

OSErr CloseChannelAutomationTime(Handle owner, int32_t start, int32_t end) {
  if (end <= start) return noErr;
  return EditChannelAutomationTime(owner, start, end, CloseAutomationRange);
}

OSErr ClearChannelAutomationRange(Handle owner, int32_t start, int32_t end) {
  if (end <= start) return noErr;
  return EditChannelAutomationTime(owner, start, end, [](Handle list, int64_t from, int64_t to) {
    CutAutomationRange(list, from, to, kAutomationFilterAllKinds, nullptr);
  });
}

OSErr OpenChannelAutomationTime(Handle owner, int32_t start, int32_t length) {
  if (length <= 0) return noErr;
  // Passes the two ends of the opened span, not its length, because each is converted to a
  // position on its own.
  return EditChannelAutomationTime(owner, start, start + length, ShiftAutomationFrom);
}

OSErr CloseChannelAudioTime(Handle owner, int32_t start, int32_t end) {
  if (end <= start || owner == 0 || TbHandleSize(owner) < int32_t(sizeof(AudioChannelData))) return noErr;
  const auto record = *static_cast<const AudioChannelData*>(TbHandleDeref(owner));
  if (record.regions == 0) return noErr;
  const int64_t from = ClocksToMs(start, gCurrentSection, record.sampleRate);
  const int64_t to = ClocksToMs(end, gCurrentSection, record.sampleRate);
  // This argument is what sets closing a span apart from ClearTrackAudioRange, which passes 0 to
  // the same function.
  constexpr int16_t kRemoveFrames = 1;
  return DeleteChannelAudioRange(owner, start, end, from, to, kRemoveFrames, false);
}

OSErr OpenChannelAudioTime(Handle owner, int32_t start, int32_t length) {
  if (length <= 0 || owner == 0 || TbHandleSize(owner) < int32_t(sizeof(AudioChannelData))) return noErr;
  const auto record = *static_cast<const AudioChannelData*>(TbHandleDeref(owner));
  if (record.regions == 0) return noErr;
  const int64_t at = ClocksToMs(start, gCurrentSection, record.sampleRate);
  // Taken as the difference of two converted ticks, since the same number of ticks can last longer
  // or shorter depending on the tempos in the span.
  const int64_t opened = ClocksToMs(start + length, gCurrentSection, record.sampleRate) - at;
  const OSErr status = InsertTimeInChannelAudio(owner, start, start + length, at, at + opened);
  // Reported here, so OpenMixerAutomationTime and InsertTimeInTrack can drop the returned status.
  if (status != noErr) ReportError(status);
  return status;
}

OSErr ClearTrackAudioRange() {
  OSErr result = noErr;
  for (const Handle owner : {gCurrentTrack->audioData2, gCurrentTrack->audioData}) {
    if (owner == 0 || TbHandleSize(owner) < int32_t(sizeof(AudioChannelData))) continue;
    const auto record = *static_cast<const AudioChannelData*>(TbHandleDeref(owner));
    if (record.regions == 0) continue;
    int64_t from = 0, to = 0;
    // Worked out anew for each owner, because the two records may have different sample rates.
    GetSelectionSamplePositions(&from, &to, record.sampleRate);
    if (to <= from) continue;
    constexpr int16_t kBlankFrames = 0;
    const OSErr status =
        DeleteChannelAudioRange(owner, gSelectionStartTick, gSelectionEndTick, from, to, kBlankFrames, false);
    if (result == noErr) result = status;
  }
  return result;
}

OSErr CloseMixerAutomationTime(int32_t start, int32_t end) {
  // An aux bus's regions follow too; their failures are reported there.
  ForEachMixerChannel(start, end, CloseChannelAudioTime);
  return ForEachMixerChannel(start, end, CloseChannelAutomationTime);
}

OSErr OpenMixerAutomationTime(int32_t start, int32_t length) {
  ForEachMixerChannel(start, length, OpenChannelAudioTime);
  return ForEachMixerChannel(start, length, OpenChannelAutomationTime);
}

OSErr InsertTimeInTrack(int32_t start, int32_t length) {
  if (length <= 0) return noErr;
  const OSErr automation = OpenChannelAutomationTime(gCurrentTrack->audioData, start, length);
  // Reported where it failed: not counted again.
  OpenChannelAudioTime(gCurrentTrack->audioData, start, length);
  if (gCurrentTrack->eventList == 0) return automation;
  // Read before any event moves, as the new end is reckoned from the old one.
  const int32_t oldEnd = GetTrackEndTick();
  int32_t endOffset = 0;
  {
    const EventBlock block = CurrentTrackEventBlock();
    if (CheckEventList(block.start, block.end, &endOffset) != noErr) return automation;
  }
  // Tails of split notes go behind the end record's old place: the walk
  // stops there, so it never moves them twice.
  for (int32_t offset = 0; offset < endOffset;) {
    // Fetched again for every event, because appending a tail can move the list in memory.
    const EventBlock block = CurrentTrackEventBlock();
    auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
    const int32_t size = GetEventLength(e);
    const bool marked = (e->flags & kEventWorkMarks) != 0;
    if (e->time >= start) {
      if (!marked) e->time += length;
    } else if ((e->status & 0xF0) == kEventKindNote) {
      auto* note = reinterpret_cast<NoteEvent*>(e);
      // A note sounding across the start is split. With start 1000 and length 480, a note at 900
      // lasting 300 ends at 1200: the head keeps 100 and the tail of 200 begins at 1480. A note
      // ending exactly at the start stays whole.
      const int32_t noteEnd = e->time + note->duration;
      if (noteEnd > start) {
        NoteEvent tail = *note;
        tail.time = start + length;
        SetNoteDuration(&tail, noteEnd - start);
        // Shortened before the append, after which `note` may no longer point into the list.
        note->duration = uint16_t(start - e->time);
        if (AppendEventRecord(&tail, kLongEventSize) != noErr) break;
      }
    }
    offset += size;
  }
  // Moved events and appended tails make the old index and order stale, so the index is dropped
  // and the list sorted before the end is set.
  ForgetEventListIndex(gCurrentTrack->eventList);
  SortTrackEvents(gCurrentTrack->eventList);
  // A track that ended before the opened span keeps its end.
  if (oldEnd >= start) {
    UnlockTrackEnd();
    SetTrackEndRoundedToBar(oldEnd + length, false);
  }
  return automation;
}

void ClearTrackRange(int32_t shift) {
  const ClearRangeContext context{0, shift};
  ClearEventRange(&context);
  // The end is worked out only after the events are cleared, and unlocked first, the order
  // InsertTimeInTrack also keeps.
  UnlockTrackEnd();
  RecalcTrackEnd(true);
}
