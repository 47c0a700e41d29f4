#include "audio/streams/sample_conversion.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "audiofiles/sample_formats.h"
#include "platform/bytes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

bool IsFloat32Code(OSType code) { return code == kSampleFl32 || code == kSample23lf; }

// The upper 16 bits of a packed 3-byte sample.
int16_t Upper16Of24(const uint8_t* p, bool littleEndian) {
  return littleEndian ? int16_t(uint16_t(p[2] << 8 | p[1])) : int16_t(uint16_t(p[0] << 8 | p[1]));
}

int32_t Full24(const uint8_t* p, bool littleEndian) {
  const uint32_t raw = littleEndian ? uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]
                                    : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return int32_t(raw << 8) >> 8;
}

uint32_t Load32(const uint8_t* p, bool swap) {
  const uint32_t v = LoadField<uint32_t>(p, 0);
  return swap ? Swap32(v) : v;
}

double Load64Float(const uint8_t* p, bool swap) {
  uint64_t bits = LoadField<uint64_t>(p, 0);
  if (swap) bits = Swap64(bits);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

float BitsToFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t FloatToBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Saturates to 16 bits and truncates towards zero, in selects the compiler
// vectorises; NaN from a damaged float file becomes the lowest value rather
// than undefined behaviour.
int16_t Clamp16(float v) {
  const float low = v > -32768.0f ? v : -32768.0f;
  return int16_t(low < 32767.0f ? low : 32767.0f);
}

int32_t BytesPerSample(int32_t bits) { return bits == 64 ? 8 : (bits + 7) / 8; }

// Where a rate converter's output goes: the half buffer, then the spill.
struct OutputSink {
  uint8_t* half;
  int32_t halfBytes;
  int32_t halfUsed;
  uint8_t* spill;
  int32_t spillCapacity;
  int32_t spillUsed;

  bool Put(const uint8_t* frame, int32_t size) {
    if (halfUsed + size <= halfBytes) {
      std::memcpy(half + halfUsed, frame, size);
      halfUsed += size;
      return true;
    }
    if (spill != nullptr && spillUsed + size <= spillCapacity) {
      std::memcpy(spill + spillUsed, frame, size);
      spillUsed += size;
      return true;
    }
    return false;
  }
};

struct MemberStatus {
  OSErr inputShort;  // status when the input ends before the half is full
  OSErr spillCut;    // status when the spill fills before the input is used up
};

// The linear interpolation every member shares. `read` gives one sample of
// an input frame as a float, `write` stores one output sample. The output
// position runs `phase` input frames after the next unread frame, the last
// frame read lying at -1.
template <typename Read, typename Write>
OSErr RateConvertFrames(StreamConversion* c, const void* input, void* output, int32_t inputSampleBytes,
                        int32_t outputSampleBytes, MemberStatus statuses, Read read, Write write) {
  if (!(c->rateStep >= 1.0f / kMaxUpsampling)) return kErrUnimplemented;
  const int32_t channels = c->source.channels > 1 ? 2 : 1;
  const int32_t inputFrameSize = inputSampleBytes * channels;
  const int32_t outputFrameSize = outputSampleBytes * channels;
  const int32_t available = c->halfFrames > 0 ? c->halfFrames : 0;
  auto* spill = static_cast<uint8_t*>(c->spill);
  const int32_t spillCapacity = spill != nullptr ? c->spillCapacity : 0;
  OutputSink sink{static_cast<uint8_t*>(output), c->halfBytes, 0, spill, spillCapacity, 0};

  // Last call's spill first; what does not fit the half stays at the
  // spill's start.
  int32_t spillLength = c->spillLength > 0 && spill != nullptr ? std::min(c->spillLength, spillCapacity) : 0;
  const int32_t fromSpill = std::min(spillLength, sink.halfBytes);
  if (spillLength > 0) {
    std::memcpy(sink.half, spill, fromSpill);
    std::memmove(spill, spill + fromSpill, spillLength - fromSpill);
  }
  sink.halfUsed = fromSpill;
  sink.spillUsed = spillLength - fromSpill;

  // Then the carried outputs of the frame that filled everything last time.
  int32_t carried = 0;
  while (carried + outputFrameSize <= c->carryCount && sink.Put(c->carry + carried, outputFrameSize)) {
    carried += outputFrameSize;
  }
  std::memmove(c->carry, c->carry + carried, c->carryCount - carried);
  c->carryCount = int16_t(c->carryCount - carried);
  bool full = c->carryCount > 0;

  const auto* in = static_cast<const uint8_t*>(input);
  const double step = c->rateStep;
  double phase = c->phase;
  float lastLeft = c->lastLeft;
  float lastRight = c->lastRight;
  uint8_t frame[8];
  int32_t u = 0;
  while (!full && u < available) {
    const uint8_t* p = in + size_t(u) * inputFrameSize;
    const float left = read(p);
    const float right = channels > 1 ? read(p + inputSampleBytes) : 0.0f;
    for (float k = float(u - phase); k >= 0.0f; k = float(u - phase)) {
      write(frame, (lastLeft - left) * k + left);
      if (channels > 1) write(frame + outputSampleBytes, (lastRight - right) * k + right);
      if (full || !sink.Put(frame, outputFrameSize)) {
        // Sized for the largest step accepted: the frame's remaining
        // outputs always fit.
        std::memcpy(c->carry + c->carryCount, frame, outputFrameSize);
        c->carryCount = int16_t(c->carryCount + outputFrameSize);
        full = true;
      }
      phase += step;
    }
    lastLeft = left;
    lastRight = right;
    ++u;
  }

  OSErr status = noErr;
  if (sink.halfUsed < sink.halfBytes) {
    std::memset(sink.half + sink.halfUsed, 0, sink.halfBytes - sink.halfUsed);
    status = statuses.inputShort;
  } else if (u < available && (full || sink.spillUsed == spillCapacity)) {
    status = statuses.spillCut;
  }
  c->spillLength = sink.spillUsed;
  c->phase = phase - u;
  c->lastLeft = lastLeft;
  c->lastRight = lastRight;
  int32_t taken = u;
  if (c->inputFrameLimit > 0 && taken > c->inputFrameLimit) {
    taken = c->inputFrameLimit;
    status = kErrFrameLimit;
  }
  c->halfFrames = taken;
  c->inputBytesTaken = taken * inputFrameSize;
  return status;
}

constexpr MemberStatus kShortAndCut{kErrRateInputShort, kErrSpillCut};
constexpr MemberStatus kShortOnly{kErrRateInputShort, noErr};
constexpr MemberStatus kNoStatus{noErr, noErr};

auto WriteClamped16 = [](uint8_t* out, float v) { StoreField<int16_t>(out, 0, Clamp16(v)); };
auto WriteTruncated16 = [](uint8_t* out, float v) { StoreField<int16_t>(out, 0, int16_t(v)); };
auto WriteFloat = [](uint8_t* out, float v) { StoreField<float>(out, 0, v); };

}  // namespace

void SwapWords32(int32_t bytes, void* buffer) {
  if (bytes <= 0) return;
  // Whole words only: a trailing partial word is no sample, and the bytes
  // after the count are not the caller's.
  const size_t words = size_t(bytes) / 4;
  const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
  if (start + words * 4 < start) return;
  auto* p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < words; ++i) StoreField<uint32_t>(p, i * 4, Swap32(LoadField<uint32_t>(p, i * 4)));
}

void ToggleSampleByteOrder(const StreamFormat* format, void* buffer, int32_t bytes) {
  if (bytes <= 0) return;
  auto* p = static_cast<uint8_t*>(buffer);
  const OSType code = format->code;
  if (code == kSampleFl32 || code == kSample23lf || code == kSampleIn32) {
    SwapWords32(bytes, buffer);
  } else if (code == kSample24in) {
    for (int32_t i = 0; i + 3 <= bytes; i += 3) std::swap(p[i], p[i + 2]);
  } else if (code == kSample23ni || code == kSampleIn24) {
    return;
  } else if (format->sampleSize <= 16) {
    const size_t words = size_t(bytes) / 2;
    for (size_t i = 0; i < words; ++i) StoreField<uint16_t>(p, i * 2, Swap16(LoadField<uint16_t>(p, i * 2)));
  }
}

namespace {

template <typename Out, size_t InSize, typename Convert>
void ForwardSamplesPlain(const uint8_t* __restrict in, Out* __restrict out, int32_t count, Convert convert) {
  for (int32_t i = 0; i < count; ++i) out[i] = convert(in + size_t(i) * InSize);
}

#if defined(__x86_64__)
// Baseline x86-64 has no byte shuffle and only 4-lane vectors: where the
// processor has AVX2, the same loops run twice as wide, and packed 3-byte
// samples are spread with one shuffle. Chosen once, before any stream runs.
bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool gHasAvx2 = ProcessorHasAvx2();

template <typename Out, size_t InSize, typename Convert>
[[gnu::target("avx2")]] void ForwardSamplesAvx2(const uint8_t* __restrict in, Out* __restrict out, int32_t count,
                                                Convert convert) {
  for (int32_t i = 0; i < count; ++i) out[i] = convert(in + size_t(i) * InSize);
}

// Packed 3-byte samples into floats, eight at a time: each 128-bit lane
// takes four samples and moves their bytes into the upper three bytes of
// four words, the arithmetic shift brings the sign down. Returns how many
// samples it did; it reads no byte past the last whole group.
template <bool LittleEndian>
[[gnu::target("avx2")]] int32_t Widen24Avx2(const uint8_t* in, float* out, int32_t count) {
  // The low lane holds samples 0-3 from byte 0, the high lane samples 4-7
  // from byte 8 (so the load ends at the group's last byte).
  const __m256i spread = LittleEndian ? _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,  //
                                                         -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15)
                                      : _mm256_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9,  //
                                                         -1, 6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8_t* p = in + size_t(i) * 3;
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
    const __m256i words = _mm256_srai_epi32(_mm256_shuffle_epi8(bytes, spread), 8);
    _mm256_storeu_ps(out + i, _mm256_cvtepi32_ps(words));
  }
  return i;
}

// Packed 3-byte samples into their upper 16 bits, sixteen at a time: two
// shuffles pick each sample's two upper bytes into place.
template <bool LittleEndian>
[[gnu::target("avx2")]] int32_t Narrow24Avx2(const uint8_t* in, int16_t* out, int32_t count) {
  // From the load at byte 0: samples 0-3 into words 0-3; from the load at
  // byte 8: samples 4-7 into words 4-7; the same in the high lane for the
  // next eight samples.
  const __m256i fromLow = LittleEndian ? _mm256_setr_epi8(1, 2, 4, 5, 7, 8, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                          1, 2, 4, 5, 7, 8, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1)
                                       : _mm256_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                          1, 0, 4, 3, 7, 6, 10, 9, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i fromHigh = LittleEndian
                               ? _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, 6, 8, 9, 11, 12, 14, 15,  //
                                                  -1, -1, -1, -1, -1, -1, -1, -1, 5, 6, 8, 9, 11, 12, 14, 15)
                               : _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 5, 4, 8, 7, 11, 10, 14, 13,  //
                                                  -1, -1, -1, -1, -1, -1, -1, -1, 5, 4, 8, 7, 11, 10, 14, 13);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const uint8_t* p = in + size_t(i) * 3;
    auto load = [p](size_t offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(load(0)), load(24), 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(load(8)), load(32), 1);
    const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(low, fromLow), _mm256_shuffle_epi8(high, fromHigh));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), words);
  }
  return i;
}

// Eight whole 32-bit floats into 32-bit integer lanes on the 16-bit scale,
// for a saturating pack: scaled and truncated as Clamp16 does. The minimum
// yields its second operand for NaN, and truncation gives the lowest
// integer for NaN, for -inf and below, so only the top needs a bound.
template <bool Swap>
[[gnu::target("avx2")]] __m256i EightFloatsTo16BitScale(const uint8_t* p) {
  __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (Swap) {
    const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    words = _mm256_shuffle_epi8(words, reverse);
  }
  const __m256 scaled = _mm256_mul_ps(_mm256_castsi256_ps(words), _mm256_set1_ps(32768.0f));
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(32767.0f), scaled));
}

// The upper halves of eight whole 32-bit integers, gathered into the low
// 64 bits of each 128-bit lane.
template <bool Swap>
[[gnu::target("avx2")]] __m256i EightIntegersUpperHalves(const uint8_t* p) {
  const __m256i upper = Swap ? _mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1)
                             : _mm256_setr_epi8(2, 3, 6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                2, 3, 6, 7, 10, 11, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1);
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), upper);
}

// Whole 32-bit samples into 16 bits, sixteen at a time: integers keep their
// upper half, floats scale and saturate.
template <bool Swap, bool IsFloat>
[[gnu::target("avx2")]] int32_t Narrow32Avx2(const uint8_t* in, int16_t* out, int32_t count) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const uint8_t* p = in + size_t(i) * 4;
    // Both joins interleave the two groups by 128-bit lane; the permute
    // puts the samples back in order.
    const __m256i joined =
        IsFloat ? _mm256_packs_epi32(EightFloatsTo16BitScale<Swap>(p), EightFloatsTo16BitScale<Swap>(p + 32))
                : _mm256_unpacklo_epi64(EightIntegersUpperHalves<Swap>(p), EightIntegersUpperHalves<Swap>(p + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(joined, 0xD8));
  }
  return i;
}

// Where the processor has a byte permute across two 512-bit registers, 32
// samples of 3 or 4 bytes narrow to their upper 16 bits in one instruction:
// the loop is then as cheap as copying its output. Floats into 16 bits take
// the 512-bit loop on the same processors. Whole groups only.
bool ProcessorHasAvx512Vbmi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
}
const bool gHasAvx512Vbmi = ProcessorHasAvx512Vbmi();

// The permute's index of each output byte: output word k takes sample k's
// two upper bytes, low byte first. The group's bytes come in two loads,
// the second ending at the group's last byte (so a 3-byte group reads
// nothing past itself); an index of 64 and up names the second load.
template <size_t InSize, bool LittleEndian>
struct UpperWordsIndex {
  static constexpr int32_t kSecondLoad = int32_t(InSize) * 32 - 64;
  alignas(64) uint8_t bytes[64];
  constexpr UpperWordsIndex() : bytes{} {
    for (int32_t k = 0; k < 32; ++k) {
      const int32_t sample = k * int32_t(InSize);
      const int32_t low = LittleEndian ? sample + int32_t(InSize) - 2 : sample + 1;
      const int32_t high = LittleEndian ? sample + int32_t(InSize) - 1 : sample;
      bytes[2 * k] = Index(low);
      bytes[2 * k + 1] = Index(high);
    }
  }
  static constexpr uint8_t Index(int32_t offset) {
    return uint8_t(offset < 64 ? offset : 64 + offset - kSecondLoad);
  }
};

template <size_t InSize, bool LittleEndian>
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] int32_t NarrowToUpperWordsAvx512(const uint8_t* in, int16_t* out,
                                                                               int32_t count) {
  static constexpr UpperWordsIndex<InSize, LittleEndian> kIndex;
  const __m512i index = _mm512_load_si512(kIndex.bytes);
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* p = in + size_t(i) * InSize;
    const __m512i first = _mm512_loadu_si512(p);
    const __m512i second = _mm512_loadu_si512(p + UpperWordsIndex<InSize, LittleEndian>::kSecondLoad);
    _mm512_storeu_si512(out + i, _mm512_permutex2var_epi8(first, index, second));
  }
  return i;
}

// Whole 32-bit floats into 16 bits, 32 at a time, scaled, bounded and
// truncated as the 256-bit loop does; the pack interleaves by 128-bit lane
// and the permute puts the samples back in order.
template <bool Swap>
[[gnu::target("avx512f,avx512bw")]] __m512i SixteenFloatsTo16BitScale(const uint8_t* p) {
  __m512i words = _mm512_loadu_si512(p);
  if constexpr (Swap) {
    const __m512i reverse = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
    words = _mm512_shuffle_epi8(words, reverse);
  }
  const __m512 scaled = _mm512_mul_ps(_mm512_castsi512_ps(words), _mm512_set1_ps(32768.0f));
  return _mm512_cvttps_epi32(_mm512_min_ps(_mm512_set1_ps(32767.0f), scaled));
}

template <bool Swap>
[[gnu::target("avx512f,avx512bw")]] int32_t NarrowFloatsAvx512(const uint8_t* in, int16_t* out, int32_t count) {
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* p = in + size_t(i) * 4;
    const __m512i packed =
        _mm512_packs_epi32(SixteenFloatsTo16BitScale<Swap>(p), SixteenFloatsTo16BitScale<Swap>(p + 64));
    _mm512_storeu_si512(out + i, _mm512_permutexvar_epi64(order, packed));
  }
  return i;
}
#endif

// Runs `convert` over every sample of buffers that lie apart; the sample
// size is part of the loop, so that it vectorises.
template <typename Out, size_t InSize, typename Convert>
void ForwardSamples(const uint8_t* __restrict in, Out* __restrict out, int32_t count, Convert convert) {
#if defined(__x86_64__)
  if (gHasAvx2) return ForwardSamplesAvx2<Out, InSize>(in, out, count, convert);
#endif
  ForwardSamplesPlain<Out, InSize>(in, out, count, convert);
}

bool LieApart(const void* source, size_t sourceBytes, const void* destination, size_t destinationBytes) {
  const auto* in = static_cast<const uint8_t*>(source);
  const auto* out = static_cast<const uint8_t*>(destination);
  return out >= in + sourceBytes || out + destinationBytes <= in;
}

// In place, as a stream converts its halves, the fast loop runs straight on
// the buffer a piece at a time. Each piece's results land on no byte of its
// own samples, so the loop may take the two as separate buffers, and only
// on bytes of samples already converted. Samples that shrink go front to
// back, the pieces growing as the written bytes fall further behind the
// read ones; samples that grow go back to front, the pieces shrinking as
// the two draw together. Only the samples at the start, where a piece
// would be tiny, and samples of unchanged size, whose results land on
// their own bytes, pass through a small block of the stack.
template <typename Out, typename Apart>
void ConvertInPlace(uint8_t* buffer, int32_t count, size_t inSize, Apart apart) {
  constexpr size_t outSize = sizeof(Out);
  constexpr int32_t kBlock = 1024;  // at most 4 KB of stack
  constexpr int32_t kHead = 64;     // where a piece would be shorter than this, it is staged
  // Pieces of whole groups of the widest loop leave it no tail to finish
  // one by one.
  auto wholeGroups = [](int32_t samples) { return samples >= 32 ? samples / 32 * 32 : samples; };
  alignas(32) Out staged[kBlock];
  auto* out = reinterpret_cast<Out*>(buffer);
  auto stage = [&](int32_t first, int32_t length) {
    apart(buffer + size_t(first) * inSize, staged, length);
    std::memcpy(out + first, staged, size_t(length) * outSize);
  };
  if (outSize == inSize) {
    for (int32_t first = 0; first < count; first += kBlock) stage(first, std::min(kBlock, count - first));
  } else if (outSize < inSize) {
    int32_t done = std::min(count, kHead);
    stage(0, done);
    while (done < count) {
      // The piece's results end where its samples begin.
      const auto fits = int32_t(int64_t(done) * int64_t(inSize - outSize) / int64_t(outSize));
      const int32_t length = std::min(count - done, wholeGroups(fits));
      apart(buffer + size_t(done) * inSize, out + done, length);
      done += length;
    }
  } else {
    int32_t end = count;
    while (end > kHead) {
      // The piece's results begin where its samples end.
      const auto ceiling = int32_t((int64_t(end) * int64_t(inSize) + int64_t(outSize) - 1) / int64_t(outSize));
      const int32_t first = std::max(end - wholeGroups(end - ceiling), kHead);
      apart(buffer + size_t(first) * inSize, out + first, end - first);
      end = first;
    }
    stage(0, end);
  }
}

// Converts `count` samples of `inSize` bytes into Outs wherever the buffers
// lie. `apart(in, out, n)` is the fast loop for separate buffers; in place
// it runs piece by piece (ConvertInPlace). Other overlaps run `convert`
// sample by sample in the direction that reads each sample before its
// place is written.
template <typename Out, typename Apart, typename Convert>
void ConvertAnyLayout(const void* source, void* destination, int32_t count, size_t inSize, Apart apart,
                      Convert convert) {
  const auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<Out*>(destination);
  if (LieApart(source, size_t(count) * inSize, destination, size_t(count) * sizeof(Out))) {
    apart(in, out, count);
  } else if (source == destination) {
    ConvertInPlace<Out>(static_cast<uint8_t*>(destination), count, inSize, apart);
  } else if (sizeof(Out) > inSize) {
    for (int32_t i = count - 1; i >= 0; --i) out[i] = convert(in + size_t(i) * inSize);
  } else {
    for (int32_t i = 0; i < count; ++i) out[i] = convert(in + size_t(i) * inSize);
  }
}

// Runs `convert` over every sample of `InSize` bytes.
template <typename Out, size_t InSize, typename Convert>
void ConvertSamples(const void* source, void* destination, int32_t count, Convert convert) {
  ConvertAnyLayout<Out>(
      source, destination, count, InSize,
      [convert](const uint8_t* in, Out* out, int32_t n) { ForwardSamples<Out, InSize>(in, out, n, convert); },
      convert);
}

template <bool LittleEndian>
int32_t Wide24(const uint8_t* p) {
  const uint32_t word = LoadField<uint32_t>(p, 0);
  return LittleEndian ? int32_t(word << 8) >> 8 : int32_t(Swap32(word)) >> 8;
}

// One packed 3-byte sample on the output's scale: the whole value as a
// float, its upper 16 bits as an integer.
template <typename Out, bool LittleEndian>
constexpr auto From24 = [](const uint8_t* p) -> Out {
  if constexpr (std::is_same_v<Out, float>) {
    return float(Full24(p, LittleEndian));
  } else {
    return Upper16Of24(p, LittleEndian);
  }
};
// The same read as a whole word, where a fourth byte follows.
template <typename Out, bool LittleEndian>
constexpr auto From24Word = [](const uint8_t* p) -> Out {
  if constexpr (std::is_same_v<Out, float>) {
    return float(Wide24<LittleEndian>(p));
  } else {
    return int16_t(Wide24<LittleEndian>(p) >> 8);
  }
};

// Packed 3-byte samples of separate buffers: shuffled in groups where the
// processor can, the rest read as whole words where a fourth byte follows
// (every sample but the last), so the loop vectorises.
template <typename Out, bool LittleEndian>
void Convert24Apart(const uint8_t* in, Out* out, int32_t count) {
  int32_t done = 0;
#if defined(__x86_64__)
  if (gHasAvx2) {
    if constexpr (std::is_same_v<Out, float>) {
      done = Widen24Avx2<LittleEndian>(in, out, count);
    } else {
      if (gHasAvx512Vbmi) done = NarrowToUpperWordsAvx512<3, LittleEndian>(in, out, count);
      done += Narrow24Avx2<LittleEndian>(in + size_t(done) * 3, out + done, count - done);
    }
  }
#endif
  if (done >= count) return;
  ForwardSamples<Out, 3>(in + size_t(done) * 3, out + done, count - done - 1, From24Word<Out, LittleEndian>);
  out[count - 1] = From24<Out, LittleEndian>(in + size_t(count - 1) * 3);
}

template <typename Out, bool LittleEndian>
void Convert24Samples(const void* source, void* destination, int32_t count) {
  ConvertAnyLayout<Out>(source, destination, count, 3, Convert24Apart<Out, LittleEndian>, From24<Out, LittleEndian>);
}

// The converters are function objects, not functions: each loop is
// compiled with its converter inside rather than calling through a pointer.
template <bool Swap>
constexpr auto Float32To16 = [](const uint8_t* p) { return Clamp16(BitsToFloat(Load32(p, Swap)) * 32768.0f); };
template <bool Swap>
constexpr auto Int32To16 = [](const uint8_t* p) { return int16_t(int32_t(Load32(p, Swap)) >> 16); };
template <bool Swap>
constexpr auto Int16AsFloat = [](const uint8_t* p) {
  const auto raw = LoadField<uint16_t>(p, 0);
  return float(int16_t(Swap ? Swap16(raw) : raw));
};
template <bool Swap>
constexpr auto Int32AsFloat = [](const uint8_t* p) { return float(int32_t(Load32(p, Swap))); };
template <bool Swap>
constexpr auto Double64AsFloat = [](const uint8_t* p) { return float(Load64Float(p, Swap)); };
template <bool Swap>
constexpr auto Float32AsFloat = [](const uint8_t* p) { return BitsToFloat(Load32(p, Swap)); };

// Whole 32-bit samples into the 16-bit engine: wide groups where the
// processor can, the rest one by one.
template <bool Swap, bool IsFloat>
void Convert32To16(const void* source, void* destination, int32_t count) {
  constexpr auto convert = [](const uint8_t* p) { return IsFloat ? Float32To16<Swap>(p) : Int32To16<Swap>(p); };
  auto apart = [convert](const uint8_t* in, int16_t* out, int32_t n) {
    int32_t done = 0;
#if defined(__x86_64__)
    if (gHasAvx512Vbmi) {
      if constexpr (IsFloat) {
        done = NarrowFloatsAvx512<Swap>(in, out, n);
      } else {
        done = NarrowToUpperWordsAvx512<4, !Swap>(in, out, n);
      }
    }
    if (gHasAvx2) done += Narrow32Avx2<Swap, IsFloat>(in + size_t(done) * 4, out + done, n - done);
#endif
    ForwardSamples<int16_t, 4>(in + size_t(done) * 4, out + done, n - done, convert);
  };
  ConvertAnyLayout<int16_t>(source, destination, count, 4, apart, convert);
}

}  // namespace

void WidenAnyOrder(const void* source, float* destination, int32_t frames, int32_t channels, int32_t bits,
                   uint8_t hasData, uint8_t bias, bool littleEndian) {
  const int32_t count = frames * channels;
  if (count <= 0) return;
  if (hasData == 0) {
    std::memset(destination, 0, size_t(count) * sizeof(float));
    return;
  }
  if (bits > 32) {
    littleEndian ? ConvertSamples<float, 8>(source, destination, count, Double64AsFloat<false>)
                 : ConvertSamples<float, 8>(source, destination, count, Double64AsFloat<true>);
  } else if (bits > 24) {
    littleEndian ? ConvertSamples<float, 4>(source, destination, count, Int32AsFloat<false>)
                 : ConvertSamples<float, 4>(source, destination, count, Int32AsFloat<true>);
  } else if (bits > 16) {
    littleEndian ? Convert24Samples<float, true>(source, destination, count)
                 : Convert24Samples<float, false>(source, destination, count);
  } else if (bits > 8) {
    littleEndian ? ConvertSamples<float, 2>(source, destination, count, Int16AsFloat<false>)
                 : ConvertSamples<float, 2>(source, destination, count, Int16AsFloat<true>);
  } else {
    ConvertSamples<float, 1>(source, destination, count,
                             [bias](const uint8_t* p) { return float(int8_t(uint8_t(p[0] + bias))); });
  }
}

OSErr ConvertStreamBlock(const StreamConversion* c, const void* source, void* destination, uint8_t hasData,
                         int32_t destinationBytes, int32_t frames, int32_t channels) {
  const OSType code = c->source.code;
  if (c->destination.sampleSize > 16) {
    // Float samples keep their value; only their byte order may differ
    // (a big-endian float file, such as a 32-bit render or freeze).
    if (IsFloat32Code(code) && c->sourceSampleSize == 32 && hasData != 0 && frames * channels > 0) {
      IsLittleEndianSampleFormat(code)
          ? ConvertSamples<float, 4>(source, static_cast<float*>(destination), frames * channels, Float32AsFloat<false>)
          : ConvertSamples<float, 4>(source, static_cast<float*>(destination), frames * channels, Float32AsFloat<true>);
      return noErr;
    }
    WidenAnyOrder(source, static_cast<float*>(destination), frames, channels, c->sourceSampleSize, hasData,
                  code == kSampleRaw ? 0x80 : 0, IsLittleEndianSampleFormat(code));
    return noErr;
  }
  if (destinationBytes <= 0) return noErr;
  if (hasData == 0) {
    std::memset(destination, 0, size_t(destinationBytes));
    return noErr;
  }
  if (code == kSampleSowt) {
    std::memmove(destination, source, size_t(destinationBytes));
    return noErr;
  }
  const bool littleEndian = IsLittleEndianSampleFormat(code);
  const int32_t count = destinationBytes / 2;  // whole samples: the byte after the count is not ours
  switch (c->sourceSampleSize) {
    case 24:
      littleEndian ? Convert24Samples<int16_t, true>(source, destination, count)
                   : Convert24Samples<int16_t, false>(source, destination, count);
      return noErr;
    case 32:
      if (IsFloat32Code(code)) {
        littleEndian ? Convert32To16<false, true>(source, destination, count)
                     : Convert32To16<true, true>(source, destination, count);
      } else {
        littleEndian ? Convert32To16<false, false>(source, destination, count)
                     : Convert32To16<true, false>(source, destination, count);
      }
      return noErr;
    case 8: {
      const int32_t bias = code == kSampleRaw ? 128 : 0;
      ConvertSamples<int16_t, 1>(source, destination, count,
                                 [bias](const uint8_t* p) { return int16_t(int8_t(uint8_t(p[0] - bias)) * 256); });
      return noErr;
    }
    default:
      return kErrUnimplemented;
  }
}

OSErr RateConvertBlock(StreamConversion* c, const void* input, void* output) {
  const int32_t a = c->sourceSampleSize;
  const int32_t d = IsFloat32Code(c->destination.code) ? 32 : c->destination.sampleSize;
  if (a == 8 || d == 8) return RateConvert8Bit(c, input, output);
  if (d == 16) {
    if (a == 16) return RateConvert16To16(c, input, output);
    if (a <= 24) return RateConvert24To16(c, input, output);
    if (a == 32) return RateConvert32To16(c, input, output);
    if (a == 64) return RateConvert64To16(c, input, output);
  } else if (d == 32) {
    if (a == 16) return RateConvert16ToFloat(c, input, output);
    if (a <= 24) return RateConvert24ToFloat(c, input, output);
    if (a == 32) return RateConvert32ToFloat(c, input, output);
    if (a == 64) return RateConvert64ToFloat(c, input, output);
  }
  return kErrUnimplemented;
}

OSErr RateConvert64To16(StreamConversion* c, const void* input, void* output) {
  if (!IsLittleEndianSampleFormat(c->destination.code)) return kErrUnimplemented;
  const bool swap = !IsLittleEndianSampleFormat(c->source.code);
  const double scale = c->floatScale;
  return RateConvertFrames(c, input, output, 8, 2, kShortOnly,
                           [=](const uint8_t* p) { return float(Load64Float(p, swap) * scale); }, WriteClamped16);
}

OSErr RateConvert32To16(StreamConversion* c, const void* input, void* output) {
  if (!IsLittleEndianSampleFormat(c->destination.code)) return kErrUnimplemented;
  const bool swap = !IsLittleEndianSampleFormat(c->source.code);
  const bool isFloat = IsFloat32Code(c->source.code);
  const float scale = c->floatScale;
  return RateConvertFrames(
      c, input, output, 4, 2, kShortOnly,
      [=](const uint8_t* p) {
        const uint32_t word = Load32(p, swap);
        return isFloat ? BitsToFloat(word) * scale : float(double(int32_t(word)) * (1.0 / 65536.0));
      },
      WriteClamped16);
}

OSErr RateConvert24To16(StreamConversion* c, const void* input, void* output) {
  if (!IsLittleEndianSampleFormat(c->destination.code)) return kErrUnimplemented;
  const bool littleEndian = IsLittleEndianSampleFormat(c->source.code);
  return RateConvertFrames(
      c, input, output, 3, 2, kShortAndCut, [=](const uint8_t* p) { return float(Upper16Of24(p, littleEndian)); },
      WriteTruncated16);
}

OSErr RateConvert16To16(StreamConversion* c, const void* input, void* output) {
  const bool swapIn = !IsLittleEndianSampleFormat(c->source.code);
  const bool swapOut = !IsLittleEndianSampleFormat(c->destination.code);
  return RateConvertFrames(
      c, input, output, 2, 2, kNoStatus,
      [=](const uint8_t* p) {
        const uint16_t raw = LoadField<uint16_t>(p, 0);
        return float(int16_t(swapIn ? Swap16(raw) : raw));
      },
      [=](uint8_t* out, float v) {
        const auto raw = uint16_t(int16_t(v));
        StoreField<uint16_t>(out, 0, swapOut ? Swap16(raw) : raw);
      });
}

OSErr RateConvert16ToFloat(StreamConversion* c, const void* input, void* output) {
  if (!IsLittleEndianSampleFormat(c->destination.code)) return kErrUnimplemented;
  const bool swap = !IsLittleEndianSampleFormat(c->source.code);
  return RateConvertFrames(
      c, input, output, 2, 4, kShortAndCut,
      [=](const uint8_t* p) {
        const uint16_t raw = LoadField<uint16_t>(p, 0);
        return float(int16_t(swap ? Swap16(raw) : raw));
      },
      WriteFloat);
}

OSErr RateConvert24ToFloat(StreamConversion* c, const void* input, void* output) {
  if (!IsLittleEndianSampleFormat(c->destination.code)) return kErrUnimplemented;
  const bool littleEndian = IsLittleEndianSampleFormat(c->source.code);
  return RateConvertFrames(c, input, output, 3, 4, kShortAndCut,
                           [=](const uint8_t* p) { return float(Full24(p, littleEndian)); }, WriteFloat);
}

OSErr RateConvert32ToFloat(StreamConversion* c, const void* input, void* output) {
  const bool swapIn = !IsLittleEndianSampleFormat(c->source.code);
  const bool swapOut = !IsLittleEndianSampleFormat(c->destination.code);
  const bool isFloat = IsFloat32Code(c->source.code);
  return RateConvertFrames(
      c, input, output, 4, 4, kShortAndCut,
      [=](const uint8_t* p) {
        const uint32_t word = Load32(p, swapIn);
        return isFloat ? BitsToFloat(word) : float(int32_t(word));
      },
      [=](uint8_t* out, float v) {
        const uint32_t bits = FloatToBits(v);
        StoreField<uint32_t>(out, 0, swapOut ? Swap32(bits) : bits);
      });
}

OSErr RateConvert64ToFloat(StreamConversion* c, const void* input, void* output) {
  if (!IsLittleEndianSampleFormat(c->destination.code)) return kErrUnimplemented;
  const bool swap = !IsLittleEndianSampleFormat(c->source.code);
  return RateConvertFrames(c, input, output, 8, 4, kShortAndCut,
                           [=](const uint8_t* p) { return float(Load64Float(p, swap)); }, WriteFloat);
}

// Reads any source size onto the destination's scale (ReadScaledSample) and
// writes by the destination size, every value rounded by + 0.5 first.
OSErr RateConvert8Bit(StreamConversion* c, const void* input, void* output) {
  const int32_t sourceBits = c->sourceSampleSize;
  const int32_t destinationBits = IsFloat32Code(c->destination.code) ? 32 : c->destination.sampleSize;
  const bool floatOut = destinationBits > 16;
  const int32_t channels = c->source.channels > 1 ? 2 : 1;
  const int32_t outputSampleBytes = c->outputFrameSize / channels;
  if (sourceBits != 8 && sourceBits != 16 && sourceBits != 24 && sourceBits != 32) return kErrUnimplemented;
  if (outputSampleBytes != (floatOut ? 4 : destinationBits > 8 ? 2 : 1)) return kErrUnimplemented;
  const OSType code = c->source.code;
  const bool littleEndian = IsLittleEndianSampleFormat(code);
  const bool isFloat = IsFloat32Code(code);
  const float integerScale = floatOut ? 1.0f : float(1 << (destinationBits - 1));
  const int32_t byteShift = floatOut ? 0 : destinationBits - 8;
  auto read = [=](const uint8_t* p) -> float {
    switch (sourceBits) {
      case 8: {
        const int32_t v = code == kSampleRaw ? int32_t(p[0]) - 128 : int32_t(int8_t(p[0]));
        return float(v * (1 << byteShift));
      }
      case 16: {
        const uint16_t raw = LoadField<uint16_t>(p, 0);
        return float(int16_t(littleEndian ? raw : Swap16(raw))) * (1.0f / 256.0f);
      }
      case 24:
        return float(Upper16Of24(p, littleEndian)) * (1.0f / 256.0f);
      default: {
        const uint32_t word = Load32(p, !littleEndian);
        return isFloat ? BitsToFloat(word) * integerScale : float(int32_t(word) >> 24);
      }
    }
  };
  auto write = [=](uint8_t* out, float v) {
    v += 0.5f;
    if (floatOut) {
      StoreField<float>(out, 0, v);
    } else if (destinationBits > 8) {
      StoreField<int16_t>(out, 0, Clamp16(v));
    } else {
      out[0] = uint8_t(int8_t(v >= 127.0f ? 127 : !(v > -128.0f) ? -128 : int32_t(v)));
    }
  };
  return RateConvertFrames(c, input, output, BytesPerSample(sourceBits), outputSampleBytes, kNoStatus, read, write);
}
