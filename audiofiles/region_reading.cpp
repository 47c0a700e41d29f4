// Runs of frames through region tables. A region's frames always occupy
// their full width in the buffer, whatever its file delivers: a region
// trimmed past the end of its file must not pull the regions after it
// towards the start of the buffer.
#include "audiofiles/region_reading.h"

#include <algorithm>
#include <cstring>

#include "audiofiles/audio_positions.h"
#include "docs/file_layer.h"
#include "platform/memory.h"

bool RegionReadsSilence(const AudioRegion& region) {
  return (region.flags & (kRegionGap | kRegionSilenced | kRegionOfflineForRun)) != 0;
}

int64_t FrameBytes(uint64_t frames, int32_t bytesPerFrame) {
  int64_t bytes = 0;
  if (frames > uint64_t(INT64_MAX) || __builtin_mul_overflow(int64_t(frames), int64_t(bytesPerFrame), &bytes)) {
    return INT64_MAX;
  }
  return bytes;
}

int64_t RegionBytes(const AudioRegion& region) { return FrameBytes(region.length, region.bytesPerFrame); }

namespace {

// The read of both forms; `file` null: the region's file from the audio
// file table.
OSErr ReadRegionFramesOf(const NativeFile* file, uint8_t* buffer, int32_t byteOffset, const AudioRegion* region,
                         int64_t frameInRegion, int32_t frameCount, int32_t* framesRead, uint8_t* silent) {
  *framesRead = 0;
  if (silent != nullptr) *silent = 0;
  const int32_t bytesPerFrame = region->bytesPerFrame;
  if (bytesPerFrame == 0) return kErrNoFrameSize;
  const uint64_t length = region->length;
  if (frameInRegion < 0 || uint64_t(frameInRegion) >= length || frameCount <= 0) return noErr;
  const int32_t count = int32_t(std::min<uint64_t>({uint64_t(frameCount), length - uint64_t(frameInRegion),
                                                    uint64_t(INT32_MAX / bytesPerFrame)}));
  int32_t bytes = count * bytesPerFrame;
  uint8_t* at = buffer + byteOffset;
  if (RegionReadsSilence(*region)) {
    std::memset(at, 0, size_t(bytes));
    *framesRead = count;
    if (silent != nullptr) *silent = 1;
    return noErr;
  }
  NativeFile source = kNoNativeFile;
  if (file != nullptr) {
    source = *file;
  } else {
    const AudioFileEntry* entry = AudioFileEntryAt(region->fileIndex);
    if (entry == nullptr) return kErrParam;
    source = entry->file;
  }
  const int64_t position = int64_t(region->byteOffset) + int64_t(bytesPerFrame) * frameInRegion;
  // A short read has zero-filled the frames the file lacks.
  const OSErr status = ReadFileAtLocked(source, position, &bytes, at);
  if (status != noErr && status != kErrEndOfFile) return status;
  *framesRead = count;
  return noErr;
}

}  // namespace

OSErr ReadRegionFrames(uint8_t* buffer, int32_t byteOffset, const AudioRegion* region, int64_t frameInRegion,
                       int32_t frameCount, int32_t* framesRead, uint8_t* silent) {
  return ReadRegionFramesOf(nullptr, buffer, byteOffset, region, frameInRegion, frameCount, framesRead, silent);
}

OSErr ReadRegionFramesFrom(NativeFile file, uint8_t* buffer, int32_t byteOffset, const AudioRegion* region,
                           int64_t frameInRegion, int32_t frameCount, int32_t* framesRead, uint8_t* silent) {
  return ReadRegionFramesOf(&file, buffer, byteOffset, region, frameInRegion, frameCount, framesRead, silent);
}

RegionWalk WalkOfTable(Handle table, RegionOrder order, bool loopsRepeat) {
  RegionWalk walk;
  int32_t bytes = 0;
  walk.regions = static_cast<const AudioRegion*>(table != 0 ? TbHandleDerefSized(table, &bytes) : nullptr);
  walk.count = walk.regions != nullptr ? bytes / kRegionSize : 0;
  walk.order = order;
  walk.loopsRepeat = loopsRepeat;
  return walk;
}

bool EndsCountedLoop(const AudioRegion& region) { return region.loopCount > 0 && region.loopJump <= 0; }

int32_t EnterFromAbove(const RegionWalk& walk, int32_t index, RegionWalkPlace* place) {
  const AudioRegion& region = walk.regions[index];
  if (!EndsCountedLoop(region)) return 0;
  if (int64_t(index) + region.loopJump < 0) return kRegionWalkLeftTable;
  place->loopEndPlus1 = index + 1;
  place->loopCounter = int16_t(std::min<int32_t>(region.loopCount, INT16_MAX));
  return 0;
}

namespace {

// The song's steps in reverse: at the first record of the counted loop the
// walk came down into, back to the loop's last record while passes are
// left (always while loops repeat); else the record before.
int32_t PreviousRegionRecord(const RegionWalk& walk, RegionWalkPlace* place) {
  const int32_t index = place->index;
  const int32_t loopEnd = place->loopEndPlus1 - 1;
  if (loopEnd >= index && loopEnd < walk.count && loopEnd + walk.regions[loopEnd].loopJump == index) {
    bool again = walk.loopsRepeat;
    if (!again && place->loopCounter > 1) {
      place->loopCounter -= 1;
      again = true;
    }
    if (again) return loopEnd;
    place->loopEndPlus1 = 0;
    place->loopCounter = 0;
  }
  if (index == 0) return kRegionWalkEnded;
  return EnterFromAbove(walk, index - 1, place) < 0 ? kRegionWalkLeftTable : index - 1;
}

}  // namespace

int32_t NextRegionRecord(const RegionWalk& walk, RegionWalkPlace* place) {
  const int32_t index = place->index;
  if (walk.order == RegionOrder::kTimeline) return index + 1 < walk.count ? index + 1 : kRegionWalkEnded;
  if (walk.order == RegionOrder::kPlaybackReversed) return PreviousRegionRecord(walk, place);
  const AudioRegion& region = walk.regions[index];
  if (EndsCountedLoop(region)) {
    bool again = walk.loopsRepeat;
    if (again && walk.countsCyclePasses) {
      int16_t& passes = place->loopCounter;
      if (passes > 0) {
        // On into the next pass by the record's own step: its last-record
        // mark belongs to the loop, not to the table.
        passes -= 1;
        const int64_t next = int64_t(index) + (region.step <= 0 ? region.step : 1);
        if (next >= walk.count) return kRegionWalkEnded;
        return next >= 0 ? int32_t(next) : kRegionWalkLeftTable;
      }
      passes = int16_t(std::min<int32_t>(region.loopCount, INT16_MAX));
    }
    if (!again) {
      int16_t& passes = place->loopCounter;
      if (passes <= 0) passes = int16_t(std::min<int32_t>(region.loopCount, INT16_MAX));
      passes -= 1;
      again = passes > 0;
    }
    if (again) return int64_t(index) + region.loopJump >= 0 ? index + region.loopJump : kRegionWalkLeftTable;
  }
  if (region.step <= 0) {
    const int64_t back = int64_t(index) + region.step;
    return back >= 0 && back < walk.count ? int32_t(back) : kRegionWalkLeftTable;
  }
  if ((region.flags & kRegionLast) != 0) return kRegionWalkEnded;
  return index + 1 < walk.count ? index + 1 : kRegionWalkEnded;
}

namespace {

// The sample access's side of the walk: whole frames, read on the calling
// thread into the next free byte of the buffer, as many as are wanted.
struct TimelineReader {
  uint8_t* buffer;
  int32_t bufferBytes;
  int32_t used;
  int32_t wanted;
  OSErr status;

  int64_t Take(const AudioRegion& region, int64_t byteInRegion, int64_t bytes) {
    const int32_t bytesPerFrame = region.bytesPerFrame;
    const int64_t frames = std::min<int64_t>({bytes / bytesPerFrame, wanted, (bufferBytes - used) / bytesPerFrame});
    int32_t got = 0;
    status = ReadRegionFrames(buffer, used, &region, byteInRegion / bytesPerFrame, int32_t(frames), &got, nullptr);
    if (status != noErr) return 0;
    used += got * bytesPerFrame;
    wanted -= got;
    return int64_t(got) * bytesPerFrame;
  }
  void Enter(int32_t) {}
};

}  // namespace

OSErr ReadRegionTableRange(uint8_t* buffer, Handle table, int64_t start, int32_t frameCount, int32_t bufferBytes) {
  TimelineReader reader{buffer, bufferBytes, 0, frameCount, noErr};
  int64_t regionStart = 0;
  int64_t regionEnd = 0;
  const int32_t first = frameCount > 0 ? FindSegmentAtPosition(&regionStart, &regionEnd, start, table) : -1;
  if (first >= 0) {
    const RegionWalk walk = WalkOfTable(table, RegionOrder::kTimeline, false);
    const AudioRegion& region = walk.regions[first];
    const int32_t bytesPerFrame = region.bytesPerFrame;
    RegionWalkPlace place;
    place.index = first;
    place.bytesLeft = FrameBytes(region.length - uint64_t(start - regionStart), bytesPerFrame);
    // The walk counts bytes: the frames asked for, as far as the buffer
    // holds them whole, at the frame size the range starts with.
    const int64_t budget =
        bytesPerFrame > 0 ? int64_t(std::min(frameCount, bufferBytes / bytesPerFrame)) * bytesPerFrame : 0;
    int64_t taken = 0;
    // In table order no link leads out of the table or round in circles:
    // only a record without a frame size stops the walk as damaged.
    if (bytesPerFrame == 0 || WalkRegionTable(walk, &place, budget, &taken, reader) == RegionWalkStop::kDamaged) {
      reader.status = kErrNoFrameSize;
    }
  }
  if (bufferBytes > reader.used) std::memset(buffer + reader.used, 0, size_t(bufferBytes - reader.used));
  return reader.status;
}
