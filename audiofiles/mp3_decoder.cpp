#include "audiofiles/mp3_decoder.h"

#include <mpg123.h>

#include <memory>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/decoded_output.h"
#include "audiofiles/sample_formats.h"
#include "midi/files/setup_record.h"
#include "platform/bytes.h"
#include "platform/status.h"

namespace {

constexpr size_t kMp3BlockBytes = 65536;
constexpr int16_t kMp3Channels = 2;
constexpr int16_t kMp3Bits = 16;
constexpr int kMp3BytesPerFrame = kMp3Channels * kMp3Bits / 8;
// Reads in a row that deliver nothing and do not end the stream: a stream
// that stops moving is taken for a damaged one rather than waited on.
constexpr int kMp3IdleReadLimit = 64;

struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

// The decoder, open on the file with its output fixed to 16-bit stereo at
// the engine's rate, or at the stream's own when the engine has none yet.
OSErr OpenMp3(const FileSpec* source, Mpg123Handle* out, long* rate) {
  if (mpg123_init() != MPG123_OK) return kMsgNoConverter;
  int error = MPG123_OK;
  Mpg123Handle handle(mpg123_new(nullptr, &error));
  if (!handle) return kErrMemFull;
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open(handle.get(), SpecPath(source).c_str()) != MPG123_OK) return kErrAudioStreamDamaged;
  long streamRate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(handle.get(), &streamRate, &channels, &encoding) != MPG123_OK || streamRate <= 0) {
    return kErrAudioStreamDamaged;
  }
  *rate = gAudioSampleRate >= 1.0f ? long(gAudioSampleRate) : streamRate;
  // The output format counts from the first frame on: fixed, the stream is
  // opened again to decode in it.
  mpg123_close(handle.get());
  if (mpg123_format_none(handle.get()) != MPG123_OK ||
      mpg123_format(handle.get(), *rate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open(handle.get(), SpecPath(source).c_str()) != MPG123_OK ||
      mpg123_getformat(handle.get(), &streamRate, &channels, &encoding) != MPG123_OK) {
    return kErrAudioStreamDamaged;
  }
  if (streamRate != *rate || channels != kMp3Channels || encoding != MPG123_ENC_SIGNED_16) return kMsgNoConverter;
  *out = std::move(handle);
  return noErr;
}

}  // namespace

OSErr DecodeMp3WithMpg123(const FileSpec* source, NativeFile destination, int16_t message, OSType destinationType) {
  Mpg123Handle handle;
  long rate = 0;
  if (OSErr status = OpenMp3(source, &handle, &rate); status != noErr) return status;
  const off_t length = mpg123_length(handle.get());
  const int64_t expected = length > 0 ? int64_t(length) * kMp3BytesPerFrame : 0;

  const bool bigEndian = destinationType != kFileTypeWave;
  DecodedOutput output(destination, destinationType);
  const DecodedFormat format = {kMp3Channels, double(rate), kMp3Bits, bigEndian ? kSampleNone : kSampleSowt};
  if (OSErr status = output.Begin(format, message, expected); status != noErr) return status;

  std::vector<uint8_t> block(kMp3BlockBytes);
  int idleReads = 0;
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(handle.get(), block.data(), block.size(), &done);
    // Whole frames only: a stream that breaks off mid-frame keeps none of it.
    done -= done % kMp3BytesPerFrame;
    if (done > 0) {
      if (bigEndian) {
        for (size_t at = 0; at < done; at += sizeof(uint16_t)) SwapField16(block.data(), at);
      }
      if (OSErr status = output.Write(block.data(), int32_t(done)); status != noErr) return status;
      idleReads = 0;
    } else if (++idleReads > kMp3IdleReadLimit) {
      return kErrAudioStreamDamaged;
    }
    if (result == MPG123_DONE) break;
    if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
    return kErrAudioStreamDamaged;
  }
  if (output.BytesWritten() == 0) return kErrAudioStreamDamaged;
  return output.Finish();
}
