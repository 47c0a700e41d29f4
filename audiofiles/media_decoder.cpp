#include "audiofiles/media_decoder.h"

#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/decoded_output.h"
#include "audiofiles/sample_formats.h"
#include "platform/bytes.h"
#include "platform/media_reader.h"
#include "platform/status.h"

OSErr DecodeMediaFoundationToAiff(const FileSpec* source, NativeFile destination, int16_t message) {
  MediaSoundReader reader;
  if (OSErr status = reader.Open(SpecPath(source).c_str()); status != noErr) return status;
  DecodedOutput output(destination, kFileTypeAiff);
  const DecodedFormat format = {reader.Channels(), double(reader.Rate()), kMediaDecodedBits, kSampleNone};
  const int64_t expected = reader.StatedFrames() * reader.Channels() * int64_t(sizeof(int16_t));
  if (OSErr status = output.Begin(format, message, expected); status != noErr) return status;
  std::vector<int16_t> samples;
  for (;;) {
    if (OSErr status = reader.Read(&samples); status != noErr) return status;
    if (samples.empty()) break;
    // The AIFF's samples are big-endian.
    for (int16_t& sample : samples) WriteBE16(&sample, uint16_t(sample));
    if (OSErr status = output.Write(samples.data(), int32_t(samples.size() * sizeof(int16_t))); status != noErr) {
      return status;
    }
  }
  if (output.BytesWritten() == 0) return kErrAudioStreamDamaged;
  return output.Finish();
}
