/*
 * Moves a region or changes its length by turning its old span into silence and laying a changed
 * copy of its record at the new span. A dropped edge first becomes a RegionTrim, limited by the
 * region's file, and is then applied with playback suspended and, for a non-zero undo kind, inside
 * an undo step. The undo runner calls a function without arguments, so request and status pass
 * through one file-wide variable. The innermost function keeps a duplicate of the table to put
 * back on failure.
 */
#include "audiofiles/region_trim.h"

#include <algorithm>
#include <cstring>

#include "audiofiles/audio_positions.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_editing.h"
#include "core/memory_helpers.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/region_table.h"
#include "model/selection_range.h"
#include "model/track_outputs_audio.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// The trim an undo step runs, and its result.
struct PendingTrim {
  RegionTrim trim;
  int32_t undoKind = 0;
  OSErr status = noErr;
};
PendingTrim gPendingTrim;

OSErr TrimCurrentTrackRegion(const RegionTrim& trim) {
  const Handle channel = GetTrackAudioHandle();
  if (channel == 0) return kErrParam;
  const Handle table = AudioChannelDataOf(channel)->regions;
  if (trim.index < 0 || trim.index >= RegionCount(table) || trim.newLength < 1 || trim.newStart < 0 ||
      uint64_t(trim.newLength) > kMaxRegionFrames)
    return kErrParam;
  // Taken by value before the edits below rewrite the table, after which this index may name
  // another record.
  AudioRegion copy = static_cast<const AudioRegion*>(TbHandleDeref(table))[trim.index];
  copy.byteOffset = trim.byteOffset;
  SetRegionLength(&copy, copy.bytesPerFrame, uint32_t(trim.newLength), true);
  // A gap keeps its flag wherever it goes: it has no file to play.
  copy.flags = uint16_t(copy.flags & ~kRegionLast);
  copy.pendingAlias = 0;
  // The table as it stands comes back when either half fails.
  Handle before = 0;
  if (OSErr status = TbHandleDuplicate(table, &before); status != noErr) return status;
  const Handle placed = NewHandleChecked(kRegionSize);
  OSErr status = placed != 0 ? noErr : gAllocStatus;
  if (status == noErr) {
    std::memcpy(TbHandleDeref(placed), &copy, sizeof copy);
    const float rate = AudioChannelDataOf(channel)->sampleRate;
    // The old span goes first because the two may overlap: with [1000, 5000) becoming [2000,
    // 5000), deleting after placing would silence the new copy as well.
    status = DeleteChannelAudioRange(channel, ClampedTicksAtFrame(trim.oldStart, rate),
                                     ClampedTicksAtFrame(trim.oldEnd, rate), trim.oldStart, trim.oldEnd, 0, false);
    if (status == noErr) {
      status = PlaceRegionsIntoTrack(placed, ClampedTicksAtFrame(trim.newStart, rate), false, trim.newStart,
                                     trim.newStart, trim.newStart + trim.newLength, rate);
    }
  }
  if (placed != 0) TbHandleDispose(placed);
  if (status != noErr) {
    // Read from the channel again, since the edits may have left a different handle there than
    // `table`.
    if (Handle edited = AudioChannelDataOf(channel)->regions; edited != 0) TbHandleDispose(edited);
    AudioChannelDataOf(channel)->regions = before;
    return status;
  }
  TbHandleDispose(before);
  gDocumentDirty = 1;
  return noErr;
}

void RunPendingTrim() {
  SetCurrentUndoKind(gPendingTrim.undoKind);
  gPendingTrim.status = TrimCurrentTrackRegion(gPendingTrim.trim);
}

}  // namespace

RegionFilePlace FilePlaceOfRegion(const AudioRegion& region) {
  RegionFilePlace place;
  if ((region.flags & (kRegionGap | kRegionSilenced)) != 0 || region.bytesPerFrame == 0) return place;
  const AudioFileEntry* entry = AudioFileEntryAt(region.fileIndex);
  if (entry == nullptr) return place;
  // byteOffset counts from the start of the file, so what precedes the samples is taken off:
  // offset 4044 with samples from byte 44 and 4-byte frames gives frame 1000.
  place.offsetInFile = (int64_t(region.byteOffset) - int64_t(entry->dataOffset)) / region.bytesPerFrame;
  place.framesInFile = entry->frames;
  place.hasFile = true;
  return place;
}

int64_t FramesLeftInFile(const RegionFilePlace& place) {
  return std::max<int64_t>(0, place.framesInFile - place.offsetInFile);
}

OSErr ApplyRegionTrim(const RegionTrim& trim, int32_t undoKind) {
  if (undoKind == 0) return TrimCurrentTrackRegion(trim);
  // The status starts as an error, so a step whose callback never ran cannot pass for a success.
  gPendingTrim = PendingTrim{trim, undoKind, kErrParam};
  if (RunUndoableCurrentTrack(RunPendingTrim) == 0) return kErrMemFull;
  return gPendingTrim.status;
}

OSErr ApplyRegionTrimWhilePlaying(const RegionTrim& trim, int32_t undoKind) {
  struct Trim {
    const RegionTrim* trim;
    int32_t undoKind;
  } asked{&trim, undoKind};
  return EditTrackAudioWhilePlaying(
      [](void* data) {
        const auto* t = static_cast<const Trim*>(data);
        return ApplyRegionTrim(*t->trim, t->undoKind);
      },
      &asked);
}

bool TrimOfDraggedEdge(int32_t index, const AudioRegion& region, int64_t regionStart, RegionEdge edge,
                       int64_t position, bool unbounded, RegionTrim* trim) {
  const RegionFilePlace place = FilePlaceOfRegion(region);
  const int64_t oldEnd = regionStart + int64_t(region.length);
  *trim = RegionTrim{index, region.byteOffset, regionStart, oldEnd, regionStart, int64_t(region.length)};
  int64_t start = regionStart;
  int64_t end = oldEnd;
  if (edge == RegionEdge::kRight) {
    // regionStart - offsetInFile is where the file's frame 0 would lie on the timeline: a region
    // at 1000 playing from frame 200 of a 5000-frame file ends at 5800 at the latest. Without a
    // file both values are 0, so a bounded right edge cannot pass regionStart and the result is
    // false.
    const int64_t latestEnd = unbounded ? INT64_MAX : regionStart - place.offsetInFile + place.framesInFile;
    end = std::min(position, latestEnd);
  } else {
    const int64_t earliestStart = std::max<int64_t>(0, regionStart - place.offsetInFile);
    start = std::max(position, earliestStart);
    // The file offset follows the edge: a start moved from 1000 to 800 with 4-byte frames reads
    // from 800 bytes earlier, so the frames that stay keep their place in time.
    trim->byteOffset = uint32_t(int64_t(region.byteOffset) - (regionStart - start) * region.bytesPerFrame);
  }
  // On false the trim may already hold a shifted byteOffset, so it is not to be applied.
  if (start >= end || (start == regionStart && end == oldEnd)) return false;
  trim->newStart = start;
  trim->newLength = end - start;
  return true;
}

int64_t RegionStartFrame(Handle table, int32_t index) {
  const auto* regions = static_cast<const AudioRegion*>(TbHandleDeref(table));
  int64_t start = 0;
  // Index 0 gives 0; the caller keeps the index within the table.
  for (int32_t i = 0; i < index; ++i) start += int64_t(regions[i].length);
  return start;
}

OSErr TrimRegionAtDroppedEdge(int32_t index, RegionEdge edge, int64_t position, bool unbounded) {
  const Handle channel = GetTrackAudioHandle();
  if (channel == 0) return kErrParam;
  const Handle table = AudioChannelDataOf(channel)->regions;
  if (index < 0 || index >= RegionCount(table)) return kErrParam;
  const AudioRegion region = static_cast<const AudioRegion*>(TbHandleDeref(table))[index];
  RegionTrim trim;
  if (!TrimOfDraggedEdge(index, region, RegionStartFrame(table, index), edge, position, unbounded, &trim))
    return noErr;
  const float rate = AudioChannelDataOf(channel)->sampleRate;
  const OSErr status = ApplyRegionTrimWhilePlaying(trim, kUndoKindGrow);
  if (status == noErr) SetRangeFromAudioPositions(rate, trim.newStart, trim.newStart + trim.newLength);
  return status;
}
