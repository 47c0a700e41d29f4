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

OSErr ReadRegionFrames(uint8_t* buffer, int32_t byteOffset, const AudioRegion* region, int64_t frameInRegion,
                       int32_t frameCount, int32_t* framesRead, uint8_t* silent) {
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
  const AudioFileEntry* entry = AudioFileEntryAt(region->fileIndex);
  if (entry == nullptr) return kErrParam;
  const int64_t position = int64_t(region->byteOffset) + int64_t(bytesPerFrame) * frameInRegion;
  // A short read has zero-filled the frames the file lacks.
  const OSErr status = ReadFileAtLocked(entry->file, position, &bytes, at);
  if (status != noErr && status != kErrEndOfFile) return status;
  *framesRead = count;
  return noErr;
}

OSErr ReadRegionTableRange(uint8_t* buffer, Handle table, int64_t start, int32_t frameCount, int32_t bufferBytes) {
  int32_t used = 0;
  OSErr status = noErr;
  int64_t regionStart = 0;
  int64_t regionEnd = 0;
  const int32_t first = frameCount > 0 ? FindSegmentAtPosition(&regionStart, &regionEnd, start, table) : -1;
  if (first >= 0) {
    int32_t tableBytes = 0;
    const auto* regions = static_cast<const AudioRegion*>(TbHandleDerefSized(table, &tableBytes));
    const int32_t count = tableBytes / kRegionSize;
    int64_t inRegion = start - regionStart;
    int32_t wanted = frameCount;
    for (int32_t i = first; i < count && wanted > 0; ++i, inRegion = 0) {
      const AudioRegion* region = &regions[i];
      const int32_t bytesPerFrame = region->bytesPerFrame;
      if (bytesPerFrame == 0) {
        status = kErrNoFrameSize;
        break;
      }
      const int32_t room = (bufferBytes - used) / bytesPerFrame;
      if (room <= 0) break;
      int32_t got = 0;
      status = ReadRegionFrames(buffer, used, region, inRegion, std::min(wanted, room), &got, nullptr);
      if (status != noErr) break;
      used += got * bytesPerFrame;
      wanted -= got;
    }
  }
  if (bufferBytes > used) std::memset(buffer + used, 0, size_t(bufferBytes - used));
  return status;
}
