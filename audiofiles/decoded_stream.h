// A compressed file played where it lies: its decoder delivers the samples
// block by block while it plays, instead of decoding it whole first. The
// record is what the stream's decoder tells of the file and where the next
// block starts; the adapters (FLAC, Ogg Vorbis, the media reader) fill it
// when they open the file, on the user-interface thread, and the thread
// that fills the playing node's halves decodes on through it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/types.h"

struct DecodedStream {
  FileSpec file;
  float sampleRate;
  int16_t channels;
  // Of the delivered samples, native little-endian: 16, or 24 packed in
  // three bytes.
  int16_t bits;
  OSType code;            // kSampleFlac for FLAC, kSampleSowt for the others
  double duration;        // seconds
  int64_t totalBytes;     // of the samples, as the file states them (0: unknown)
  int32_t bitRate;        // bits a second as the file states it (0: unknown)
  // The frame, at the engine's rate, at which the next block starts (0:
  // where the last one ended); taken by the next block.
  int64_t seekFrames;
  double engineRate;
  void* decoder;          // the adapter's own, while the stream is open
};

// Bytes of one delivered frame.
inline int32_t DecodedFrameBytes(const DecodedStream& stream) {
  return int32_t(stream.channels) * ((stream.bits + 7) / 8);
}

// One adapter's block decode: up to `bytes` bytes (whole frames) into
// `buffer`, the rest of them zero once the stream ends (*ended set then,
// and at a failure). *delivered: the bytes decoded. The status of a
// damaged stream or a failed read; the stream is then over.
using DecodeStreamBlock = OSErr (*)(DecodedStream* stream, void* buffer, int32_t bytes, bool* ended,
                                    int32_t* delivered);

// The start of a block decode: nothing delivered yet, the block cut to
// whole frames. The bytes of a frame.
inline int32_t BeginStreamBlock(const DecodedStream& stream, int32_t* bytes, bool* ended, int32_t* delivered) {
  *ended = false;
  *delivered = 0;
  const int32_t frameBytes = std::max(1, DecodedFrameBytes(stream));
  *bytes -= *bytes % frameBytes;
  return frameBytes;
}

// The frame of the stream's own to start the next block at, taken from
// its seek frame (at the engine's rate); -1 when no place was asked for.
inline int64_t TakeStreamSeekFrame(DecodedStream* stream) {
  if (stream->seekFrames <= 0) return -1;
  const double engineRate = stream->engineRate > 0 ? stream->engineRate : double(stream->sampleRate);
  const auto frame = int64_t(double(stream->seekFrames) * stream->sampleRate / engineRate);
  stream->seekFrames = 0;
  return frame;
}

// The end of a block decode: a failure ends the stream, and an ended
// stream's block is silent after what was delivered. The status again.
inline OSErr FinishStreamBlock(OSErr status, void* buffer, int32_t bytes, int32_t delivered, bool* ended) {
  if (status != 0) *ended = true;
  if (*ended && bytes > delivered) std::memset(static_cast<uint8_t*>(buffer) + delivered, 0, size_t(bytes - delivered));
  return status;
}
