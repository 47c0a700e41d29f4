/*
 * Plays FLAC, Ogg and Media Foundation streams through a node's two buffer halves. Attaching
 * checks the stream against the node's conversion record, stores it with its decode and close
 * routines in node->decoded, and puts a fill routine in place of the node's buffer service. Each
 * fill decodes source samples for one half and then runs the replaced service to bring them into
 * the engine's format. Decode errors are kept rather than returned; the release reports the first
 * one, closes the stream and puts the old service back. The conversion record, half size and
 * service must therefore be set before attaching.
 */
#include "audio/streams/decoded_streams.h"

#include <cstring>

#include "audio/graph/channel_node.h"
#include "audio/streams/region_stream.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/media_decoder.h"
#include "audiofiles/ogg_adapter.h"
#include "audiofiles/sample_formats.h"
#include "core/user_feedback.h"
#include "platform/status.h"

namespace {

constexpr int16_t kPlainDecodedBits = 16;
constexpr double kFixedPointOne = 65536.0;

bool ValidDecodedHalf(int32_t half) { return half == 0 || half == 1; }

// Every check comes before the first write, so a refused attach leaves the node as it was. The
// sample size is compared in whole bytes: 20 bits count as (20 + 7) / 8 * 8 = 24.
OSErr AttachDecodedStream(AudioChannelNode* node, DecodedStream* stream, int32_t bufferBytes,
                          DecodeStreamBlock decode, void (*close)(DecodedStream*), NodeBufferService fill) {
  if (node == nullptr || stream == nullptr || stream->decoder == nullptr) return kErrParam;
  const StreamConversion& c = node->conversion;
  if (c.source.channels != stream->channels || c.source.sampleSize != (stream->bits + 7) / 8 * 8 ||
      c.source.code != DecodedStreamSourceCode(*stream) || node->halfBytes <= 0) {
    return kErrParam;
  }
  if (node->halfBytes > bufferBytes) return kErrRateInputShort;
  // The record's rate is 16.16 fixed point: 1445068800 / 65536 = 22050.
  stream->engineRate = double(c.destination.sampleRate) / kFixedPointOne;
  NodeDecodedStream& decoded = node->decoded;
  decoded.stream = stream;
  decoded.decode = decode;
  decoded.close = close;
  // The reader's own service, which the fill runs on each decoded half.
  decoded.convert = node->bufferService;
  decoded.ended = 0;
  decoded.failure = noErr;
  node->bufferService = fill;
  // The halves come from the decoder alone, never from the region walk.
  node->readerState = kReaderOpening;
  return noErr;
}

OSErr FillDecodedHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  NodeDecodedStream& decoded = node->decoded;
  if (decoded.stream == nullptr || decoded.decode == nullptr || buffer == nullptr || !ValidDecodedHalf(half)) {
    return kErrParam;
  }
  // Decoding goes to the half's source target; `buffer` is where the converted result belongs.
  const HalfTarget target = HalfSourceTarget(node, half);
  int32_t delivered = 0;
  if (decoded.ended == 0) {
    bool ended = false;
    const OSErr status = decoded.decode(decoded.stream, target.buffer, int32_t(target.bytes), &ended, &delivered);
    // Only the first error is kept, for the release to report. It does not end the stream by
    // itself: unless the decoder also sets `ended`, the next half tries again.
    if (status != noErr && decoded.failure == noErr) decoded.failure = status;
    if (ended) decoded.ended = 1;
  } else {
    std::memset(target.buffer, 0, size_t(target.bytes));
  }
  *hasData = delivered > 0 ? 1 : 0;
  if (*hasData == 0) {
    // Nothing decoded: the half plays silence in the engine's format.
    std::memset(buffer, 0, size_t(node->conversion.halfBytes));
    return noErr;
  }
  return decoded.convert != nullptr ? decoded.convert(node, half, buffer, hasData) : noErr;
}

}  // namespace

// At 16 bits the stream's own code is ignored. The attach compares this result with the
// conversion's source code, so that must be chosen by the same rule.
OSType DecodedStreamSourceCode(const DecodedStream& stream) {
  return stream.bits == kPlainDecodedBits ? kSampleSowt : stream.code;
}

OSErr AttachFlacStream(AudioChannelNode* node, DecodedStream* stream, int32_t bufferBytes) {
  // The shared attach refuses a stream without a decoder, so this one is opened first; a null
  // stream falls through to be refused there.
  if (stream != nullptr && stream->decoder == nullptr) {
    if (OSErr status = OpenFlacForStream(stream, true); status != noErr) return status;
  }
  return AttachDecodedStream(node, stream, bufferBytes, DecodeFlacBlock, CloseFlacStream, FillFlacStreamBlock);
}

OSErr AttachOggStream(AudioChannelNode* node, DecodedStream* stream, int32_t bufferBytes) {
  return AttachDecodedStream(node, stream, bufferBytes, FillOggStreamBuffer, CloseOggStream, FillOggStreamBlock);
}

OSErr AttachMediaFoundationStream(AudioChannelNode* node, DecodedStream* stream, int32_t bufferBytes) {
  return AttachDecodedStream(node, stream, bufferBytes, FillMediaFoundationBuffer, CloseMediaFoundationReader,
                             FillMediaFoundationStreamBlock);
}

// The stored decode routine tells the formats apart; a node with none of the three gets kErrParam.
OSErr AttachPendingDecodedStream(AudioChannelNode* node, int32_t bufferBytes) {
  const DecodeStreamBlock decode = node->decoded.decode;
  DecodedStream* stream = node->decoded.stream;
  if (decode == DecodeFlacBlock) return AttachFlacStream(node, stream, bufferBytes);
  if (decode == FillOggStreamBuffer) return AttachOggStream(node, stream, bufferBytes);
  if (decode == FillMediaFoundationBuffer) return AttachMediaFoundationStream(node, stream, bufferBytes);
  return kErrParam;
}

OSErr FillFlacStreamBlock(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  return FillDecodedHalf(node, half, buffer, hasData);
}

OSErr FillOggStreamBlock(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  return FillDecodedHalf(node, half, buffer, hasData);
}

OSErr FillMediaFoundationStreamBlock(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  return FillDecodedHalf(node, half, buffer, hasData);
}

// The half with the last samples still has data, so it does not count even though `ended` is
// already set; the first empty one after it does.
bool DecodedStreamEndedBefore(const AudioChannelNode* node, int32_t half) {
  return node->decoded.stream != nullptr && node->decoded.ended != 0 && ValidDecodedHalf(half) &&
         node->conversion.halfHasData[half] == 0;
}

void ReleaseDecodedStream(AudioChannelNode* node) {
  NodeDecodedStream& decoded = node->decoded;
  if (decoded.stream == nullptr) return;
  // Reported before the close, while the stream's file record is still there to name.
  if (decoded.failure != noErr) ReportFileError(&decoded.stream->file, decoded.failure);
  if (decoded.close != nullptr) decoded.close(decoded.stream);
  // Restores the old service only if a fill is still in place; a service set since then stays.
  if (node->bufferService == FillFlacStreamBlock || node->bufferService == FillOggStreamBlock ||
      node->bufferService == FillMediaFoundationStreamBlock) {
    node->bufferService = decoded.convert;
  }
  decoded = NodeDecodedStream{};
}

void ReleaseFlacStream(AudioChannelNode* node) {
  if (node->decoded.decode == DecodeFlacBlock) ReleaseDecodedStream(node);
}

void ReleaseMediaFoundationReader(AudioChannelNode* node) {
  if (node->decoded.decode == FillMediaFoundationBuffer) ReleaseDecodedStream(node);
}
