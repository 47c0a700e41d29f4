// Region table edits work on a copy of the records: each builds the new
// table from pieces of the old records and writes it back in one go, so
// that a failure (memory) leaves the table exactly as it was.
#include "audiofiles/region_editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/track_audio_files.h"
#include "core/alias_records.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/region_table.h"
#include "model/selection_range.h"
#include "model/section_flags.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

using RecordList = std::vector<AudioRegion>;

RecordList ReadRecords(Handle table) {
  RecordList records(size_t(RegionCount(table)));
  if (!records.empty()) std::memcpy(records.data(), TbHandleDeref(table), records.size() * sizeof(AudioRegion));
  return records;
}

OSErr WriteRecords(Handle table, const RecordList& records) {
  if (records.size() * sizeof(AudioRegion) > size_t(INT32_MAX)) return kErrMemFull;
  const auto bytes = int32_t(records.size() * sizeof(AudioRegion));
  if (OSErr status = SetHandleSizeChecked(table, bytes); status != noErr) return status;
  if (bytes > 0) std::memcpy(TbHandleDeref(table), records.data(), size_t(bytes));
  MarkLastRegion(table);
  return noErr;
}

bool IsGapRecord(const AudioRegion& r) { return (r.flags & kRegionGap) != 0; }

int64_t TotalFrames(const RecordList& records) {
  int64_t total = 0;
  for (const AudioRegion& r : records) total += int64_t(r.length);
  return total;
}

// Gap records of `frames` frames in pieces a record can hold, shaped after
// `model` (its format), owning no file.
void AppendGap(RecordList* records, const AudioRegion& model, int64_t frames) {
  while (frames > 0) {
    const auto piece = std::min<int64_t>(frames, int64_t(kMaxRegionFrames));
    AudioRegion gap = PieceOfRegion(model, 0, 0);
    gap.flags = uint16_t((model.flags & kRegionWave) | kRegionGap | kRegionPiece);
    gap.fileIndex = 0;
    gap.byteOffset = 0;
    gap.fileCopy = 0;
    gap.pendingAlias = 0;
    gap.name[0] = 0;
    SetRegionLength(&gap, gap.bytesPerFrame, uint32_t(piece), true);
    gap.byteLength = 0;
    records->push_back(gap);
    frames -= piece;
  }
}

// A later part of a record: it shares the record's file reference, which
// stays the record's own.
AudioRegion TailOfRecord(const AudioRegion& r, int64_t from) {
  AudioRegion tail = PieceOfRegion(r, from, int64_t(r.length));
  tail.flags |= kRegionPiece;
  return tail;
}

// The list with [start, end) taken out (remove) or made a gap of the same
// length (blank); false when start lies at or past the end.
bool CutRecords(RecordList* records, int64_t start, int64_t end, bool remove) {
  const int64_t total = TotalFrames(*records);
  if (start >= total) return false;
  end = std::min(end, total);
  RecordList result = RecordsOfSpan(*records, 0, start);
  if (!remove) {
    int64_t first = 0;
    const AudioRegion* model = &records->front();
    for (const AudioRegion& r : *records) {
      if (start < first + int64_t(r.length)) {
        model = &r;
        break;
      }
      first += int64_t(r.length);
    }
    AppendGap(&result, *model, end - start);
  }
  const RecordList tail = RecordsOfSpan(*records, end, total);
  result.insert(result.end(), tail.begin(), tail.end());
  *records = std::move(result);
  return true;
}

Handle ChannelTable(Handle channel) { return channel != 0 ? AudioChannelDataOf(channel)->regions : 0; }

void SetChannelTable(Handle channel, Handle table) { AudioChannelDataOf(channel)->regions = table; }

// Enters the pending file reference of each record in the audio file table
// as the track's own regions are opened; each record then names its entry.
// Pieces share their owner's reference: they take the entry their owner
// got. The first failure is returned after the other records were done.
OSErr EnterPendingFiles(RecordList* records, bool open) {
  OSErr result = noErr;
  std::vector<std::pair<Handle, uint16_t>> entered;
  for (AudioRegion& r : *records) {
    if (r.pendingAlias == 0) continue;
    const auto known = std::find_if(entered.begin(), entered.end(),
                                    [&r](const std::pair<Handle, uint16_t>& e) { return e.first == r.pendingAlias; });
    if (known != entered.end()) {
      r.fileIndex = known->second;
      r.pendingAlias = 0;
      continue;
    }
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
    entered.emplace_back(r.pendingAlias, uint16_t(index));
    r.fileIndex = uint16_t(index);
    TbHandleDispose(r.pendingAlias);
    r.pendingAlias = 0;
  }
  return result;
}

}  // namespace

std::vector<AudioRegion> RecordsOfSpan(const std::vector<AudioRegion>& records, int64_t from, int64_t to) {
  std::vector<AudioRegion> span;
  int64_t first = 0;
  for (const AudioRegion& r : records) {
    const int64_t last = first + int64_t(r.length);
    const int64_t a = std::max(from, first);
    const int64_t b = std::min(to, last);
    if (a < b) {
      if (a == first && b == last) {
        span.push_back(r);
      } else {
        AudioRegion piece = PieceOfRegion(r, a - first, b - first);
        if (a > first) piece.flags |= kRegionPiece;
        span.push_back(piece);
      }
    }
    first = last;
  }
  return span;
}

OSErr InsertGapInRegions(Handle table, int64_t at, int64_t end) {
  if (table == 0 || end <= at) return noErr;
  RecordList records = ReadRecords(table);
  const int64_t total = TotalFrames(records);
  if (at < 0 || at >= total) return noErr;
  int64_t first = 0;
  size_t i = 0;
  while (first + int64_t(records[i].length) <= at) first += int64_t(records[i++].length);
  RecordList result = RecordsOfSpan(records, 0, at);
  AppendGap(&result, records[i], end - at);
  const RecordList tail = RecordsOfSpan(records, at, total);
  result.insert(result.end(), tail.begin(), tail.end());
  return WriteRecords(table, result);
}

OSErr InsertTimeInChannelAudio(Handle channel, int32_t tickA, int32_t tickB, int64_t at, int64_t end) {
  const OSErr status = InsertGapInRegions(ChannelTable(channel), at, end);
  if (status != noErr) return status;
  SetChannelTable(channel, CoalesceRegions(ChannelTable(channel), true));
  if (tickB > tickA) OverviewInsertTicks(channel, tickA, tickB - tickA);
  return noErr;
}

OSErr CutRegionRange(Handle table, int16_t* mode, int64_t start, int64_t end) {
  if (end < start || start < 0) return kErrParam;
  if (table == 0) {
    *mode = 1;
    return noErr;
  }
  RecordList records = ReadRecords(table);
  if (!CutRecords(&records, start, end, *mode != 0)) {
    *mode = 1;
    return noErr;
  }
  return WriteRecords(table, records);
}

OSErr MoveRegionRange(Handle table, int64_t start, int64_t end, int64_t shift) {
  if (end < start || start < 0) return kErrParam;
  if (table == 0 || shift == 0) return noErr;
  RecordList records = ReadRecords(table);
  const int64_t total = TotalFrames(records);
  if (start >= total) return noErr;
  end = std::min(end, total);
  int64_t landing = start + shift;
  RecordList moving = RecordsOfSpan(records, start, end);
  if (landing < 0) {
    moving = RecordsOfSpan(moving, -landing, end - start);
    landing = 0;
  }
  const AudioRegion model = records.front();
  CutRecords(&records, start, end, false);
  const int64_t blanked = TotalFrames(records);
  const int64_t landed = landing + TotalFrames(moving);
  RecordList result = RecordsOfSpan(records, 0, landing);
  if (landing > blanked) AppendGap(&result, model, landing - blanked);
  result.insert(result.end(), moving.begin(), moving.end());
  const RecordList tail = RecordsOfSpan(records, landed, blanked);
  result.insert(result.end(), tail.begin(), tail.end());
  return WriteRecords(table, result);
}

OSErr DeleteChannelAudioRange(Handle channel, int32_t tickA, int32_t tickB, int64_t start, int64_t end, int16_t mode,
                              bool) {
  if (channel == 0) return kErrParam;
  gDocumentDirty = 1;
  int16_t cutMode = mode;
  const OSErr status = CutRegionRange(ChannelTable(channel), &cutMode, start, end);
  if (status != noErr) ReportError(status);
  // The engine keeps streaming from a table that lost all its audio while
  // its node plays: an empty table stays.
  const Handle table = ChannelTable(channel);
  const bool keepEmpty = AudioChannelDataOf(channel)->node != 0 && !AnyAudioInRegions(table);
  SetChannelTable(channel, CoalesceRegions(table, !keepEmpty));
  if (status == noErr && tickB > tickA) {
    if (cutMode == 0) {
      RefreshOverviewRange(channel, tickA, tickB);
    } else {
      OverviewDeleteTicks(channel, tickA, tickB - tickA);
    }
  }
  return status;
}

OSErr PasteRegionsIntoChannel(Handle channel, int32_t first, int32_t sourceEnd, void* mixContext, Handle source,
                              bool mix, int64_t start, int64_t end, bool open) {
  if (channel == 0 || source == 0 || start < 0 || end < start) return kErrParam;
  RecordList pasted = ReadRecords(source);
  if (first < 0 || sourceEnd > int32_t(pasted.size()) || first >= sourceEnd) return kErrParam;
  RecordList destination = ReadRecords(ChannelTable(channel));
  const int64_t total = TotalFrames(destination);
  const RecordList replaced = RecordsOfSpan(destination, start, end);
  const bool sourceHasAudio = RegionSpanHasAudio(source, first, sourceEnd);
  if (mix && !sourceHasAudio) {
    // Silence mixed into anything is what was there.
    SetChannelTable(channel, CoalesceRegions(ChannelTable(channel), true));
    return noErr;
  }
  // The source's records own their file references until their files are
  // entered; then they name their entries, in the source too.
  const OSErr entered = EnterPendingFiles(&pasted, open);
  std::memcpy(TbHandleDeref(source), pasted.data(), pasted.size() * sizeof(AudioRegion));
  Handle mixed = 0;
  if (mix && std::any_of(replaced.begin(), replaced.end(), [](const AudioRegion& r) {
        return !IsGapRecord(r) && r.length != 0;
      })) {
    // A source whose file could not be opened has nothing to mix in.
    if (entered != noErr) return entered;
    if (OSErr status = MixRegionsIntoChannel(channel, mixContext, source, first, sourceEnd, start, end, &mixed);
        status != noErr)
      return status;
  }
  RecordList span;
  if (mixed != 0) {
    // The mix covers the pasted frames; the rest of the range keeps the
    // audio that was there.
    span = ReadRecords(mixed);
    TbHandleDispose(mixed);
    const RecordList after = RecordsOfSpan(destination, start + TotalFrames(span), end);
    span.insert(span.end(), after.begin(), after.end());
  } else {
    span = RecordList(pasted.begin() + first, pasted.begin() + sourceEnd);
  }
  // The pasted frames take exactly the range's place: cut at its end, or
  // made up to it with silence, so that what follows stays where it was.
  span = RecordsOfSpan(span, 0, end - start);
  if (const int64_t missing = (end - start) - TotalFrames(span); missing > 0)
    AppendGap(&span, pasted[size_t(first)], missing);
  RecordList result = RecordsOfSpan(destination, 0, start);
  if (start > total) AppendGap(&result, pasted[size_t(first)], start - total);
  result.insert(result.end(), span.begin(), span.end());
  const RecordList tail = RecordsOfSpan(destination, end, total);
  result.insert(result.end(), tail.begin(), tail.end());
  Handle table = ChannelTable(channel);
  if (table == 0) {
    table = NewHandleChecked(0);
    if (table == 0) return gAllocStatus;
    SetChannelTable(channel, table);
  }
  if (OSErr written = WriteRecords(table, result); written != noErr) return written;
  SetChannelTable(channel, CoalesceRegions(table, true));
  return entered;
}

int64_t RegionTableFrames(Handle table) { return table != 0 ? TotalFrames(ReadRecords(table)) : 0; }

OSErr CopyChannelAudioRange(Handle channel, int64_t start, int64_t end, Handle* copy) {
  *copy = 0;
  if (channel == 0 || end <= start || start < 0) return noErr;
  const RecordList records = ReadRecords(ChannelTable(channel));
  if (records.empty()) return noErr;
  RecordList span = RecordsOfSpan(records, start, end);
  // The track's records keep their file references; the copies name the
  // entries only.
  for (AudioRegion& r : span) r.pendingAlias = 0;
  // A range that reaches past the audio is copied with its silence, so that
  // pasting it replaces the whole range.
  AppendGap(&span, span.empty() ? records.back() : span.back(), (end - start) - TotalFrames(span));
  Handle clone = 0;
  if (const OSErr status = CloneAudioChannelData(channel, &clone, false); status != noErr) return status;
  const Handle table = NewHandleChecked(0);
  if (table == 0 || WriteRecords(table, span) != noErr) {
    if (table != 0) TbHandleDispose(table);
    ReleaseAudioData(&clone);
    return kErrMemFull;
  }
  // The trailing silence stays: it is part of the clip.
  SetChannelTable(clone, CoalesceRegions(table, false));
  *copy = clone;
  return noErr;
}

OSErr PasteClipboardAudio(void* mixContext, bool replace, int64_t clipStart, int64_t clipEnd,
                          Handle clipboardChannel) {
  if (gCurrentTrack == nullptr || clipboardChannel == 0 || clipEnd <= clipStart) return noErr;
  Handle* slot = (gCurrentTrack->audioFlags & kTrackAudioSecondSlot) != 0 ? &gCurrentTrack->audioData2
                                                                          : &gCurrentTrack->audioData;
  if (const OSErr status = CloneAudioChannelData(clipboardChannel, slot, false); status != noErr) return status;
  if (*slot == 0) return kErrMemFull;
  const Handle channel = *slot;
  const AudioChannelData* clip = AudioChannelDataOf(clipboardChannel);
  if (!AnyAudioInRegions(ChannelTable(channel))) {
    // Nothing is there to keep: the track takes the clip's format, and what
    // it had of another format (silence, an overview of it) goes.
    AudioChannelData* data = AudioChannelDataOf(channel);
    data->sampleRate = clip->sampleRate;
    data->format = clip->format;
    std::memcpy(data->formatRest, clip->formatRest, sizeof data->formatRest);
    if (data->regions != 0) TbHandleDispose(data->regions);
    data->regions = 0;
    if (data->overviewAlias != 0) TbHandleDispose(data->overviewAlias);
    data->overviewAlias = 0;
    DropTrackOverview(channel);
  }
  const float rate = clip->sampleRate;
  if (AudioChannelDataOf(channel)->sampleRate != rate || !SameAudioFormat(channel, clipboardChannel))
    return kMsgAudioFormatMismatch;
  // The clip's records, cut at its edges, in a table of their own: the
  // clipboard keeps its table for the next paste.
  const RecordList pieces = RecordsOfSpan(ReadRecords(ChannelTable(clipboardChannel)), clipStart, clipEnd);
  if (pieces.empty()) return noErr;
  const Handle source = NewHandleChecked(0);
  if (source == 0) return gAllocStatus;
  if (const OSErr written = WriteRecords(source, pieces); written != noErr) {
    TbHandleDispose(source);
    return written;
  }
  int64_t start = 0, selectionEnd = 0;
  GetSelectionSamplePositions(&start, &selectionEnd, rate);
  const int64_t end = start + (clipEnd - clipStart);
  const OSErr status =
      PasteRegionsIntoChannel(channel, 0, RegionCount(source), mixContext, source, !replace, start, end, true);
  TbHandleDispose(source);
  if (status != noErr) return status;
  RefreshOverviewRange(channel, gSelectionStartTick, ClampedTicksAtFrame(end, rate) + 1);
  RecalcTrackEnd(true);
  return noErr;
}

OSErr PlaceRegionsIntoTrack(Handle source, int32_t tick, bool mix, int64_t leadGap, int64_t start, int64_t end,
                            float rate) {
  if (leadGap != 0) {
    if (source == 0) return kErrParam;
    if (OSErr status = InsertGapInRegions(source, 0, leadGap); status != noErr) return status;
  }
  const Handle channel = GetTrackAudioHandle();
  if (channel == 0 || source == 0) return kErrParam;
  // The source's records from the one that holds `start`, that record cut
  // to begin there.
  RecordList records = ReadRecords(source);
  int64_t first = 0;
  size_t from = 0;
  while (from < records.size() && first + int64_t(records[from].length) <= start)
    first += int64_t(records[from++].length);
  if (from == records.size()) return noErr;
  end = std::min(end, TotalFrames(records));
  if (first < start) {
    const AudioRegion whole = records[from];
    records[from] = PieceOfRegion(whole, 0, start - first);
    // The part placed owns the file reference; the part left out names none.
    records[from].pendingAlias = 0;
    records.insert(records.begin() + int64_t(from) + 1, TailOfRecord(whole, start - first));
    if (OSErr status = WriteRecords(source, records); status != noErr) return status;
    ++from;
  }
  const OSErr status = PasteRegionsIntoChannel(channel, int32_t(from), RegionCount(source), nullptr, source, mix, start,
                                               end, false);
  if (status != noErr) return status;
  RefreshOverviewRange(channel, tick, ClampedTicksAtFrame(end, rate) + 1);
  RecalcTrackEnd(true);
  return noErr;
}

OSErr PlaceRegionsAtPosition(Handle source, const PositionRecord* position, int32_t endTick, bool mix, float rate) {
  if (position->tick > endTick) return kErrParam;
  const int64_t start =
      position->rate > 0 ? int64_t(position->sample) : ClocksToMs(position->tick, gCurrentSection, double(rate));
  const int32_t tick = position->rate > 0 ? ClampedTicksAtFrame(start, rate) : position->tick;
  const int64_t end = ClocksToMs(endTick, gCurrentSection, double(rate));
  return PlaceRegionsIntoTrack(source, tick, mix, start, start, std::max(start, end), rate);
}
