#include "audiofiles/tempo_anchors.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audiofiles/audio_positions.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_editing.h"
#include "core/user_feedback.h"
#include "midi/clock/transport_state.h"
#include "docs/automation_list.h"
#include "midi/playback/edit_while_playing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/menu_switches.h"
#include "model/region_table.h"
#include "model/section.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/track_records.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// What the last relocation noted, for the run after the change: whether
// one ran that no re-anchoring has followed yet, and whether a table held
// a region then.
bool gRelocationPending = false;
bool gRelocateRegions = false;

int64_t FrameOfTick(int32_t tick, float rate) { return ClocksToMs(tick, gCurrentSection, rate); }

int32_t TickOfFrame(int64_t frame, float rate) {
  ConductorState state = gConductorState;
  return SamplesToClocks(&state, frame, rate);
}

AudioRegion RegionAt(Handle table, int32_t index) {
  AudioRegion region;
  std::memcpy(&region, static_cast<const uint8_t*>(TbHandleDeref(table)) + int64_t(index) * kRegionSize, kRegionSize);
  return region;
}

void StoreRegionAt(Handle table, int32_t index, const AudioRegion& region) {
  std::memcpy(static_cast<uint8_t*>(TbHandleDeref(table)) + int64_t(index) * kRegionSize, &region, kRegionSize);
}

// Notes each region's tick anchor (none with the switch off) and makes its
// length the one to come back to. True when the table held a region.
bool StoreRegionTickAnchors(Handle table, float rate) {
  const bool tied = (gSettingsBlock[kSettingTempoTie] & 0x01) != 0;
  bool anyRegion = false;
  int64_t start = 0;
  const int32_t count = RegionCount(table);
  for (int32_t i = 0; i < count; ++i) {
    AudioRegion region = RegionAt(table, i);
    if ((region.flags & kRegionGap) == 0) {
      anyRegion = true;
      region.anchorTick = 0;
      region.anchorFrames = 0;
      if (tied) {
        region.anchorTick = TickOfFrame(start, rate);
        region.anchorFrames = int32_t(start - FrameOfTick(region.anchorTick, rate));
      }
      // A loop region keeps the length it was given to play.
      if ((region.flags & kRegionLoop) == 0 || region.nominalLength == 0) {
        region.nominalLength = uint32_t(region.length);
      }
      StoreRegionAt(table, i, region);
    }
    start += int64_t(region.length);
  }
  return anyRegion;
}

// Every time of the list below the scan limit through the conversion.
template <typename Convert>
void ConvertAutomationTimes(Handle list, Convert convert) {
  if (list == 0) return;
  const int32_t count = TbHandleSize(list) / kAutomationEventSize;
  auto* events = static_cast<AutomationEvent*>(TbHandleDeref(list));
  for (int32_t i = 0; i < count; ++i) {
    if (events[i].time < kAutomationScanLimit) {
      events[i].time = uint32_t(std::clamp<int64_t>(convert(int64_t(events[i].time)), 0, kAutomationScanLimit - 1));
    }
  }
}

// The automation of a channel that holds no audio timed in ticks while the
// tempo map changes, once: the channel's flag says it is already so.
void AutomationTimesToTicks(AudioChannelData* channel, float rate) {
  if ((channel->flags & kAudioDataAutomationInTicks) != 0) return;
  ConvertAutomationTimes(channel->automation, [rate](int64_t frame) { return int64_t(TickOfFrame(frame, rate)); });
  channel->flags = uint8_t(channel->flags | kAudioDataAutomationInTicks);
}

struct RelocateWalk {
  bool anyRegion = false;
};

void RelocateTrack(void* data) {
  AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
  if (channel == nullptr) return;
  const float rate = channel->sampleRate;
  const Handle table = channel->regions;
  const Handle automation = channel->automation;
  if (IsTrackAudioCapable() && !AnyAudioInRegions(table) && automation != 0) {
    AutomationTimesToTicks(channel, rate);
  } else if (table != 0 && StoreRegionTickAnchors(table, rate)) {
    static_cast<RelocateWalk*>(data)->anyRegion = true;
  }
}

bool SectionHasAudioData() {
  if (gCurrentSection == nullptr) return false;
  Track* track = SectionFirstTrack(gCurrentSection);
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i, track = NextTrackRecord(track)) {
    if (track->audioData != 0) return true;
  }
  return false;
}

// Whether the run after the change has anything to move: a channel whose
// automation waits in ticks, or (when regions are to follow) an anchored
// region. Play goes on untouched when nothing is.
void FindWorkToDo(void* data) {
  auto* found = static_cast<std::pair<bool, bool>*>(data);
  const AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
  if (channel == nullptr || found->second) return;
  if ((channel->flags & kAudioDataAutomationInTicks) != 0) {
    found->second = true;
    return;
  }
  if (!found->first || channel->regions == 0) return;
  const Handle table = channel->regions;
  for (int32_t i = 0; i < RegionCount(table) && !found->second; ++i) {
    const AudioRegion region = RegionAt(table, i);
    found->second = (region.flags & kRegionGap) == 0 && region.anchorTick != 0;
  }
}

struct ReanchorWalk {
  bool relocateRegions = false;
  OSErr firstFailure = noErr;
};

void ReanchorTrack(void* data) {
  auto* walk = static_cast<ReanchorWalk*>(data);
  const Handle audioData = gCurrentTrack->audioData;
  AudioChannelData* channel = AudioChannelDataOf(audioData);
  if (channel == nullptr) return;
  const float rate = channel->sampleRate;
  if ((channel->flags & kAudioDataAutomationInTicks) != 0) {
    channel->flags = uint8_t(channel->flags & ~kAudioDataAutomationInTicks);
    ConvertAutomationTimes(channel->automation,
                           [rate](int64_t tick) { return FrameOfTick(int32_t(std::min<int64_t>(tick, INT32_MAX)), rate); });
    return;
  }
  if (!walk->relocateRegions || channel->regions == 0) return;
  Handle table = channel->regions;
  const OSErr status = ReanchorRegionTable(&table, channel->automation, rate);
  channel = AudioChannelDataOf(audioData);
  channel->regions = table;
  if (walk->firstFailure == noErr) walk->firstFailure = status;
  RecalcTrackEnd(true);
}

void RunPendingReanchor() {
  if (!gRelocationPending) return;
  gRelocationPending = false;
  ReanchorAudioToTicks(gRelocateRegions);
}

}  // namespace

bool RelocateAudioAfterTempoChange() {
  // A tempo recorded into the song merges while the take runs, and no
  // re-anchoring follows it there; moving regions would stop the take
  // anyway. While recording, audio keeps its place in seconds.
  if (gRecording.load() != 0) return false;
  RelocateWalk walk;
  if (gCurrentSection != nullptr) ForEachTrack(RelocateTrack, &walk);
  gRelocationPending = true;
  gRelocateRegions = walk.anyRegion;
  return walk.anyRegion;
}

void ReanchorAudioToTicks(bool relocateRegions) {
  if (!SectionHasAudioData()) return;
  std::pair<bool, bool> work = {relocateRegions, false};
  ForEachTrack(FindWorkToDo, &work);
  if (!work.second) return;
  // The engine plays copies of the tables it is about to lose.
  if (gPlaying) StopPlaybackForEdit(0);
  ReanchorWalk walk;
  walk.relocateRegions = relocateRegions;
  ForEachTrack(ReanchorTrack, &walk);
  gEditors.RedrawTrackViews(true);
  if (walk.firstFailure != noErr) ReportError(walk.firstFailure);
}

OSErr ReanchorRegionTable(Handle* tablePtr, Handle automation, float rate) {
  const Handle table = *tablePtr;
  if (table == 0) return noErr;
  OSErr status = noErr;
  int64_t start = 0;
  for (int32_t i = 0; status == noErr && i < RegionCount(table);) {
    AudioRegion region = RegionAt(table, i);
    if ((region.flags & kRegionGap) != 0 || region.anchorTick == 0) {
      start += int64_t(region.length);
      ++i;
      continue;
    }
    // The length noted before the change, as far as the file still goes.
    int64_t nominal = region.nominalLength;
    if (const AudioFileEntry* entry = AudioFileEntryAt(region.fileIndex);
        entry != nullptr && region.bytesPerFrame > 0 && region.byteOffset >= entry->dataOffset) {
      const int64_t left = int64_t(entry->frames) - int64_t(region.byteOffset - entry->dataOffset) / region.bytesPerFrame;
      nominal = std::min(nominal, std::max<int64_t>(left, 0));
    }
    if (nominal > 0) {
      SetRegionLength(&region, region.bytesPerFrame, uint32_t(nominal), false);
      StoreRegionAt(table, i, region);
    }
    const int64_t target = std::max<int64_t>(FrameOfTick(region.anchorTick, rate) + region.anchorFrames, 0);
    if (target > start) {
      const int64_t gapFrames = std::min<int64_t>(target - start, int64_t(kMaxRegionFrames));
      status = InsertRegionRecords(table, i, 1);
      if (status != noErr) break;
      AudioRegion gap = region;
      gap.flags = uint16_t(kRegionGap | kRegionPiece);
      gap.anchorTick = 0;
      gap.anchorFrames = 0;
      gap.fileIndex = 0;
      gap.byteOffset = 0;
      SetRegionLength(&gap, gap.bytesPerFrame, uint32_t(gapFrames), true);
      StoreRegionAt(table, i, gap);
      ShiftAutomationFrom(automation, start, start + gapFrames);
      start += gapFrames + int64_t(region.length);
      i += 2;
    } else if (target < start) {
      int16_t mode = 1;  // taken out, not blanked
      status = CutRegionRange(table, &mode, target, start);
      if (status != noErr) break;
      CloseAutomationRange(automation, target, start);
      int64_t heldStart = 0;
      int64_t heldEnd = 0;
      const int32_t held = FindSegmentAtPosition(&heldStart, &heldEnd, target, table);
      if (held < 0) break;
      start = heldEnd;
      i = held + 1;
    } else {
      start += int64_t(region.length);
      ++i;
    }
  }
  *tablePtr = CoalesceRegions(table, false);
  return status;
}

void RetimeAudioTracks() { RunPendingReanchor(); }

void UpdateAudioRegionTimes(bool) {
  // A relocation whose change came without a new tempo still owes its
  // automation the way back to frames.
  RunPendingReanchor();
}
