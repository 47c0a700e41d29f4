// The ASIO driver's double buffers: which channels get one, mixing every
// node's stereo output into the buffers of its pair in the channel's sample
// type, clearing only what was written, and capturing input buffers into
// the big-endian samples of the record files.
//
// Every integer sample type is read and written through one 32-bit scale:
// a container of n significant bits holds the sample shifted right by
// 32 - n, whatever its byte order.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/input_capture.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/record_files.h"
#include "midi/clock/transport_state.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {


// Relies on the order of the type codes: the big-endian ones all come before kAsioInt16Lsb. A type
// code added out of that order would be read with the wrong byte order.
bool IsMsb(int32_t type) { return type < kAsioInt16Lsb; }

// The shift from the 32-bit scale to a 32-bit container's significant bits:
// 0 for the plain 32-bit types, -1 for the types that are no such container.
int32_t ContainerShift(int32_t type) {
  // The shift is 32 minus the significant bits, so an 18-bit container gives 14. Callers test for
  // a negative result before they shift by it.
  switch (type) {
    case kAsioInt32Msb:
    case kAsioInt32Lsb:
      return 0;
    case kAsioInt32Msb16:
    case kAsioInt32Lsb16:
      return 16;
    case kAsioInt32Msb18:
    case kAsioInt32Lsb18:
      return 14;
    case kAsioInt32Msb20:
    case kAsioInt32Lsb20:
      return 12;
    case kAsioInt32Msb24:
    case kAsioInt32Lsb24:
      return 8;
    default:
      return -1;
  }
}

// The copy through memcpy puts no alignment demand on the buffer.
uint32_t Load32(const uint8_t* p, bool msb) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return msb ? Swap32(v) : v;
}
void Store32(uint8_t* p, uint32_t v, bool msb) {
  if (msb) v = Swap32(v);
  std::memcpy(p, &v, 4);
}
// The cast to int16_t restores the sign: the big-endian bytes FF FE form 65534 and come out as -2.
int32_t Load16(const uint8_t* p, bool msb) { return int16_t(msb ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0])); }
void Store16(uint8_t* p, int32_t v, bool msb) {
  p[msb ? 0 : 1] = uint8_t(v >> 8);
  p[msb ? 1 : 0] = uint8_t(v);
}
int32_t Load24(const uint8_t* p, bool msb) {
  const uint32_t v = msb ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                         : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
  // Moving bit 23 up to bit 31 and shifting back copies the sign into the top byte, so FF FF FF
  // becomes -1.
  return int32_t(v << 8) >> 8;
}
// The top byte of the value is dropped, so callers clamp or shift it to 24 bits first.
void Store24(uint8_t* p, int32_t v, bool msb) {
  p[msb ? 0 : 2] = uint8_t(v >> 16);
  p[1] = uint8_t(v >> 8);
  p[msb ? 2 : 0] = uint8_t(v);
}
// The bytes are swapped as an integer and only then viewed as a float, so a float variable never
// holds a byte-reversed pattern.
float LoadFloat(const uint8_t* p, bool msb) {
  const uint32_t bits = Load32(p, msb);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
void StoreFloat(uint8_t* p, float v, bool msb) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  Store32(p, bits, msb);
}

// One integer sample of the type on the 32-bit scale; false for the float
// types and the types no table reads.
bool DecodeToScale32(const uint8_t* p, int32_t type, int32_t* value) {
  // Places a sample's top bit at bit 31, so that callers reach another depth with one shift:
  // 16-bit 0x1234 becomes 0x12340000. The casts to unsigned keep the left shift of a negative
  // sample well defined.
  const bool msb = IsMsb(type);
  switch (type) {
    case kAsioInt16Msb:
    case kAsioInt16Lsb:
      *value = int32_t(uint32_t(Load16(p, msb)) << 16);
      return true;
    case kAsioInt24Msb:
    case kAsioInt24Lsb:
      *value = int32_t(uint32_t(Load24(p, msb)) << 8);
      return true;
    default:
      break;
  }
  const int32_t shift = ContainerShift(type);
  // On this path *value stays unwritten, so callers set it to 0 beforehand.
  if (shift < 0) return false;
  // The significant bits sit at the bottom of the container, sign-extended.
  const int32_t raw = int32_t(Load32(p, msb));
  const int32_t significant = 32 - shift;
  // With 24 significant bits, 0x00800000 goes up to 0x80000000 and back down to 0xFF800000, the
  // negative sample it stands for. Whatever the container holds above its significant bits is lost
  // on the way.
  const int32_t sample = significant == 32 ? raw : int32_t(uint32_t(raw) << shift) >> shift;
  *value = int32_t(uint32_t(sample) << shift);
  return true;
}

// One output channel during a mix. The peak starts at 0 and comes back on the 16-bit scale
// whatever the sample type, so that the node's meters can compare them.
struct MixTarget {
  uint8_t* buffer;
  int32_t type;
  int32_t peak;
};

// Adds `frames` source samples (every `step`-th frame of one side of an
// interleaved pair) into the channel's buffer; whether a sum was limited.
bool MixSide(MixTarget* target, const void* source, bool sourceIs16, int32_t side, int32_t firstFrame,
             int32_t frames, int32_t step) {
  // Each sample type has its own loop with the same steps: skip zeros, take the peak of the source
  // alone, add to what the buffer holds, limit, store. Since it adds, the buffer half must have
  // been cleared before the first node of a block.
  const int32_t type = target->type;
  const bool msb = IsMsb(type);
  const int32_t bytes = AsioSampleBytes(type);
  uint8_t* out = target->buffer + size_t(firstFrame) * size_t(bytes);
  bool clipped = false;
  int64_t peak = 0;
  if (type == kAsioInt16Lsb || type == kAsioInt16Msb) {
    // A 16-bit channel takes 16-bit sources only, and the other types take floats only. A source
    // of the other kind adds nothing; pairBits, filled in CreateAsioBuffers, states which kind
    // each pair expects.
    if (!sourceIs16) return false;
    const auto* in = static_cast<const int16_t*>(source);
    for (int32_t f = 0; f < frames; ++f, out += 2) {
      // The source is interleaved stereo: with a step of 4, frame 3 of the right side is element 3
      // * 4 * 2 + 1 = 25.
      const int32_t v = in[size_t(f) * size_t(step) * 2 + size_t(side)];
      if (v == 0) continue;
      // The peak is measured before the sum, so it shows this source's level and not that of nodes
      // already in the buffer.
      peak = std::max<int64_t>(peak, std::abs(v));
      int32_t sum = Load16(out, msb) + v;
      if (sum > 32767 || sum < -32768) {
        sum = std::clamp(sum, -32768, 32767);
        clipped = true;
      }
      Store16(out, sum, msb);
    }
    target->peak = int32_t(std::max<int64_t>(target->peak, peak));
    return clipped;
  }
  if (sourceIs16) return false;
  const auto* in = static_cast<const float*>(source);
  auto sample = [&](int32_t f) { return in[size_t(f) * size_t(step) * 2 + size_t(side)]; };
  if (type == kAsioInt24Lsb || type == kAsioInt24Msb) {
    for (int32_t f = 0; f < frames; ++f, out += 3) {
      const float x = sample(f);
      if (x == 0.0f) continue;
      const int64_t v = int64_t(x * 8388608.0f);
      peak = std::max<int64_t>(peak, std::llabs(v));
      // The 64-bit sum cannot wrap before the limit is applied, even for a source far above full
      // scale. A sample of 0.5 adds 4194304, and its peak shifted right by 8 reads 16384.
      int64_t sum = Load24(out, msb) + v;
      if (sum > 8388607 || sum < -8388608) {
        sum = std::clamp<int64_t>(sum, -8388608, 8388607);
        clipped = true;
      }
      Store24(out, int32_t(sum), msb);
    }
    target->peak = int32_t(std::max<int64_t>(target->peak, peak >> 8));
    return clipped;
  }
  if (type == kAsioFloat32Lsb || type == kAsioFloat32Msb) {
    float largest = 0.0f;
    for (int32_t f = 0; f < frames; ++f, out += 4) {
      const float x = sample(f);
      if (x == 0.0f) continue;
      largest = std::max(largest, std::fabs(x));
      float sum = LoadFloat(out, msb) + x;
      // The range is half open, like that of the integer types: -1.0 passes, while a sum of
      // exactly 1.0 counts as clipped and is stored just below it.
      if (sum >= 1.0f) {
        sum = 0.99999f;
        clipped = true;
      } else if (sum < -1.0f) {
        sum = -1.0f;
        clipped = true;
      }
      StoreFloat(out, sum, msb);
    }
    target->peak = std::max(target->peak, int32_t(largest * 32768.0f));
    return clipped;
  }
  const int32_t shift = ContainerShift(type);
  if (shift < 0) return false;
  // Both byte orders: the sum is formed on the 32-bit scale and stored back
  // in the container's significant bits.
  const double scale = gAsioSettings.attenuateOutputs != 0 ? 1073741824.0 : 2147483648.0;
  for (int32_t f = 0; f < frames; ++f, out += 4) {
    const float x = sample(f);
    if (x == 0.0f) continue;
    // A sample of 0.5 becomes 1073741824, a peak of 16384 after the final shift. With
    // attenuateOutputs set it becomes half that, and the peak falls with it to 8192.
    const int64_t v = int64_t(double(x) * scale);
    peak = std::max<int64_t>(peak, std::llabs(v));
    // The stored sample is scaled up by multiplication, which is defined for negative values too.
    // In a 24-bit container 4194304 becomes 1073741824, and the shift before Store32 undoes this.
    int64_t sum = int64_t(int32_t(Load32(out, msb))) * (int64_t(1) << shift) + v;
    if (sum > INT32_MAX || sum < INT32_MIN) {
      sum = std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX);
      clipped = true;
    }
    Store32(out, uint32_t(int32_t(sum >> shift)), msb);
  }
  target->peak = int32_t(std::max<int64_t>(target->peak, peak >> 16));
  return clipped;
}

// A later node of the list that feeds the same pair with data in the same
// half, not yet mixed.
AudioChannelNode* PairPartner(AudioChannelNode* node, int32_t half) {
  // Only nodes after this one are searched, since those before it have had their turn. The partner
  // must hold 16-bit samples because MixSidePair reads both blocks as int16_t.
  for (AudioChannelNode* other = node->next; other != nullptr; other = other->next)
    if (other->outputPair == node->outputPair && other->halfHasSignal[half] != 0 && other->skipThisBlock == 0 &&
        (StageFlagsOf(other) & kStageOutputOff) == 0 && other->outputSampleBits <= 16 &&
        other->outputBuffers[half] != nullptr)
      return other;
  return nullptr;
}

// Two 16-bit blocks into one big-endian channel, each sample saturated once.
bool MixSidePair(MixTarget* target, const int16_t* a, const int16_t* b, int32_t side, int32_t firstFrame,
                 int32_t frames, int32_t step) {
  // Summing both blocks before limiting avoids a needless clip. With 10000 in the buffer, 30000
  // and -10000 give 30000; added one at a time, the first sum would stop at 32767 and the result
  // would be 22767.
  uint8_t* out = target->buffer + size_t(firstFrame) * 2;
  bool clipped = false;
  int32_t peak = 0;
  for (int32_t f = 0; f < frames; ++f, out += 2) {
    const size_t at = size_t(f) * size_t(step) * 2 + size_t(side);
    const int32_t v = a[at] + b[at];
    // Tests the two samples and not their sum: 500 and -500 cancel, yet they still have to count
    // towards the peak.
    if (a[at] == 0 && b[at] == 0) continue;
    peak = std::max({peak, std::abs(int32_t(a[at])), std::abs(int32_t(b[at]))});
    int32_t sum = Load16(out, true) + v;
    if (sum > 32767 || sum < -32768) {
      sum = std::clamp(sum, -32768, 32767);
      clipped = true;
    }
    Store16(out, sum, true);
  }
  target->peak = std::max(target->peak, peak);
  return clipped;
}

// Nulls only the pointer it is given a reference to, not other copies of it.
void FreeTable(void*& table) {
  TbPointerDispose(table);
  table = nullptr;
}

}  // namespace

// The 18, 20 and 24-bit containers all report 24. A result of 0 marks a type that cannot be used:
// CreateAsioBuffers gives up on an output of such a type.
int32_t BitsOfAsioType(int32_t type) {
  switch (type) {
    case kAsioInt16Msb:
    case kAsioInt16Lsb:
    case kAsioInt32Msb16:
    case kAsioInt32Lsb16:
      return 16;
    case kAsioInt24Msb:
    case kAsioInt24Lsb:
    case kAsioInt32Msb18:
    case kAsioInt32Msb20:
    case kAsioInt32Msb24:
    case kAsioInt32Lsb18:
    case kAsioInt32Lsb20:
    case kAsioInt32Lsb24:
      return 24;
    case kAsioInt32Msb:
    case kAsioInt32Lsb:
    case kAsioFloat32Msb:
    case kAsioFloat32Lsb:
      return 32;
    default:
      return 0;
  }
}

void FreeAsioBufferTables() {
  // The array holds copies of the pointers, so FreeTable nulls the copies and the fields of gAsio
  // have to be nulled one by one afterwards.
  void* tables[] = {gAsio.bufferInfo, gAsio.sampleTypes, gAsio.bitDepths, gAsio.clearCounters, gAsio.inputMap,
                    gAsio.pairBits};
  for (void*& table : tables) FreeTable(table);
  gAsio.bufferInfo = nullptr;
  gAsio.sampleTypes = nullptr;
  gAsio.bitDepths = nullptr;
  gAsio.clearCounters = nullptr;
  gAsio.inputMap = nullptr;
  gAsio.pairBits = nullptr;
  gAsio.bufferCount = 0;
  // The driver record shares this table with gAsio, so its pointer must go too or it would point
  // at freed memory.
  gAsioDriver.pairBits = nullptr;
}

// Builds one table for both directions: the outputs take entries 0 to outputs - 1, and the usable
// inputs follow without gaps. The other tables here, apart from inputMap and pairBits, use the
// same entry numbers. On failure every table is freed again.
OSErr CreateAsioBuffers() {
  if (gAsio.channelInfo == nullptr) return kErrParam;
  const int32_t outputs = gAsio.outputs;
  const int32_t inputs = gAsio.inputs;
  // At least one entry is allocated, so that a device without channels does not ask for a block of
  // size 0.
  const int32_t entries = std::max(outputs + inputs, 1);
  gAsio.bufferInfo = static_cast<AsioBufferInfo*>(TbPointerNewZeroed(int32_t(sizeof(AsioBufferInfo)) * entries));
  gAsio.sampleTypes = static_cast<uint8_t*>(TbPointerNewZeroed(entries));
  gAsio.bitDepths = static_cast<uint8_t*>(TbPointerNewZeroed(entries));
  gAsio.clearCounters = static_cast<uint8_t*>(TbPointerNewZeroed(entries));
  gAsio.inputMap = static_cast<int32_t*>(TbPointerNewZeroed(int32_t(sizeof(int32_t)) * std::max(inputs, 1)));
  gAsio.pairBits = static_cast<uint8_t*>(TbPointerNewZeroed(std::max(outputs / 2, 1)));
  if (gAsio.bufferInfo == nullptr || gAsio.sampleTypes == nullptr || gAsio.bitDepths == nullptr ||
      gAsio.clearCounters == nullptr || gAsio.inputMap == nullptr || gAsio.pairBits == nullptr) {
    FreeAsioBufferTables();
    return kErrMemFull;
  }
  std::memset(gAsio.savedTypes, 0, sizeof gAsio.savedTypes);
  for (int32_t i = 0; i < outputs && i < kAsioSavedTypeCount; ++i)
    gAsio.savedTypes[i] = uint8_t(gAsio.channelInfo[i].type);
  int32_t count = outputs;
  for (int32_t i = 0; i < inputs; ++i) {
    gAsio.inputMap[i] = -1;
    const int32_t type = gAsio.channelInfo[outputs + i].type;
    // An input gets a buffer only if one of the saved outputs has the same sample type. The search
    // stops at the number of outputs, so that the zeroed rest of savedTypes is not taken for a
    // type.
    const bool matches = std::any_of(gAsio.savedTypes, gAsio.savedTypes + std::min(outputs, kAsioSavedTypeCount),
                                     [type](uint8_t saved) { return saved == type; });
    if (!matches) continue;
    gAsio.bufferInfo[count] = AsioBufferInfo{1, i, {nullptr, nullptr}};
    gAsio.sampleTypes[count] = uint8_t(type);
    gAsio.bitDepths[count] = uint8_t(BitsOfAsioType(type));
    // The map counts from the first input entry. With 8 outputs and inputs 0 and 2 usable, these
    // get entries 8 and 9, and the map reads 0, -1, 1.
    gAsio.inputMap[i] = count - outputs;
    ++count;
  }
  for (int32_t i = 0; i < outputs; ++i) gAsio.bufferInfo[i] = AsioBufferInfo{0, i, {nullptr, nullptr}};
  // Without a driver this value stands, and the check below ends in the error path.
  int32_t result = kAsioNotPresent;
  if (gAsio.driver != nullptr)
    result = gAsio.driver->ops->createBuffers(gAsio.driver, gAsio.bufferInfo, count, gAsioSettings.blockFrames,
                                              &gAsioCallbacks);
  // The test for a count of 0 must come before the last entry is looked at, or the index would be
  // -1.
  if (result != kAsioOk || count == 0 || gAsio.bufferInfo[count - 1].buffers[0] == nullptr) {
    FreeAsioBufferTables();
    return kMsgAudioHardwareMissing;
  }
  // Set only once the driver holds buffers: DisposeAsioBuffers calls the driver only for a count
  // above 0, and the exit for an unusable type below depends on that.
  gAsio.bufferCount = count;
  for (int32_t i = 0; i < outputs; ++i) {
    const int32_t type = gAsio.channelInfo[i].type;
    const int32_t bits = BitsOfAsioType(type);
    gAsio.sampleTypes[i] = uint8_t(type);
    gAsio.bitDepths[i] = uint8_t(bits);
    if (bits == 0) {
      DisposeAsioBuffers();
      return kErrUnimplemented;
    }
    // Only the plain 16-bit types take packed 16-bit pairs; a container
    // of 16 bits is written from floats like the other containers.
    const bool packed16 = type == kAsioInt16Lsb || type == kAsioInt16Msb;
    // The left channel decides for its pair. An odd last output has no pair: with 5 outputs,
    // channel 4 would be pair 2, but the table has only pairs 0 and 1.
    if (i % 2 == 0 && i / 2 < outputs / 2) gAsio.pairBits[i / 2] = uint8_t(packed16 ? 16 : 32);
  }
  gAsioDriver.pairBits = gAsio.pairBits;
  return noErr;
}

void DisposeAsioBuffers() {
  // The driver lets its buffers go before the table that lists them is freed. A second call skips
  // the driver, because the tables and the count are already cleared.
  if (gAsio.driver != nullptr && gAsio.bufferInfo != nullptr && gAsio.bufferCount > 0)
    gAsio.driver->ops->disposeBuffers(gAsio.driver);
  FreeAsioBufferTables();
}

// Clears one buffer half for the channels written lately. A write sets the counter to 2, one for
// each half, so a channel that falls silent is cleared in the next two calls and then skipped. It
// has to run before the nodes mix into that half.
void ClearAsioOutputs(int32_t index, int32_t count) {
  if (gAsio.bufferInfo == nullptr) return;
  const size_t frames = size_t(std::max(gAsioSettings.blockFrames, 0));
  for (int32_t i = 0; i < count && i < gAsio.bufferCount; ++i) {
    if (gAsio.clearCounters[i] == 0) continue;
    if (void* buffer = gAsio.bufferInfo[i].buffers[index & 1])
      std::memset(buffer, 0, frames * size_t(AsioSampleBytes(gAsio.sampleTypes[i])));
    --gAsio.clearCounters[i];
  }
}

void ClearAllAsioOutputs(int32_t count) {
  if (gAsio.bufferInfo == nullptr) return;
  // Marks both halves of each channel as written; the two calls below then clear one half each and
  // bring the counters back to 0.
  for (int32_t i = 0; i < count && i < gAsio.bufferCount; ++i) gAsio.clearCounters[i] = 2;
  ClearAsioOutputs(0, count);
  ClearAsioOutputs(1, count);
}

void ConvertToAsioOutput(AudioChannelNode* node, int32_t half, void*) {
  // Two different halves are in play: `half` selects the node's own output block, while
  // gAsioBufferIndex selects the driver's buffer to mix into.
  if (half < 0 || half > 1 || gAsio.bufferInfo == nullptr) return;
  if ((StageFlagsOf(node) & kStageOutputOff) != 0 || node->halfHasSignal[half] == 0) return;
  const int32_t left = 2 * node->outputPair;
  // Both channels of the pair must exist, as the code below uses entry left + 1 without another
  // check.
  if (left + 1 >= gAsio.outputs || node->outputBuffers[half] == nullptr) return;
  const int32_t index = gAsioBufferIndex.load(std::memory_order_relaxed) & 1;
  const int32_t frames = gAsioSettings.blockFrames;
  const int32_t subBlocks = std::max<int32_t>(gAsioSettings.subBlocks, 1);
  int32_t first = 0, count = frames, step = 1;
  // With 512 frames, 4 sub-blocks and position 128, this call fills frames 128 to 255 from source
  // frames 0, 4, 8 up to 508. A position that would run past the buffer mixes nothing.
  if (subBlocks > 1) {
    first = gAsioSettings.subBlockPosition;
    count = frames / subBlocks;
    step = subBlocks;
    if (first < 0 || first + count > frames) count = 0;
  }
  const bool sourceIs16 = node->outputSampleBits <= 16;
  const int32_t type = gAsio.sampleTypes[left];
  if (BitsOfAsioType(type) == 0) {
    node->clipped = 0;
  } else {
    MixTarget sides[2] = {{static_cast<uint8_t*>(gAsio.bufferInfo[left].buffers[index]), type, 0},
                          {static_cast<uint8_t*>(gAsio.bufferInfo[left + 1].buffers[index]),
                           gAsio.sampleTypes[left + 1], 0}};
    bool clipped = false;
    AudioChannelNode* partner = type == kAsioInt16Msb && sourceIs16 ? PairPartner(node, half) : nullptr;
    if (partner != nullptr) {
      // Both nodes' blocks summed first, saturated once; the partner's half
      // is taken here, so its own turn finds nothing to mix.
      for (int32_t side = 0; side < 2; ++side) {
        if (sides[side].buffer == nullptr) continue;
        clipped |= MixSidePair(&sides[side], static_cast<const int16_t*>(node->outputBuffers[half]),
                               static_cast<const int16_t*>(partner->outputBuffers[half]), side, first, count, step);
      }
      partner->halfHasSignal[half] = 0;
      partner->clipped = clipped ? 1 : partner->clipped;
    } else {
      for (int32_t side = 0; side < 2; ++side)
        if (sides[side].buffer != nullptr)
          clipped |= MixSide(&sides[side], node->outputBuffers[half], sourceIs16, side, first, count, step);
    }
    // The flag is only raised here, so a block without clipping does not wipe out an earlier one.
    // The peaks below likewise only grow.
    if (clipped) node->clipped = 1;
    if (sides[0].peak > node->peakLeft.load(std::memory_order_relaxed))
      node->peakLeft.store(sides[0].peak, std::memory_order_relaxed);
    if (sides[1].peak > node->peakRight.load(std::memory_order_relaxed))
      node->peakRight.store(sides[1].peak, std::memory_order_relaxed);
  }
  // Both halves now count as due for clearing, which ClearAsioOutputs does before they are reused.
  gAsio.clearCounters[left] = 2;
  gAsio.clearCounters[left + 1] = 2;
  // Without mixing cores the block is used up here, so a second call for the same half mixes
  // nothing; with cores the flag stays as it is.
  if (gMixCoreCount == 0) node->halfHasSignal[half] = 0;
}

namespace {

// How a source type is captured into a record of the depth: 0 converted,
// else the status (engine error 4 is posted and answers 0).
OSErr CaptureRefusal(int32_t type, int32_t recordBits) {
  // The two refusals differ in effect: for kMsgUnsupportedInputFormat CaptureRecord posts the
  // error and reports success, while kErrUnimplemented ends the capture of the whole list.
  const int32_t column = recordBits <= 16 ? 0 : recordBits <= 24 ? 1 : 2;
  switch (type) {
    case kAsioInt32Lsb:
    case kAsioInt32Lsb16:
    case kAsioInt32Lsb24:
    case kAsioInt16Lsb:
    case kAsioInt16Msb:
    case kAsioInt32Msb16:
      return noErr;
    case kAsioInt24Lsb:
    case kAsioInt32Msb:
    case kAsioInt32Msb18:
    case kAsioInt32Msb20:
    case kAsioInt32Msb24:
    case kAsioFloat32Lsb:
      return column == 0 ? noErr : kMsgUnsupportedInputFormat;
    case kAsioInt24Msb:
      return column == 0 ? kErrUnimplemented : kMsgUnsupportedInputFormat;
    case kAsioFloat32Msb:
      return column == 0 ? noErr : column == 1 ? kErrUnimplemented : kMsgUnsupportedInputFormat;
    default:
      return kErrUnimplemented;
  }
}

// One source sample into the record at `out`; its value on the 16-bit scale.
int32_t CaptureSample(const uint8_t* in, int32_t type, int32_t recordBits, uint8_t* out) {
  // Floats are written as two bytes whatever the depth. CaptureRefusal keeps this sound by letting
  // float sources through only for records of up to 16 bits.
  if (type == kAsioFloat32Lsb || type == kAsioFloat32Msb) {
    // Full scale stays full scale: +1.0 is 32767, never a wrap to -32768.
    const float x = LoadFloat(in, IsMsb(type)) * 32768.0f;
    const int32_t v = x >= 32767.0f ? 32767 : x <= -32768.0f ? -32768 : int32_t(x);
    WriteBE16(out, uint16_t(v));
    return v;
  }
  int32_t value = 0;
  DecodeToScale32(in, type, &value);
  // Lower depths are cut off, not rounded: 0x12345678 is recorded as 0x1234 in 16 bits and as
  // 0x123456 in 24.
  if (recordBits <= 16) {
    WriteBE16(out, uint16_t(value >> 16));
  } else if (recordBits <= 24) {
    Store24(out, value >> 8, true);
  } else {
    // Records deeper than 24 bits hold big-endian floats, so the value 0x40000000 becomes 0.5 and
    // is written as 3F 00 00 00.
    WriteBE32(out, [&] {
      const float x = float(double(value) / 2147483648.0);
      uint32_t bits;
      std::memcpy(&bits, &x, 4);
      return bits;
    }());
  }
  return value >> 16;
}

OSErr CaptureRecord(AudioInputRecord* input, int32_t frames, int32_t index, AudioChannelNode* nodeList,
                    bool monitor) {
  const int32_t leftChannel = input->leftChannel;
  const bool stereo = input->channels >= 2;
  const int32_t rightChannel = input->rightChannel;
  const uint8_t* sources[2] = {nullptr, nullptr};
  int32_t types[2] = {0, 0};
  // Turns a channel into its entry in bufferInfo, or -1 if it has none. Output channels are their
  // own entries; inputs go through inputMap and lie after the outputs.
  auto entryOf = [&](int32_t channel) -> int32_t {
    if (monitor) return channel >= 0 && channel < gAsio.outputs ? channel : -1;
    if (channel < 0 || channel >= gAsio.inputs || gAsio.inputMap == nullptr || gAsio.inputMap[channel] < 0) return -1;
    return gAsio.outputs + gAsio.inputMap[channel];
  };
  if (monitor) {
    if (leftChannel < 0 || leftChannel >= gAsio.outputs || (stereo && rightChannel >= gAsio.outputs))
      return kMsgInputOutOfRange;
    if (nodeList == nullptr) return noErr;
  } else if (leftChannel < 0 || leftChannel >= gAsio.inputs) {
    return kMsgInputOutOfRange;
  }
  if (input->writePointer == nullptr) return noErr;
  if (gAsio.bufferInfo == nullptr) return kErrParam;
  for (int32_t side = 0; side < (stereo ? 2 : 1); ++side) {
    const int32_t entry = entryOf(side == 0 ? leftChannel : rightChannel);
    if (entry < 0 || entry >= gAsio.bufferCount) return kErrParam;
    sources[side] = static_cast<const uint8_t*>(gAsio.bufferInfo[entry].buffers[index & 1]);
    types[side] = gAsio.sampleTypes[entry];
    if (sources[side] == nullptr) return kErrParam;
  }
  const int32_t recordBits = input->bits;
  // Both sides are checked before the first sample is written, so a refused input leaves its
  // record untouched.
  for (int32_t side = 0; side < (stereo ? 2 : 1); ++side) {
    const OSErr refusal = CaptureRefusal(types[side], recordBits);
    if (refusal == kMsgUnsupportedInputFormat) {
      PostEngineError(kMsgUnsupportedInputFormat);
      // Reporting success lets CaptureAsioInputs go on with the remaining inputs.
      return noErr;
    }
    if (refusal != noErr) return refusal;
  }
  // These limits must match those in CaptureSample, which writes the bytes that `out` is moved
  // past.
  const int32_t sampleBytes = recordBits <= 16 ? 2 : recordBits <= 24 ? 3 : 4;
  const int32_t channels = stereo ? 2 : 1;
  uint8_t* out = input->writePointer;
  int32_t peaks[2] = {INT32_MIN, INT32_MIN};
  for (int32_t f = 0; f < frames; ++f) {
    for (int32_t side = 0; side < channels; ++side) {
      const uint8_t* in = sources[side] + size_t(f) * size_t(AsioSampleBytes(types[side]));
      peaks[side] = std::max(peaks[side], CaptureSample(in, types[side], recordBits, out));
      out += sampleBytes;
    }
  }
  // Without frames the peaks still hold their INT32_MIN start value, so 0 is handed on instead.
  const int32_t left = frames > 0 ? peaks[0] : 0;
  const int32_t right = frames > 0 && stereo ? peaks[1] : 0;
  // The size is in bytes: 256 stereo frames at 24 bits make 256 * 2 * 3 = 1536. Only the local
  // pointer moved during the loop, not the record's writePointer.
  CommitCapturedInput(input, frames * channels * sampleBytes, frames, left, right);
  return noErr;
}

}  // namespace

OSErr CaptureAsioInputs(int32_t frames, int32_t index, AudioInputRecord* first, AudioChannelNode* nodeList,
                        bool monitor) {
  for (AudioInputRecord* input = first; input != nullptr; input = input->next) {
    if ((input->recordsOutputMix != 0) != monitor || input->active == 0 || input->deviceType != kDeviceTypeAsio)
      continue;
    // The position starts to move in the first block that begins with nothing left to skip. With
    // 300 frames to skip and blocks of 256, the count goes 300, 44, 0, and the third block is the
    // first to advance it.
    const int32_t skipped = input->framesToSkip;
    input->framesToSkip = std::max(skipped - frames, 0);
    const OSErr status = CaptureRecord(input, frames, index, nodeList, monitor);
    // An error ends the walk, so inputs later in the list capture nothing from this block.
    if (status != noErr) return status;
    if (skipped == 0) input->inputPosition += frames;
  }
  return noErr;
}

OSErr MeasureAsioInputPeaks(AudioInputRecord* input, int32_t frames, int32_t index) {
  const bool stereo = input->channels >= 2;
  int32_t peaks[2] = {INT32_MIN, INT32_MIN};
  for (int32_t side = 0; side < (stereo ? 2 : 1); ++side) {
    const int32_t channel = side == 0 ? input->leftChannel : input->rightChannel;
    // The check of inputMap covers bufferInfo as well, since the two tables are allocated and
    // freed together.
    if (channel < 0 || channel >= gAsio.inputs || gAsio.inputMap == nullptr || gAsio.inputMap[channel] < 0)
      return kErrParam;
    const int32_t entry = gAsio.outputs + gAsio.inputMap[channel];
    const auto* in = static_cast<const uint8_t*>(gAsio.bufferInfo[entry].buffers[index & 1]);
    if (in == nullptr) return kErrParam;
    const int32_t type = gAsio.sampleTypes[entry];
    const int32_t bytes = AsioSampleBytes(type);
    for (int32_t f = 0; f < frames; ++f, in += bytes) {
      int32_t value = 0;
      if (type == kAsioFloat32Lsb || type == kAsioFloat32Msb)
        value = int32_t(std::clamp(LoadFloat(in, IsMsb(type)) * 32768.0f, -32768.0f, 32767.0f));
      else if (DecodeToScale32(in, type, &value))
        value >>= 16;
      peaks[side] = std::max(peaks[side], value);
    }
  }
  // Leaves before the held peaks are touched, as no sample has replaced the start values.
  if (frames <= 0) return noErr;
  const int16_t left = int16_t(peaks[0]);
  const int16_t right = int16_t(stereo ? peaks[1] : 0);
  // While peaksHeld is 0 the new peak replaces the old one, even a larger one; after that it can
  // only raise it.
  if (input->peaksHeld == 0 || left > input->peakLeft) input->peakLeft = left;
  if (input->peaksHeld == 0 || right > input->peakRight) input->peakRight = right;
  input->peaksHeld = 1;
  return noErr;
}
