// Sample-format conversion of a playing stream: byte-order toggles, the
// conversion of one half buffer from the file's format into the engine's
// (16-bit native integers, or 32-bit native floats above 16 bits), and the
// rate converters that resample by linear interpolation. They run on the
// disk worker or the audio thread: nothing here allocates, locks or
// reports; results are status codes.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

// The shape of the platform's sound-component description: what one side
// of a stream holds.
struct StreamFormat {
  uint32_t flags;
  OSType code;          // sample-format code
  int16_t channels;
  int16_t sampleSize;   // bits per sample
  uint32_t sampleRate;  // 16.16
  int32_t sampleCount;
  void* buffer;         // source side: decoded input awaiting rate conversion
  int32_t reserved;
};

// The most output frames one input frame may yield: rate steps below
// 1 / kMaxUpsampling are refused, so an unfinished frame always fits the
// carry, whatever the member.
constexpr int32_t kMaxUpsampling = 32;
constexpr int32_t kCarryBytes = (kMaxUpsampling + 1) * 2 * 4;

// A float sample of 1.0 as a 16-bit sample.
constexpr float kFloatToShortScale = 32768.0f;

// The conversion fields of a playing node, kept together so that the node
// embeds them whole.
struct StreamConversion {
  uint16_t sourceSampleSize;  // 8, 16, 24, 32 or 64
  StreamFormat source;
  StreamFormat destination;
  int32_t halfBytes;          // output bytes of one half buffer
  int32_t halfFrames;         // rate converters: input frames available in, frames taken out
  int32_t inputFrameLimit;    // 0: no limit
  int32_t inputBytesTaken;
  int16_t inputFrameSize;
  int16_t outputFrameSize;    // 8-bit converter
  int32_t channelCount;       // handed to the float widening
  void* sourceHalves[2];
  void* nodeHalves[2];
  uint8_t halfHasData[2];
  float rateStep;             // input frames per output frame
  double phase;               // of the next output frame, from the next unread input frame
  float lastLeft;
  float lastRight;
  float floatScale;           // float input into a 16-bit output: kFloatToShortScale
  void* spill;                // output beyond the half, emitted first next time
  int32_t spillCapacity;
  int32_t spillLength;
  uint8_t carry[kCarryBytes];  // outputs of an input frame that fitted nowhere
  int16_t carryCount;          // bytes
};

// Reverses the bytes of each whole 32-bit word in `bytes`; nothing when the
// range wraps the address space.
void SwapWords32(int32_t bytes, void* buffer);
// In place, by the description's code and sample size: 4-byte words for
// 'fl32', '23lf' and 'in32', bytes 0 and 2 of 3-byte samples for '24in',
// nothing for '23ni' and 'in24', whole 2-byte words for other codes of 16
// bits or fewer.
void ToggleSampleByteOrder(const StreamFormat* format, void* buffer, int32_t bytes);

// Widens a block to 32-bit floats on the source's integer scale, from the
// end backwards so the result may overwrite the source: above 32 bits
// 64-bit floats, 25-32 32-bit integers, 17-24 packed 3-byte, 9-16 16-bit,
// 8 and fewer bytes after adding `bias`. Zero-fills without data.
void WidenAnyOrder(const void* source, float* destination, int32_t frames, int32_t channels, int32_t bits,
                   uint8_t hasData, uint8_t bias, bool littleEndian);

// One half buffer into the engine's format: 0, or -4 for a source size the
// 16-bit engine cannot read (16-bit sources other than 'sowt' included).
OSErr ConvertStreamBlock(const StreamConversion* conversion, const void* source, void* destination,
                         uint8_t hasData, int32_t destinationBytes, int32_t frames, int32_t channels);

// Resampling of one half buffer: `input` holds `halfFrames` frames, the
// output gets `halfBytes` (the last call's spill and carry first). Every
// member reads on into the spill buffer until its input is used up; what
// fits nowhere waits in the carry, so no output frame is lost or repeated.
// The frames actually taken come back in halfFrames and inputBytesTaken:
// the caller offers the rest again. Status: 0, -4 (a combination no member
// handles, a big-endian destination, a step below 1 / kMaxUpsampling),
// -210 (input short of the half: the rest is zeroed), -207 (the spill is
// full and input remains), -1024 (more frames taken than the limit).
OSErr RateConvertBlock(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert8Bit(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert16To16(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert24To16(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert32To16(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert64To16(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert16ToFloat(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert24ToFloat(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert32ToFloat(StreamConversion* conversion, const void* input, void* output);
OSErr RateConvert64ToFloat(StreamConversion* conversion, const void* input, void* output);
