/*
 * Decodes sound through MediaSoundReader in two ways: a whole file into an AIFF, or block by block
 * for a playing stream. For playback, OpenMediaFoundationReader reads the length and format asked
 * for and, with kMediaReaderKeep, leaves the reader in stream->decoder. FillMediaFoundationBuffer
 * draws on that reader until CloseMediaFoundationReader deletes it, and both cast the pointer back
 * to MediaSoundReader.
 */
#include "audiofiles/media_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/decoded_output.h"
#include "audiofiles/decoded_stream.h"
#include "audiofiles/sample_formats.h"
#include "platform/bytes.h"
#include "platform/media_reader.h"
#include "platform/status.h"

OSErr DecodeMediaFoundationToAiff(const FileSpec* source, NativeFile destination, int16_t message) {
  MediaSoundReader reader;
  if (OSErr status = reader.Open(SpecPath(source).c_str()); status != noErr) return status;
  DecodedOutput output(destination, kFileTypeAiff);
  const DecodedFormat format = {reader.Channels(), double(reader.Rate()), kMediaDecodedBits, kSampleNone};
  // In bytes: 44100 stereo frames give 176400. The loop below does not depend on it; it runs until
  // the reader hands out an empty block.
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

namespace {

constexpr double kHundredNanosecondsPerSecond = 1e7;

}  // namespace

OSErr SelectMediaFoundationPcmOutput(MediaSoundReader* reader, DecodedStream* stream) {
  if (OSErr status = reader->SetOutput(0, false); status != noErr) return status;
  stream->channels = reader->Channels();
  stream->sampleRate = float(reader->OutputRate());
  stream->bits = kMediaDecodedBits;
  stream->code = kSampleSowt;
  return noErr;
}

OSErr ReadMediaFoundationDuration(DecodedStream* stream, const MediaSoundReader& reader, uint64_t* duration) {
  // Stored before the length is checked, so a stream without a stated length still gets its bit
  // rate.
  if (reader.StatedBitRate() > 0) stream->bitRate = int32_t(std::min<int64_t>(reader.StatedBitRate(), INT32_MAX));
  *duration = 0;
  // The rate is checked before it divides. 88200 frames at 44100 Hz give 20,000,000 units, two
  // seconds.
  if (reader.StatedFrames() <= 0 || reader.Rate() <= 0) return kErrAudioDataSize;
  *duration = uint64_t(double(reader.StatedFrames()) * kHundredNanosecondsPerSecond / reader.Rate());
  return noErr;
}

OSErr OpenMediaFoundationReader(DecodedStream* stream, float* duration, int32_t options) {
  if (stream == nullptr) return kErrParam;
  // A stream that already holds a reader is left as it is: the options are not acted on and
  // *duration is not written.
  if (stream->decoder != nullptr) return noErr;
  if (stream->file.name[0] == 0) return kErrFileNotFound;
  auto reader = std::make_unique<MediaSoundReader>();
  if (OSErr status = reader->Open(SpecPath(&stream->file).c_str()); status != noErr) return status;
  if ((options & kMediaReaderDuration) != 0) {
    uint64_t length = 0;
    // A stream that states no length still plays; its length is unknown.
    ReadMediaFoundationDuration(stream, *reader, &length);
    stream->duration = double(length) / kHundredNanosecondsPerSecond;
    if (duration != nullptr) *duration = float(stream->duration);
  }
  if ((options & kMediaReaderFormat) != 0) {
    if (OSErr status = SelectMediaFoundationPcmOutput(reader.get(), stream); status != noErr) return status;
    // Computed after the output is selected, because the frame size comes from the format just put
    // in the stream.
    stream->totalBytes = std::max<int64_t>(0, reader->StatedFrames()) * DecodedFrameBytes(*stream);
  }
  // Ownership passes to the stream here; without the flag, or on an earlier error, the reader is
  // destroyed on return.
  if ((options & kMediaReaderKeep) != 0) stream->decoder = reader.release();
  return noErr;
}

OSErr FillMediaFoundationBuffer(DecodedStream* stream, void* buffer, int32_t bytes, bool* ended,
                                int32_t* delivered) {
  const int32_t frameBytes = BeginStreamBlock(*stream, &bytes, ended, delivered);
  auto* reader = static_cast<MediaSoundReader*>(stream->decoder);
  auto* target = static_cast<uint8_t*>(buffer);
  OSErr status = reader == nullptr ? kErrParam : noErr;
  // The seek frame is taken only when there is a reader to use it; -1 means reading goes on where
  // it was.
  const int64_t frame = status == noErr ? TakeStreamSeekFrame(stream) : -1;
  if (frame >= 0) status = reader->Seek(frame);
  if (status == noErr) {
    // Whole frames only: 4098 bytes of 4-byte frames ask for 1024.
    const int32_t frames = bytes / frameBytes;
    int32_t produced = 0;
    status = reader->ReadFrames(target, frames, &produced);
    *delivered = std::clamp(produced, 0, frames) * frameBytes;
    if (status == noErr && produced < frames) *ended = true;
  }
  return FinishStreamBlock(status, buffer, bytes, *delivered, ended);
}

void CloseMediaFoundationReader(DecodedStream* stream) {
  if (stream == nullptr || stream->decoder == nullptr) return;
  delete static_cast<MediaSoundReader*>(stream->decoder);
  // Cleared so that a second close does nothing and the stream can be opened again.
  stream->decoder = nullptr;
}
