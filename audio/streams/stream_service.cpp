// The buffer services of a playing node: each brings one half, just read in
// the file's format, into the engine's format on the thread that services
// the node. They work on that node's buffers alone: no allocation, no lock,
// no report; the worker that ran one turns its status into the engine error.
#include "audio/streams/stream_service.h"

#include <cstring>

#include "audio/graph/channel_node.h"
#include "audiofiles/sample_formats.h"
#include "platform/sound_converter.h"
#include "platform/status.h"

namespace {

// The half as the disk worker left it: the node's source half, or the half
// buffer itself when the reader converts in place.
const void* SourceOf(const StreamConversion& c, int32_t half, const void* buffer) {
  return c.sourceHalves[half] != nullptr ? c.sourceHalves[half] : buffer;
}

// What the converter reads from: one source half, handed over once.
struct ConverterInput {
  const void* data;
  int32_t bytes;
};

OSErr TakeConverterInput(void* context, const void** data, int32_t* bytes) {
  auto* input = static_cast<ConverterInput*>(context);
  *data = input->data;
  *bytes = input->bytes;
  input->bytes = 0;
  return noErr;
}

bool ValidHalf(int32_t half) { return half == 0 || half == 1; }

}  // namespace

OSErr ServiceConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  if (buffer == nullptr || !ValidHalf(half)) return kErrParam;
  const StreamConversion& c = node->conversion;
  const void* source = SourceOf(c, half, buffer);
  if (c.source.code == kSampleSowt) {
    // A 16-bit engine plays these samples as they are read: nothing to do
    // here means the reader chose the wrong service.
    if (c.destination.sampleSize <= 16) return kErrUnimplemented;
    WidenAnyOrder(source, static_cast<float*>(buffer), c.halfFrames, c.channelCount, 16, *hasData, 0, true);
    return noErr;
  }
  if (*hasData == 0) return noErr;
  return ConvertStreamBlock(&c, source, buffer, *hasData, c.halfBytes, c.halfFrames, c.channelCount);
}

OSErr ServiceSwapHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  if (node->swapSwitch == 0 || *hasData == 0) return noErr;
  if (!ValidHalf(half) || buffer == nullptr || buffer != node->streamBuffers[half]) return kErrParam;
  if (node->noSwap == 0) ToggleSampleByteOrder(&node->conversion.destination, buffer, node->conversion.halfBytes);
  return noErr;
}

OSErr ServiceSoundConverterHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  if (buffer == nullptr || !ValidHalf(half)) return kErrParam;
  StreamConversion& c = node->conversion;
  node->converterFed = 1;
  if (node->soundConverter == nullptr) return kErrUnimplemented;
  ConverterInput input{SourceOf(c, half, buffer), c.halfFrames * c.inputFrameSize};
  int32_t produced = 0;
  uint32_t outputFlags = 0;
  uint32_t moreFlags = 0;
  const OSErr status = TbSoundConverterRun(node->soundConverter, TakeConverterInput, &input, buffer, c.halfBytes,
                                           &produced, &outputFlags, &moreFlags);
  if (produced < 0) produced = 0;
  if (produced > c.halfBytes) produced = c.halfBytes;
  if (produced > 0) *hasData = 1;
  if (produced < c.halfBytes) std::memset(static_cast<uint8_t*>(buffer) + produced, 0, size_t(c.halfBytes - produced));
  if (c.destination.code == kSampleFl32) SwapWords32(produced, buffer);
  // This path keeps what it produced in the spill's capacity field.
  c.spillCapacity = produced;
  return status;
}

OSErr ServiceRateConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t*) {
  if (buffer == nullptr || !ValidHalf(half)) return kErrParam;
  StreamConversion& c = node->conversion;
  // Resampling reads ahead of what it writes: never in place.
  const void* source = c.sourceHalves[half];
  if (source == nullptr || source == buffer) return kErrParam;
  return RateConvertBlock(&c, source, buffer);
}
