// Click files made in the tests: AIFF and AIFF-C bytes from a description,
// so that a test can damage exactly the field it means to.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct AiffDescription {
  int16_t channels = 1;
  int16_t bits = 16;
  double rate = 44100;
  std::string compression;     // empty: a plain AIFF file; else AIFF-C with this code
  std::vector<int16_t> samples;  // the first channel; other channels repeat it negated
  uint32_t soundOffset = 0;    // the SSND chunk's offset field
};

inline void PutBig(std::string* out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

// An 80-bit extended number, big-endian (0 for 0).
inline std::string Extended(double value) {
  std::string out;
  if (value == 0) return std::string(10, '\0');
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  const uint64_t mantissa = uint64_t(std::ldexp(fraction, 64));
  PutBig(&out, uint64_t((value < 0 ? 0x8000 : 0) | (16383 + exponent - 1)), 2);
  PutBig(&out, mantissa, 8);
  return out;
}

inline std::string MakeAiff(const AiffDescription& d) {
  const int bytes = (d.bits + 7) / 8;
  std::string data;
  for (const int16_t sample : d.samples)
    for (int channel = 0; channel < d.channels; ++channel) {
      const int32_t value = channel == 0 ? sample : -sample;
      if (d.compression == "fl32") {
        const float real = float(value) / 32768.0f;
        uint32_t bits32;
        std::memcpy(&bits32, &real, sizeof bits32);
        PutBig(&data, bits32, 4);
      } else if (d.compression == "sowt") {
        data.push_back(char(value & 0xFF));
        data.push_back(char((value >> 8) & 0xFF));
      } else {
        // The 16-bit value in the most significant bytes of the sample.
        const int64_t wide = int64_t(value) * (int64_t(1) << (8 * bytes - 16 > 0 ? 8 * bytes - 16 : 0));
        PutBig(&data, uint64_t(bytes == 1 ? (value >> 8) : wide), bytes);
      }
    }
  std::string common;
  PutBig(&common, uint64_t(d.channels), 2);
  PutBig(&common, d.samples.size(), 4);
  PutBig(&common, uint64_t(d.bits), 2);
  common += Extended(d.rate);
  if (!d.compression.empty()) common += d.compression + std::string("\0\0", 2);  // code and an empty name
  std::string sound;
  PutBig(&sound, d.soundOffset, 4);
  PutBig(&sound, 0, 4);
  sound += std::string(d.soundOffset, '\0') + data;
  std::string body = d.compression.empty() ? "AIFF" : "AIFC";
  body += "COMM";
  PutBig(&body, common.size(), 4);
  body += common;
  body += "SSND";
  PutBig(&body, sound.size(), 4);
  body += sound;
  if (sound.size() % 2) body.push_back('\0');
  std::string file = "FORM";
  PutBig(&file, body.size(), 4);
  return file + body;
}

// A short decaying tone, different enough sample to sample to show any slip.
inline std::vector<int16_t> TestTone(size_t frames) {
  std::vector<int16_t> samples(frames);
  for (size_t n = 0; n < frames; ++n)
    samples[n] = int16_t(std::lround(20000 * std::exp(-double(n) / 400) * std::sin(double(n) * 0.21)));
  return samples;
}
