// The overview build. All channels are measured in one pass over the
// frames: each chunk is read once, whatever the channel count.
#include "audiofiles/overview_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "audiofiles/audio_positions.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/sample_access.h"
#include "audiofiles/sample_formats.h"
#include "model/audio_records.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "model/tempo_table.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

namespace {

// The top byte of half scale: a 16-bit sample of 0x8000 is 32768, the value BuildOverviewChannels
// takes as zero for unsigned samples.
constexpr uint8_t kUnsignedZeroHighByte = 0x80;

// One channel's lowest and highest sample over the tick being measured.
struct TickExtremes {
  double low = 0.0;
  double high = 0.0;
  // Tells a tick without samples from one whose samples are all 0; low and high mean nothing until
  // it is set.
  bool any = false;
  void Take(double v) {
    if (!any) {
      low = high = v;
      any = true;
    } else {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // The lowest and highest of a run of integer samples, taken whole.
  void TakeRun(int32_t runLow, int32_t runHigh) {
    // Going through Take merges the run with what an earlier chunk gave the same tick. A double
    // holds 32-bit integers exactly.
    Take(double(runLow));
    Take(double(runHigh));
  }
};


// The frames read so far of the table's timeline, chunk by chunk.
class OverviewFrameWindow {
 public:
  // Sample sizes round up to whole bytes, so 12 bits take 2 and 24 bits take 3, and a chunk holds
  // whole frames only. The buffer must have room for at least one frame, otherwise the loop in
  // BuildOverviewChannels could not advance. The source and the buffer are borrowed and must
  // outlive the window. The chunk size is computed from sampleBytes_, so that member has to stay
  // declared ahead of framesPerChunk_.
  OverviewFrameWindow(const OverviewSource& source, uint8_t* buffer, int32_t bufferBytes)
      : source_(source),
        buffer_(buffer),
        sampleBytes_(int16_t((source.bits + 7) / 8)),
        framesPerChunk_(bufferBytes / (sampleBytes_ * source.channels)) {}

  // Makes the frame readable; the status of a failed read.
  OSErr Reach(int64_t frame, const std::atomic<bool>* cancel) {
    // The test on first_ is needed before the first read: with -1 and a chunk of 100 frames, frame
    // 0 would otherwise count as held.
    if (frame >= first_ && frame < first_ + framesPerChunk_ && first_ >= 0) return noErr;
    // Looked at only when a new chunk is due, so a cancel takes effect at the next read and costs
    // nothing per tick.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return kErrUserCanceled;
    // Set before the reading, so after a failed status the window names a chunk it has not filled.
    // The caller has to give up then, as BuildOverviewChannels does.
    first_ = frame;
    // Region by region rather than ReadRegionTableRange: gaps and silenced
    // regions must read as the zero level, which for unsigned samples is
    // not the zero byte.
    int32_t tableBytes = 0;
    const auto* regions = static_cast<const AudioRegion*>(TbHandleDerefSized(source_.regions, &tableBytes));
    const int32_t count = regions != nullptr ? tableBytes / kRegionSize : 0;
    int64_t start = 0;
    int64_t end = 0;
    int32_t filled = 0;
    // A negative index, for a frame no region covers, skips the loop and leaves the whole chunk to
    // the final fill.
    for (int32_t index = FindSegmentAtPosition(&start, &end, frame, source_.regions);
         index >= 0 && index < count && filled < framesPerChunk_; ++index) {
      int32_t read = 0;
      uint8_t silent = 0;
      const int32_t at = filled * FrameBytes();
      // The position inside the region: for a region starting at 1000 and a chunk starting at
      // frame 1200 it is 200 at first, and for the next region it is counted from that region's
      // own start.
      const int64_t inRegion = frame + filled - start;
      const int32_t wanted = framesPerChunk_ - filled;
      OSErr status = noErr;
      if (source_.regionFiles == nullptr) {
        status = ReadRegionFrames(buffer_, at, &regions[index], inRegion, wanted, &read, &silent);
      } else {
        // Regions beyond the end of the supplied list get no file instead of an index past it.
        const NativeFile file = index < source_.regionFileCount ? source_.regionFiles[index] : kNoNativeFile;
        status = ReadRegionFramesFrom(file, buffer_, at, &regions[index], inRegion, wanted, &read, &silent);
      }
      if (status != noErr) return status;
      // The bytes of a silent stretch are replaced by the zero level, so unsigned silence measures
      // as half scale and not as the lowest level.
      if (silent) FillZeroLevel(filled, read);
      filled += read;
      // The next region starts where this one ends. The length is cut to what still fits in 64
      // bits, so an oversized one can't overflow the sum.
      start += int64_t(std::min<uint64_t>(regions[index].length, uint64_t(INT64_MAX - start)));
    }
    // Whatever lies behind the last region becomes silence, so the chunk is defined to its end and
    // ChunkEnd holds for it too.
    FillZeroLevel(filled, framesPerChunk_ - filled);
    return noErr;
  }
  int64_t ChunkEnd() const { return first_ + framesPerChunk_; }

  int32_t FrameBytes() const { return sampleBytes_ * source_.channels; }

  // Frames from `from` on that hold no samples: the zero level (half scale,
  // most significant byte first, for unsigned samples).
  void FillZeroLevel(int32_t from, int32_t frames) {
    if (frames <= 0) return;
    uint8_t* at = buffer_ + int64_t(from) * FrameBytes();
    const int64_t bytes = int64_t(frames) * FrameBytes();
    // Zero bytes are already the zero level of signed integers and of floats; unsigned samples go
    // on to the loop below.
    std::memset(at, 0, size_t(bytes));
    if (source_.formatClass != kClassUnsigned) return;
    // Stepping by the sample size touches the first byte of each sample, whatever its channel.
    for (int64_t i = 0; i < bytes; i += sampleBytes_) at[i] = kUnsignedZeroHighByte;
  }

  // The channel's samples of frames [from, to) of the chunk held taken into
  // the extremes: integer layouts compared as integers, the layout chosen
  // once for the run.
  void TakeRange(int64_t from, int64_t to, int16_t channel, TickExtremes* extremes) const {
    // An empty range must not reach TakeRun: low and high would still be INT32_MAX and INT32_MIN
    // and would stretch the tick to full scale.
    if (from >= to) return;
    // Positions on the timeline become frame numbers within the chunk, so the range has to lie
    // inside the chunk that Reach made readable.
    const auto a = int32_t(from - first_), b = int32_t(to - first_);
    const int16_t bytes = sampleBytes_, channels = source_.channels;
    int32_t low = INT32_MAX, high = INT32_MIN;
    switch (source_.formatClass) {
      case kClassUnsigned:
      case kClassBigEndianFloat:
      case kClassLittleEndianFloat:
        // These classes are compared as doubles, sample by sample; the two integer layouts keep
        // their comparisons in 32 bits.
        for (int64_t frame = from; frame < to; ++frame) extremes->Take(Sample(frame, channel));
        return;
      case kClassLittleEndianInt:
        for (int32_t at = a; at < b; ++at) {
          const int32_t v = ReadSampleLittleEndian(buffer_, bytes, channels, channel, at);
          low = std::min(low, v);
          high = std::max(high, v);
        }
        break;
      default:
        for (int32_t at = a; at < b; ++at) {
          const int32_t v = ReadSampleBigEndian(buffer_, bytes, channels, channel, at);
          low = std::min(low, v);
          high = std::max(high, v);
        }
        break;
    }
    // One merge per range and channel, after the loop.
    extremes->TakeRun(low, high);
  }

  double Sample(int64_t frame, int16_t channel) const {
    // As in TakeRange, the frame is a timeline position and must be in the chunk held.
    const int32_t at = int32_t(frame - first_);
    switch (source_.formatClass) {
      case kClassUnsigned:
        return ReadUnsignedSample(buffer_, source_.bits, source_.channels, channel, at);
      case kClassLittleEndianInt:
        return ReadSampleLittleEndian(buffer_, sampleBytes_, source_.channels, channel, at);
      case kClassBigEndianFloat:
      case kClassLittleEndianFloat:
        return ReadFloatSample(buffer_, sampleBytes_, source_.channels, channel, at,
                               source_.formatClass == kClassBigEndianFloat);
      default:
        return ReadSampleBigEndian(buffer_, sampleBytes_, source_.channels, channel, at);
    }
  }

 private:
  const OverviewSource& source_;
  uint8_t* buffer_;
  int16_t sampleBytes_;
  int32_t framesPerChunk_;
  // Negative while no chunk has been read.
  int64_t first_ = -1;
};

// FNV-1a, 32 bits: a change anywhere in the bytes changes the result.
class OverviewHash {
 public:
  void Add(const void* bytes, size_t count) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    // Each step depends on the value before it, so the order of the Add calls is part of the
    // result. Changing the order or the type of a hashed value makes existing stamps stop
    // matching.
    for (size_t i = 0; i < count; ++i) value_ = (value_ ^ at[i]) * kPrime;
  }
  // Hashes the value's bytes as they lie in memory, so it is meant for plain numbers: a struct
  // with padding would bring in bytes that have no defined value.
  template <typename T>
  void AddValue(T value) {
    Add(&value, sizeof value);
  }
  uint32_t Value() const { return value_ != 0 ? value_ : 1; }  // 0 stands for no stamp

 private:
  static constexpr uint32_t kOffsetBasis = 2166136261u;
  static constexpr uint32_t kPrime = 16777619u;
  uint32_t value_ = kOffsetBasis;
};

}  // namespace

uint32_t OverviewFingerprint(Handle audioData, const Section* section) {
  OverviewHash hash;
  const AudioChannelData* data = AudioChannelDataOf(audioData);
  // Without audio data the result is that of an empty hash, which is still not 0.
  if (data == nullptr) return hash.Value();
  const AudioChannelData channel = *data;
  hash.AddValue(channel.format.code);
  hash.AddValue(channel.format.bits);
  hash.AddValue(channel.format.channels);
  // The rate decides which frames belong to a tick, so the same samples at another rate need
  // another overview.
  hash.AddValue(GetAudioDataSampleRate(audioData));
  int32_t tableBytes = 0;
  const auto* regions =
      static_cast<const AudioRegion*>(channel.regions != 0 ? TbHandleDerefSized(channel.regions, &tableBytes) : nullptr);
  for (int32_t i = 0; regions != nullptr && i < tableBytes / kRegionSize; ++i) {
    const AudioRegion region = regions[i];
    hash.AddValue(region.fileIndex);
    hash.AddValue(region.byteOffset);
    hash.AddValue(region.length);
    // Only the flags that turn a region into silence count; a change to other flags leaves the
    // stamp as it is.
    hash.AddValue(uint16_t(region.flags & (kRegionGap | kRegionSilenced)));
    hash.AddValue(region.bytesPerFrame);
    // The file behind the entry as the table describes it: a relink to
    // another file tells in its length or layout.
    if (const AudioFileEntry* entry = AudioFileEntryAt(region.fileIndex); entry != nullptr) {
      const AudioFileEntry file = *entry;
      hash.AddValue(file.frames);
      hash.AddValue(file.dataOffset);
      hash.AddValue(file.bits);
      hash.AddValue(file.channels);
    }
  }
  // Tempo decides how ticks fall on the samples, so it is part of the stamp just as the audio is.
  // Without a section only the audio is stamped.
  if (section != nullptr) {
    hash.AddValue(section->defaultTempo);
    hash.AddValue(gTempoScale.load(std::memory_order_relaxed));
    hash.AddValue(gClocksPerQuarter);
    // The events a walk sees, as a document stores them: a song read back
    // keeps its overviews.
    const int32_t used = ConductorBytesInForce(section);
    if (used > 0) hash.Add(TbHandleDeref(section->conductorList), size_t(used));
  }
  return hash.Value();
}

OSErr OverviewSourceOf(Handle audioData, const Section* section, OverviewSource* source) {
  const AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data == nullptr || section == nullptr) return kErrParam;
  const AudioChannelData copy = *data;
  // Filled in here and handed over only on success. It borrows the region table and the section,
  // so both must stay in place until the build is done.
  OverviewSource s;
  s.regions = copy.regions;
  s.bits = copy.format.bits;
  s.channels = copy.format.channels;
  s.formatClass = GetSampleFormatClass(copy.format.code, copy.format.bits);
  s.rate = GetAudioDataSampleRate(audioData);
  s.section = section;
  // Comes before the other checks because BuildTrackOverview singles out this status to mark the
  // audio data.
  if (s.formatClass == kClassUnreadable) return kErrUnreadableSamples;
  // Written as a negated comparison so that a rate that is not a number is refused along with zero
  // and negative ones.
  if (s.regions == 0 || !(s.rate > 0.0f) || s.channels < 1 || s.channels > kOverviewMaxChannels || s.bits < 1) {
    return kErrParam;
  }
  *source = s;
  return noErr;
}

OSErr BuildOverviewChannels(const OverviewSource& source, int32_t first, int32_t last,
                            const std::atomic<bool>* cancel, uint8_t* buffer, int32_t bufferBytes,
                            std::vector<OverviewChannel>* channels) {
  if (source.channels < 1 || source.channels > kOverviewMaxChannels || first < 1 || last < first) return kErrParam;
  OverviewFrameWindow window(source, buffer, bufferBytes);
  std::vector<OverviewChannel> built(size_t(source.channels));
  const double zero = source.formatClass == kClassUnsigned ? double(PowerOfTwo(source.bits) / 2) : 0.0;
  // The last tick written for each channel, starting just before the range so that the first
  // distance counts from first. There is one initializer per possible channel; a larger
  // kOverviewMaxChannels needs more of them.
  int32_t lastWritten[kOverviewMaxChannels] = {first - 1, first - 1};
  // Used as a frame number, since the source's sample rate is passed in.
  int64_t frame = ClocksToMs(first, source.section, source.rate);
  for (int32_t tick = first; tick <= last; ++tick) {
    // A tick ends where the next begins, and frame carries over, so no frame is skipped or
    // measured twice. A tick that gets no frames leaves its extremes empty and counts as silent.
    const int64_t end = ClocksToMs(tick + 1, source.section, source.rate);
    TickExtremes extremes[kOverviewMaxChannels];
    while (frame < end) {
      if (OSErr status = window.Reach(frame, cancel); status != noErr) return status;
      // A tick may span several chunks and a chunk several ticks, so each step stops at whichever
      // ends first. All channels take the stretch before the window moves on.
      const int64_t stop = std::min(end, window.ChunkEnd());
      for (int16_t c = 0; c < source.channels; ++c) window.TakeRange(frame, stop, c, &extremes[c]);
      frame = std::max(frame, stop);
    }
    for (int16_t c = 0; c < source.channels; ++c) {
      const TickExtremes& x = extremes[c];
      // Silent ticks write nothing yet; the next AppendOverviewRun covers them through its
      // distance. Only exact zeros are dropped: a very quiet tick still gets an entry near 128.
      if (!x.any || (x.low == zero && x.high == zero)) continue;
      AppendOverviewRun(&built[size_t(c)], tick - lastWritten[c], OverviewLevel(x.low, source.formatClass, source.bits),
                        OverviewLevel(x.high, source.formatClass, source.bits));
      lastWritten[c] = tick;
    }
  }
  // Closes each channel so that it covers last - first + 1 ticks, the exact length
  // SpliceOverviewRange counts on. With first 1, last 8 and sound only on tick 5, the entries are
  // a run of 4, the tick, and a run of 3.
  for (int16_t c = 0; c < source.channels; ++c) AppendOverviewSilence(&built[size_t(c)], last - lastWritten[c]);
  *channels = std::move(built);
  return noErr;
}

int32_t OverviewLastTick(Handle audioData) {
  int64_t samples = 0;
  // At least 1, so audio without regions still has one tick to build.
  return std::max(LastAudioRegionEnd(audioData, &samples), 1);
}

Handle BuildTrackOverview(Handle audioData, int32_t first, int32_t last, OSErr* status) {
  OSErr result = noErr;
  Handle block = 0;
  OverviewSource source;
  result = OverviewSourceOf(audioData, gCurrentSection, &source);
  if (result == kErrUnreadableSamples) {
    // Recorded on the audio data itself. Other failures are reported only through the status and
    // leave the state byte alone.
    if (AudioChannelData* data = AudioChannelDataOf(audioData)) data->overviewState = kOverviewStateUnreadable;
  }
  if (result == noErr) {
    const int32_t end = OverviewLastTick(audioData);
    // Zero or less asks for everything up to the end, and a later tick is cut back to it.
    if (last <= 0 || last > end) last = end;
    first = std::max(first, 1);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kOverviewReadBufferBytes]);
    std::vector<OverviewChannel> channels;
    if (!buffer) {
      result = kErrMemFull;
    } else if (last < first) {
      // A range that is empty after the limits, such as a first tick past the audio's end, is no
      // error: the block then has headers and closing entries but no ticks.
      channels.assign(size_t(source.channels), OverviewChannel{});
    } else {
      // No cancel flag is passed, so this build runs until it finishes or a read fails.
      result = BuildOverviewChannels(source, first, last, nullptr, buffer.get(), kOverviewReadBufferBytes, &channels);
    }
    if (result == noErr) {
      block = PackOverviewChannels(channels);
      if (block == 0) result = kErrMemFull;
      // The stamp describes the audio and tempo as they are now, so that OverviewStamp can later
      // be compared with a new fingerprint. With a zero block it does nothing.
      StampOverview(block, OverviewFingerprint(audioData, gCurrentSection));
    }
  }
  // The status is optional; a returned block of 0 tells of failure as well.
  if (status != nullptr) *status = result;
  return block;
}
