// STAND-IN(audiofiles): the region table edits a recorded take needs, exact
// where the channel holds no audio yet (only the gap a recording input
// leaves) or at the start of its one region; every other table is refused
// with kErrUnimplemented and left as it was, so nothing is ever edited
// wrongly before region editing is built.
#include "audiofiles/region_editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/audio_regions.h"
#include "audiofiles/track_audio_files.h"
#include "core/alias_records.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

namespace {

using RecordList = std::vector<AudioRegion>;

RecordList ReadRecords(Handle table) {
  RecordList records(size_t(RegionCount(table)));
  if (!records.empty()) std::memcpy(records.data(), TbHandleDeref(table), records.size() * sizeof(AudioRegion));
  return records;
}

OSErr WriteRecords(Handle table, const RecordList& records) {
  const int32_t bytes = int32_t(records.size() * sizeof(AudioRegion));
  if (OSErr status = SetHandleSizeChecked(table, bytes); status != noErr) return status;
  if (bytes > 0) std::memcpy(TbHandleDeref(table), records.data(), size_t(bytes));
  MarkLastRegion(table);
  return noErr;
}

bool IsGapRecord(const AudioRegion& r) { return (r.flags & kRegionGap) != 0; }

bool HoldsNoAudio(const RecordList& records) {
  return std::all_of(records.begin(), records.end(), [](const AudioRegion& r) { return IsGapRecord(r) || r.length == 0; });
}

// Gap records of `frames` frames in pieces a record can hold, shaped after
// `model` (its format), owning nothing.
void AppendGap(RecordList* records, const AudioRegion& model, int64_t frames) {
  while (frames > 0) {
    AudioRegion gap = model;
    const auto piece = uint32_t(std::min<int64_t>(frames, int64_t(kMaxRegionFrames)));
    gap.flags = uint16_t((model.flags & kRegionWave) | kRegionGap | kRegionPiece);
    gap.fileIndex = 0;
    gap.byteOffset = 0;
    gap.fileCopy = 0;
    gap.pendingAlias = 0;
    gap.name[0] = 0;
    gap.anchorTick = 0;
    gap.anchorFrames = 0;
    SetRegionLength(&gap, gap.bytesPerFrame, piece, true);
    gap.flags |= kRegionGap;
    gap.byteLength = 0;
    records->push_back(gap);
    frames -= piece;
  }
}

// The record holding frame `at` and its first frame; -1 past the end.
int32_t RecordAt(const RecordList& records, int64_t at, int64_t* start) {
  int64_t first = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto length = int64_t(records[i].length);
    if (at < first + length) {
      *start = first;
      return int32_t(i);
    }
    first += length;
  }
  *start = first;
  return -1;
}

Handle ChannelTable(Handle channel) {
  return channel != 0 ? static_cast<const AudioChannelData*>(TbHandleDeref(channel))->regions : 0;
}

// Enters the pending alias of each record in the audio file table through
// the current track, as the track's own region would be opened.
OSErr EnterPendingFiles(RecordList* records, bool open) {
  OSErr result = noErr;
  for (AudioRegion& r : *records) {
    if (r.pendingAlias == 0) continue;
    FileSpec spec = {};
    bool changed = false;
    OSErr status = ResolveAliasToSpec(r.pendingAlias, &spec, &changed);
    int32_t index = 0;
    const uint16_t flags = uint16_t(((r.flags & kRegionOwnFile) != 0 ? kOpenAudioDerived : 0) |
                                    (open ? kEntryKeepOpen : 0) | (r.flags & kRegionWave));
    if (status == noErr) status = OpenTrackAudioFile(&spec, &index, false, flags, false, false, false);
    if (status != noErr) {
      if (result == noErr) result = status;
      continue;
    }
    r.fileIndex = uint16_t(index);
    TbHandleDispose(r.pendingAlias);
    r.pendingAlias = 0;
  }
  return result;
}

}  // namespace

OSErr InsertGapInRegions(Handle table, int64_t at, int64_t end) {
  RecordList records = ReadRecords(table);
  int64_t start = 0;
  const int32_t i = RecordAt(records, at, &start);
  if (i < 0 || end <= at) return noErr;
  const int64_t frames = end - at;
  // Inside a gap, or at the first frame of a record: the gap opens between
  // records and no region is split.
  if (!IsGapRecord(records[size_t(i)]) && at != start) return kErrUnimplemented;
  RecordList gap;
  AppendGap(&gap, records[size_t(i)], frames + (IsGapRecord(records[size_t(i)]) ? int64_t(records[size_t(i)].length) : 0));
  if (IsGapRecord(records[size_t(i)])) records.erase(records.begin() + i);
  records.insert(records.begin() + i, gap.begin(), gap.end());
  return WriteRecords(table, records);
}

OSErr InsertTimeInChannelAudio(Handle channel, int32_t, int32_t, int64_t at, int64_t end) {
  OSErr status = InsertGapInRegions(ChannelTable(channel), at, end);
  if (status == noErr) static_cast<AudioChannelData*>(TbHandleDeref(channel))->regions =
      CoalesceRegions(ChannelTable(channel), true);
  return status;
}

OSErr DeleteChannelAudioRange(Handle channel, int32_t, int32_t, int64_t start, int64_t end, int16_t mode, bool) {
  const Handle table = ChannelTable(channel);
  RecordList records = ReadRecords(table);
  int64_t first = 0;
  const int32_t i = RecordAt(records, start, &first);
  OSErr status = noErr;
  if (i < 0 || end <= start) {
    status = noErr;
  } else if (AudioRegion& r = records[size_t(i)]; mode != 0 && start == first && end - start < int64_t(r.length)) {
    // The head of a record goes and what follows moves earlier.
    const int64_t cut = end - start;
    if (!IsGapRecord(r)) r.byteOffset = uint32_t(r.byteOffset + cut * r.bytesPerFrame);
    SetRegionLength(&r, r.bytesPerFrame, uint32_t(int64_t(r.length) - cut), true);
    status = WriteRecords(table, records);
    if (status == noErr) static_cast<AudioChannelData*>(TbHandleDeref(channel))->regions = CoalesceRegions(table, true);
  } else {
    status = kErrUnimplemented;
  }
  if (status != noErr) ReportError(status);
  return status;
}

OSErr PasteRegionsIntoChannel(Handle channel, int32_t first, int32_t sourceEnd, void*, Handle source, bool,
                              int64_t start, int64_t end, bool open) {
  const RecordList destination = ReadRecords(ChannelTable(channel));
  RecordList pasted = ReadRecords(source);
  if (!HoldsNoAudio(destination)) return kErrUnimplemented;
  if (first < 0 || sourceEnd > int32_t(pasted.size()) || first >= sourceEnd) return kErrParam;
  // The source's records own their aliases until their files are entered;
  // then they name their entries, in the source too.
  const OSErr status = EnterPendingFiles(&pasted, open);
  std::memcpy(TbHandleDeref(source), pasted.data(), pasted.size() * sizeof(AudioRegion));
  pasted.assign(pasted.begin() + first, pasted.begin() + sourceEnd);
  // Silence mixed with the source is the source: with no audio in the
  // channel, mixing and replacing give the same table.
  RecordList result;
  AppendGap(&result, pasted.front(), start);
  // RecordList past the range's end are cut off at it.
  int64_t at = start;
  for (AudioRegion& r : pasted) {
    if (at >= end) break;
    if (at + int64_t(r.length) > end) SetRegionLength(&r, r.bytesPerFrame, uint32_t(end - at), true);
    at += int64_t(r.length);
    result.push_back(r);
  }
  Handle table = ChannelTable(channel);
  if (table == 0) {
    table = NewHandleChecked(0);
    if (table == 0) return gAllocStatus;
    static_cast<AudioChannelData*>(TbHandleDeref(channel))->regions = table;
  }
  if (OSErr written = WriteRecords(table, result); written != noErr) return written;
  static_cast<AudioChannelData*>(TbHandleDeref(channel))->regions = CoalesceRegions(table, true);
  return status;
}

OSErr PlaceRegionsAtPosition(Handle source, const PositionRecord* position, int32_t endTick, bool mix, float rate) {
  if (source == 0) return kErrParam;
  if (position->tick > endTick) return kErrParam;
  const int64_t start =
      position->rate > 0 ? position->sample : ClocksToMs(position->tick, gCurrentSection, double(rate));
  const int64_t end = ClocksToMs(endTick, gCurrentSection, double(rate));
  const Handle channel = GetTrackAudioHandle();
  if (channel == 0) return kErrParam;
  // The source's frames count from the song's start: its content begins at
  // `start`, after a gap of that length.
  if (start > 0) {
    if (OSErr status = InsertGapInRegions(source, 0, start); status != noErr) return status;
  }
  int64_t first = 0;
  const int32_t from = RecordAt(ReadRecords(source), start, &first);
  if (from < 0) return noErr;
  const OSErr status = PasteRegionsIntoChannel(channel, from, RegionCount(source), nullptr, source, mix, start, end, false);
  if (status == noErr) RecalcTrackEnd(true);
  return status;
}
