/*
 * Writes a range of a track's audio to a temporary AIFF file and reads that file back into memory
 * as the result. ChannelRangeAsAiff checks the range, creates the file and deletes it again
 * whether or not the work succeeded; WriteRangeAiff fills it, reading through the region records
 * in pieces and converting each sample to big-endian. The temporary name varies only with the
 * process, so two calls within one process must not overlap.
 */
#include "audiofiles/range_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <unistd.h>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/sample_formats.h"
#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

// Frames read and converted at a time.
constexpr int32_t kExportFrames = 4096;
// Octal mode: the file's owner may read and write, others may do neither.
constexpr uint32_t kOwnerOnly = 0600;

// The AIFF file of the range written into the open file: the header, then
// every frame converted.
OSErr WriteRangeAiff(NativeFile file, Handle audioData, const SampleScale& scale, int64_t start, int64_t end) {
  const AudioChannelData* channel = AudioChannelDataOf(audioData);
  const int16_t bytes = int16_t((scale.bits + 7) / 8);
  const int16_t bits = scale.floatData ? int16_t(32) : scale.bits;
  const OSType code = scale.floatData ? kSampleFl32 : kSampleTwos;
  const int64_t frames = end - start;
  const int16_t outBytes = scale.floatData ? int16_t(4) : bytes;
  // The header is given the size of the converted data, not of the source: 100 stereo frames of 24
  // bits make 100 * 2 * 3 = 600 bytes, and 64-bit floats count 4 bytes a sample because they are
  // narrowed below.
  if (OSErr status = WriteAiffHeader(file, scale.channels, channel->sampleRate, bits, code,
                                     frames * scale.channels * outBytes);
      status != noErr)
    return status;
  const std::vector<AudioRegion> records = CopyRegionRecords(channel->regions);
  std::vector<uint8_t> buffer(size_t(kExportFrames) * size_t(scale.bytesPerFrame));
  std::vector<uint8_t> converted(size_t(kExportFrames) * size_t(scale.channels) * size_t(outBytes));
  for (int64_t at = start; at < end;) {
    const auto count = int32_t(std::min<int64_t>(kExportFrames, end - at));
    if (OSErr status = ReadEditFrames(records, scale, at, count, buffer.data()); status != noErr) return status;
    uint8_t* put = converted.data();
    for (int32_t frame = 0; frame < count; ++frame) {
      for (int16_t c = 0; c < scale.channels; ++c) {
        // Taking the zero level away is what turns unsigned samples into signed ones.
        const double value = ReadEditValue(buffer.data(), scale, c, frame) - scale.zero;
        uint32_t word = 0;
        if (scale.floatData) {
          const auto f = float(value);
          std::memcpy(&word, &f, sizeof word);
        } else {
          word = uint32_t(int32_t(std::lround(value)));
        }
        // Highest byte first: a 24-bit -2 is the word 0xFFFFFFFE, of which FF, FF, FE are stored.
        for (int16_t b = outBytes - 1; b >= 0; --b) *put++ = uint8_t(word >> (8 * b));
      }
    }
    if (OSErr status = NativeFileWriteAll(file, converted.data(), put - converted.data()); status != noErr)
      return status;
    at += count;
  }
  return noErr;
}

}  // namespace

OSErr ChannelRangeAsAiff(Handle audioData, int64_t start, int64_t end, std::vector<uint8_t>* out) {
  out->clear();
  if (end <= start || start < 0) return kErrParam;
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  std::error_code error;
  const std::string path = (std::filesystem::temp_directory_path(error) /
                            ("kestel-export-" + std::to_string(getpid()) + ".aif"))
                               .string();
  // Clears away a file left under this name by an earlier process that had the same id.
  NativeFileDelete(path.c_str());
  NativeFile file = kNoNativeFile;
  OSErr status = NativeFileCreateWithPermissions(path.c_str(), kOwnerOnly, &file);
  if (status != noErr) return status;
  status = WriteRangeAiff(file, audioData, scale, start, end);
  int64_t size = 0;
  if (status == noErr) status = NativeFileSize(file, &size);
  if (status == noErr) {
    try {
      // Caught here so that the temporary file is still closed and deleted below.
      out->resize(size_t(size));
    } catch (const std::bad_alloc&) {
      status = kErrMemFull;
    }
  }
  for (int64_t at = 0; status == noErr && at < size;) {
    int32_t got = 0;
    const auto count = int32_t(std::min<int64_t>(size - at, 1 << 20));
    status = NativeFileReadAt(file, at, out->data() + at, count, &got);
    at += got;
    // A read that gives nothing and no error would otherwise keep this loop running forever.
    if (status == noErr && got == 0) status = kErrEndOfFile;
  }
  NativeFileClose(file);
  NativeFileDelete(path.c_str());
  if (status != noErr) out->clear();
  return status;
}
