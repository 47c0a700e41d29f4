// The click samples: AIFF and AIFF-C files read with plain POSIX calls and
// turned into one channel of float samples at the host's rate. A click
// file comes from the plug-in's folder, where anything may lie: every size,
// count and offset read from it is bounded by the file, and a damaged file
// gives a status and no samples.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/status.h"

// What a click file's header says.
struct AiffHeader {
  int16_t channels = 0;
  uint32_t frames = 0;
  int16_t bitsPerSample = 0;
  double sampleRate = 0;
  uint32_t compression = 0;  // 'NONE' for plain AIFF
  int64_t dataOffset = 0;    // where the first frame starts in the file
};

// The most frames a click may hold, in the file or after conversion (about
// 87 seconds at 48 kHz): a larger one is taken for damage.
constexpr int64_t kMaxClickFrames = int64_t(1) << 22;

// The exact value of an 80-bit IEEE extended number stored big-endian, as
// AIFF keeps its sample rate; NaN for a value that is not finite.
double ExtendedToDouble(const uint8_t bytes[10]);

// Walks the chunks of the open file from its current position: "FORM"
// (entered), "COMM", "SSND", others skipped. Success needs both COMM and
// SSND. kErrEndOfFile when the file ends inside a chunk a reader needs,
// kErrRecordBadSize when the header contradicts itself or the file (no
// channels, no frames, a rate that is 0 or not finite, sample data that
// would run past the file's end, an unknown compression).
OSErr ParseAiffHeader(int fd, AiffHeader* header);

// Reads the sample data the header describes and gives its first channel
// as 16-bit samples (8-, 24- and 32-bit integers and 32-bit floats scaled
// to 16 bits, little-endian 'sowt' data swapped).
OSErr ReadClickFrames(int fd, const AiffHeader& header, std::vector<int16_t>* frames);

// 16-bit samples at the file's rate into floats at the host's rate: each
// sample / 32768, with linear interpolation between neighbouring samples
// when the rates differ. An empty result (and kErrRecordBadSize) for a
// rate that is 0, negative or not finite, or a conversion that would give
// more than kMaxClickFrames.
OSErr ConvertClickSamples(const std::vector<int16_t>& samples, double fileRate, double hostRate,
                          std::vector<float>* converted);

// All of it for one file of a folder: open, parse, read, convert, close.
OSErr LoadClickFile(const char* path, double hostRate, std::vector<float>* converted, double* fileRate);
