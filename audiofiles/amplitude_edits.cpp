/*
 * Edits the samples of a range of an audio channel and puts the results into a separate output,
 * leaving the region table to name them. ApplyEditRoute walks a copy of the table's records; for
 * each one the range touches, RunSampleEdit reads a buffer of frames, alters it and appends it
 * through WriteEditBuffer, and new records then point at those bytes. The table itself is replaced
 * only after every record has succeeded. EditOutput::dataBytes is the shared write position, so a
 * record for new bytes is made after they are written. For normalizing, the results of
 * MeasureRangePeaks go through NormalizeDivisors to ApplyDivisors, while fades and combining use
 * ApplySampleEdit.
 */
#include "audiofiles/amplitude_edits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "audiofiles/audio_positions.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/sample_access.h"
#include "audiofiles/sample_formats.h"
#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// The edits read and write in pieces of this many bytes.
constexpr int32_t kEditBufferBytes = 16384;
// The only float size accepted: StoredLayout loads and stores a float as exactly four bytes, and
// SampleScaleOfChannel refuses other sizes.
constexpr int16_t kFloatEditBits = 32;
// A region's byte offset is a 32-bit field: the output grows no larger.
constexpr int64_t kLargestRegionOffset = int64_t(std::numeric_limits<uint32_t>::max());

using RegionList = std::vector<AudioRegion>;

// A whole buffer of frames in the scale's layout edited in place: an edit
// whose work per sample is a few operations runs one loop per channel and
// format rather than a call per sample.
using BufferEditFn = void (*)(uint8_t* buffer, int32_t frames, const SampleScale& scale, void* data);

// What an edit does to the samples: per sample, per buffer, or neither (the
// samples as they are).
struct EditRoute {
  // With both functions null the frames are copied unchanged, which is how ApplyCombine works.
  SampleEditFn sample = nullptr;
  BufferEditFn buffer = nullptr;
  // Handed to whichever function is set; it must live until ApplyEditRoute returns, and the
  // callers point it at their own locals.
  void* data = nullptr;
};

// The frames [from, to) of the record through the edit (none: as they are)
// into the output, frame `firstFrame` of the edit first. A record that
// reads as silence gives the level of silence.
OSErr RunSampleEdit(const AudioRegion& region, int64_t from, int64_t to, int64_t firstFrame, const EditRoute& route,
                    const SampleScale& scale, EditOutput* output, uint8_t* buffer) {
  const SampleEditFn edit = route.sample;
  void* const data = route.data;
  const int64_t bytes = (to - from) * scale.bytesPerFrame;
  // Tested for the whole piece before its first write. Output of earlier records is not taken
  // back.
  if (output->dataStart + output->dataBytes + bytes > kLargestRegionOffset) return kErrDiskFull;
  const bool silent = RegionReadsSilence(region);
  // Whole frames only: 24-bit stereo has 6 bytes per frame, so 16384 / 6 gives 2730 frames and the
  // last 4 bytes stay unused.
  const int32_t capacity = kEditBufferBytes / scale.bytesPerFrame;
  for (int64_t at = from; at < to;) {
    int32_t got = int32_t(std::min<int64_t>(capacity, to - at));
    if (silent) {
      for (int16_t channel = 0; channel < scale.channels; ++channel)
        for (int32_t frame = 0; frame < got; ++frame)
          WriteEditSample(scale.zero, scale.floatData, scale.formatClass, buffer, scale.bits, scale.channels, channel,
                          frame);
    } else {
      // The read may deliver fewer frames than wanted; everything below works with got, and the
      // next turn continues from there.
      const int32_t wanted = got;
      if (OSErr status = ReadRegionFrames(buffer, 0, &region, at, wanted, &got, nullptr); status != noErr)
        return status;
      // A read that succeeds with no frames would otherwise repeat this loop forever.
      if (got <= 0) return kErrEndOfFile;
    }
    if (route.buffer != nullptr) route.buffer(buffer, got, scale, data);
    for (int16_t channel = 0; edit != nullptr && channel < scale.channels; ++channel) {
      for (int32_t frame = 0; frame < got; ++frame) {
        const double value = ReadEditValue(buffer, scale, channel, frame);
        // The frame number counts from the start of the edit, not of this record, so a fade runs
        // on smoothly across record boundaries.
        double result = edit(value, channel, firstFrame + (at - from) + frame, scale, data);
        // Integers are stored truncated toward their level of silence (the
        // edits round about it): done here in double precision, so that
        // samples of more than 24 bits keep their low bits.
        if (!scale.floatData) result = scale.zero + std::trunc(result - scale.zero);
        // For 8-bit unsigned samples with silence at 128, a result of 99.6 has become 128 +
        // trunc(-28.4) = 100 by now.
        WriteEditSample(result, scale.floatData, scale.formatClass, buffer, scale.bits, scale.channels, channel,
                        frame);
      }
    }
    // A cancel by the user also arrives here as an error, after the buffer has been written.
    if (OSErr status = WriteEditBuffer(output, buffer, got, scale.bytesPerFrame); status != noErr) return status;
    at += got;
  }
  return noErr;
}

// The record that names `frames` frames of the output ending where it ends
// now, shaped after the frames from `from` on of `model`.
AudioRegion OutputRegion(const AudioRegion& model, int64_t from, int64_t frames, const EditOutput& output) {
  AudioRegion made = PieceOfRegion(model, from, from + frames);
  made.fileIndex = output.entryIndex;
  // Counts back from the end of the output, so the frames must already be written. With dataStart
  // 100, dataBytes 5000 and 1000 frames of 4 bytes, the offset is 1100.
  made.byteOffset = uint32_t(output.dataStart + output.dataBytes - frames * model.bytesPerFrame);
  made.flags = uint16_t(made.flags & ~(kRegionOwnFile | kRegionOfflineForRun | kRegionSilenced | kRegionGap));
  made.pendingAlias = 0;
  made.fileCopy = 0;
  return made;
}

// Frames [at, at + count) of the buffer as silence.
void FillEditSilence(uint8_t* buffer, const SampleScale& scale, int32_t at, int32_t count) {
  if (count <= 0) return;
  // For signed integers and floats silence is all zero bits, so the bytes can be cleared at once;
  // unsigned samples need their middle level written one by one.
  if (scale.zero == 0) {
    std::memset(buffer + size_t(at) * size_t(scale.bytesPerFrame), 0, size_t(count) * size_t(scale.bytesPerFrame));
    return;
  }
  for (int32_t frame = at; frame < at + count; ++frame)
    for (int16_t channel = 0; channel < scale.channels; ++channel)
      WriteEditSample(scale.zero, scale.floatData, scale.formatClass, buffer, scale.bits, scale.channels, channel,
                      frame);
}

// The edit's progress window while one is shown.
struct ProgressState {
  bool shown = false;
  // Frames passed so far, in the unit of the total given when the window was opened.
  int64_t done = 0;
};
// One state for all edits: AdvanceEditProgress reaches the window through it without being handed
// an EditProgress.
ProgressState gEditProgress;

struct PeakMeasure {
  // Two are enough, since SampleScaleOfChannel refuses more than two channels.
  double peaks[2] = {0, 0};
};

// The slow way, for layouts that WithStoredLayout refuses; ChannelPeak measures the others.
void MeasurePeakSample(double value, int16_t channel, const SampleScale& scale, PeakMeasure* measure) {
  measure->peaks[channel] = std::max(measure->peaks[channel], std::fabs(value - scale.zero));
}

// Per channel, the distance from silence that is brought to full scale; a channel whose divisor is
// not above 0 keeps its samples.
struct DivisorEdit {
  double divisors[2];
};

double DivideSample(double value, int16_t channel, int64_t, const SampleScale& scale, void* data) {
  return NormalizeSample(value, scale, static_cast<DivisorEdit*>(data)->divisors[channel]);
}

// One stored sample layout known when compiling, so that a channel's loop
// reads and writes its samples without asking the format each time.
enum class StoredKind : uint8_t { kUnsigned, kSigned, kFloat };
template <StoredKind Kind, int Bytes, bool Little>
struct StoredLayout {
  static constexpr bool kInteger = Kind != StoredKind::kFloat;
  static double Load(const uint8_t* at) {
    if constexpr (Kind == StoredKind::kUnsigned) {
      // Two-byte unsigned samples are read high byte first whatever Little says; WithStoredLayout
      // only asks for them with Little false.
      return Bytes == 1 ? double(at[0]) : double(uint32_t(at[0]) << 8 | at[1]);
    } else if constexpr (Kind == StoredKind::kSigned) {
      return double(sample_access_detail::LoadSignedSample(at, Bytes, Little));
    } else {
      uint32_t word = 0;
      // The most significant byte goes in first: at[3] for little-endian, at[0] for big-endian.
      for (int i = 0; i < 4; ++i) word = word << 8 | at[Little ? 3 - i : i];
      float value;
      // Copied bit for bit, as the bytes in the buffer need not be aligned for a float.
      std::memcpy(&value, &word, 4);
      return value;
    }
  }
  // The integer's low bytes, or the float's four.
  static void StoreWord(uint8_t* at, uint32_t word) {
    // With three bytes, the word 0x123456 is stored as 12 34 56 big-endian and as 56 34 12
    // little-endian. The dropped top byte of a negative number is only its sign extension.
    for (int i = 0; i < Bytes; ++i) at[i] = uint8_t(word >> (8 * (Little ? i : Bytes - 1 - i)));
  }
};

// The signed layout of that many bytes in the byte order given.
template <int Bytes, typename Fn>
bool Signed(bool little, Fn&& fn) {
  if (little)
    fn(StoredLayout<StoredKind::kSigned, Bytes, true>{});
  else
    fn(StoredLayout<StoredKind::kSigned, Bytes, false>{});
  // True in both cases, so that WithStoredLayout can return the call itself.
  return true;
}

// Calls fn with the StoredLayout of the scale's samples; false for a layout
// the per-sample route alone handles (unsigned samples wider than 16 bits).
template <typename Fn>
bool WithStoredLayout(const SampleScale& scale, Fn&& fn) {
  // Rounded up to whole bytes: 12 bits take 2 and 20 bits take 3.
  const int bytes = (scale.bits + 7) / 8;
  const bool little = scale.formatClass == kClassLittleEndianInt;
  switch (scale.formatClass) {
    case kClassUnsigned:
      // The comma drops whatever fn gives back and returns true.
      if (scale.bits <= 8) return fn(StoredLayout<StoredKind::kUnsigned, 1, false>{}), true;
      if (scale.bits <= 16) return fn(StoredLayout<StoredKind::kUnsigned, 2, false>{}), true;
      return false;
    case kClassBigEndianInt:
    case kClassLittleEndianInt:
      switch (bytes) {
        case 1:
          return Signed<1>(little, fn);
        case 2:
          return Signed<2>(little, fn);
        case 3:
          return Signed<3>(little, fn);
        // Four bytes are all that is left here, because SampleScaleOfChannel admits 1 to 32 bits.
        default:
          return Signed<4>(little, fn);
      }
    case kClassBigEndianFloat:
      return fn(StoredLayout<StoredKind::kFloat, 4, false>{}), true;
    case kClassLittleEndianFloat:
      return fn(StoredLayout<StoredKind::kFloat, 4, true>{}), true;
    default:
      return false;
  }
}

// A channel's samples are divided this many at a time: read into doubles,
// divided in one loop without calls or branches (which the compiler
// vectorises), stored back.
constexpr int32_t kDivideBlock = 256;

// The channel's samples of the buffer divided as NormalizeSample
// divides them, step by step in its order and precision, then stored as
// RunSampleEdit stores a result: the same division, not a multiply by
// the reciprocal, whose product can differ in the last bit and round a
// sample the other way. Integers go from the double straight to the
// sample's bytes, so samples of more than 24 bits keep their low bits.
template <typename Layout>
void DivideChannel(uint8_t* buffer, int32_t frames, const SampleScale& scale, int16_t channel, double divisor) {
  const double half = scale.half;
  const double zero = scale.zero;
  // Integers reach one step less above silence than below it: with 16 bits from -32768 to 32767.
  // Floats go to 1.0 on both sides.
  const double top = Layout::kInteger ? half - 1.0 : half;
  const int32_t stride = int32_t(scale.bytesPerFrame);
  const auto wholeZero = int32_t(scale.zero);
  double values[kDivideBlock];
  // An int32_t holds each result: 32-bit samples are clamped to its exact range, and the unsigned
  // layouts used here have at most 16 bits.
  int32_t words[kDivideBlock];
  for (int32_t done = 0; done < frames; done += kDivideBlock) {
    const int32_t count = std::min(kDivideBlock, frames - done);
    // stride / channels is the size of one sample: in 24-bit stereo the stride is 6 and channel 1
    // starts 3 bytes in.
    uint8_t* base = buffer + (ptrdiff_t(done) * stride + ptrdiff_t(channel) * (stride / scale.channels));
    for (int32_t i = 0; i < count; ++i) values[i] = Layout::Load(base + ptrdiff_t(i) * stride);
    for (int32_t i = 0; i < count; ++i) {
      const double level = values[i] - zero;
      // Multiply first, then divide, as in NormalizeSample; another order could change the last
      // bit. With 16 bits, level 1000 and divisor 16384 this is 32767 * 1000 / 16384 = 1999.94.
      double r = top * level / divisor;
      // Half a step away from silence makes the later truncation round to nearest: 1999.94 becomes
      // 2000.44 and is stored as 2000.
      if constexpr (Layout::kInteger) r += level < 0 ? -0.5 : 0.5;
      // A level beyond the divisor would pass full scale, so it is held at the limit instead of
      // wrapping round when stored.
      r = r < -half ? -half : (top < r ? top : r);
      values[i] = r + zero;
    }
    if constexpr (Layout::kInteger) {
      // Truncated toward the level of silence, as the per-sample route stores.
      for (int32_t i = 0; i < count; ++i) words[i] = int32_t(values[i] - zero) + wholeZero;
      for (int32_t i = 0; i < count; ++i) Layout::StoreWord(base + ptrdiff_t(i) * stride, uint32_t(words[i]));
    } else {
      for (int32_t i = 0; i < count; ++i) {
        // Narrowed to single precision only here, once, after all the arithmetic in double.
        const auto single = float(values[i]);
        uint32_t word = 0;
        std::memcpy(&word, &single, 4);
        Layout::StoreWord(base + ptrdiff_t(i) * stride, word);
      }
    }
  }
}

// The buffer function of ApplyDivisors. Each channel has its own divisor, so the channels are
// worked through one after the other rather than frame by frame.
void DivideBuffer(uint8_t* buffer, int32_t frames, const SampleScale& scale, void* data) {
  const double* divisors = static_cast<const DivisorEdit*>(data)->divisors;
  for (int16_t channel = 0; channel < scale.channels; ++channel) {
    const double divisor = divisors[channel];
    // A silent channel's samples stay as they are.
    if (!(divisor > 0)) continue;
    // The result can be ignored: ApplyDivisors chooses this function only after the same call
    // succeeded for the same scale.
    WithStoredLayout(scale, [&](auto layout) {
      DivideChannel<decltype(layout)>(buffer, frames, scale, channel, divisor);
    });
  }
}

// The largest |value - zero| of the channel's samples in the buffer.
template <typename Layout>
double ChannelPeak(const uint8_t* buffer, int32_t frames, const SampleScale& scale, int16_t channel) {
  const int32_t stride = int32_t(scale.bytesPerFrame);
  const uint8_t* first = buffer + ptrdiff_t(channel) * (stride / scale.channels);
  const double zero = scale.zero;
  double peak = 0;
  // Both directions count: with silence at 128, byte 0 measures 128 and byte 255 measures 127.
  for (int32_t i = 0; i < frames; ++i)
    peak = std::max(peak, std::fabs(Layout::Load(first + ptrdiff_t(i) * stride) - zero));
  return peak;
}

}  // namespace

// Here from and to are frames inside the region, not in the channel. The piece still names the
// region's own file bytes; only OutputRegion redirects it to the output.
AudioRegion PieceOfRegion(const AudioRegion& region, int64_t from, int64_t to) {
  AudioRegion piece = region;
  ForgetRegionRunState(reinterpret_cast<uint8_t*>(&piece));
  // A gap has no bytes to move along, so its offset stays.
  if ((region.flags & kRegionGap) == 0)
    piece.byteOffset = uint32_t(int64_t(region.byteOffset) + from * region.bytesPerFrame);
  // The anchor belongs to the region's first frame; a piece that starts later must not carry it.
  if (from > 0) {
    piece.anchorTick = 0;
    piece.anchorFrames = 0;
  }
  // Cutting can leave several pieces of the last region, so none keeps the mark; ApplyEditRoute
  // calls MarkLastRegion on the finished table.
  piece.flags = uint16_t(piece.flags & ~kRegionLast);
  // Taken from the source and put back after SetRegionLength, so that a piece of a gap remains a
  // gap whatever that call does to the flags.
  const uint16_t gapFlag = uint16_t(region.flags & kRegionGap);
  SetRegionLength(&piece, region.bytesPerFrame, uint32_t(to - from), true);
  piece.flags = uint16_t(piece.flags | gapFlag);
  if (gapFlag != 0) piece.byteLength = 0;
  return piece;
}

std::vector<AudioRegion> OutputRecords(const AudioRegion& model, int64_t from, int64_t frames, const EditOutput& output,
                                       const SampleScale& scale) {
  // Records of the largest length while the range is longer.
  std::vector<AudioRegion> records;
  // Where the range begins, relative to dataStart; like OutputRegion this needs all the frames
  // written already.
  const int64_t firstByte = output.dataBytes - frames * scale.bytesPerFrame;
  for (int64_t done = 0; done < frames;) {
    const auto piece = std::min<int64_t>(frames - done, int64_t(kMaxRegionFrames));
    // OutputRegion names the frames at the end of the output it is given, so each piece gets a
    // copy whose end is moved back to the end of that piece.
    EditOutput upTo = output;
    upTo.dataBytes = firstByte + (done + piece) * scale.bytesPerFrame;
    AudioRegion made = OutputRegion(model, from, piece, upTo);
    // Only the first record holds the range's first frame and may keep the model's anchor.
    if (done > 0) {
      made.anchorTick = 0;
      made.anchorFrames = 0;
    }
    // The model can be a silent record, whose layout ApplyEditRoute does not compare with the
    // scale; these fields say how the samples were really written.
    made.bits = uint8_t(scale.bits);
    made.channels = scale.channels;
    made.bytesPerFrame = uint8_t(scale.bytesPerFrame);
    // Set once more because PieceOfRegion leaves a gap's byte length at 0, while these frames now
    // occupy bytes.
    SetRegionLength(&made, scale.bytesPerFrame, uint32_t(piece), true);
    made.flags = uint16_t(made.flags & ~kRegionGap);
    made.name[0] = 0;
    records.push_back(made);
    done += piece;
  }
  return records;
}

EditProgress::EditProgress(int16_t message, int64_t frames) {
  // One window at a time: an edit inside another's counts in the outer one.
  if (gEditProgress.shown || frames <= kLeastProgressFrames) return;
  gUserInterface.BeginProgressDefault(message, 0, frames, 0);
  gEditProgress = ProgressState{true, 0};
  // Marks this object as the one that opened the window; an inner edit's object stays unmarked and
  // so does not close it.
  shown_ = true;
}

EditProgress::~EditProgress() {
  if (!shown_) return;
  gUserInterface.EndProgress();
  gEditProgress = ProgressState{};
}

// Appends at the end of the data. The caller keeps the output below the offset limit, as
// RunSampleEdit does before its first write.
OSErr WriteEditBuffer(EditOutput* output, const uint8_t* buffer, int32_t frames, int16_t bytesPerFrame) {
  const int64_t offset = output->dataStart + output->dataBytes;
  if (OSErr status = NativeFileWriteAt(output->file, offset, buffer, frames * bytesPerFrame, nullptr);
      status != noErr)
    return status;
  // Raised only after a successful write, so bytes of a failed one are not counted and a later
  // write starts at the same place.
  output->dataBytes += int64_t(frames) * bytesPerFrame;
  return AdvanceEditProgress(frames);
}

OSErr AdvanceEditProgress(int64_t frames) {
  // Without a window there is nothing to cancel, so short edits always run through.
  if (!gEditProgress.shown) return noErr;
  gEditProgress.done += frames;
  return gUserInterface.UpdateProgress(gEditProgress.done) != noErr ? kErrUserCanceled : noErr;
}

// A copy, so that callers can walk the records without holding a pointer into the handle's block,
// which ApplyEditRoute resizes.
std::vector<AudioRegion> CopyRegionRecords(Handle table) {
  std::vector<AudioRegion> records(size_t(RegionCount(table)));
  if (!records.empty()) std::memcpy(records.data(), TbHandleDeref(table), records.size() * sizeof(AudioRegion));
  return records;
}

OSErr ReadEditFrames(const std::vector<AudioRegion>& records, const SampleScale& scale, int64_t from, int32_t count,
                    uint8_t* buffer) {
  int32_t done = 0;
  int64_t first = 0;
  for (const AudioRegion& r : records) {
    if (done >= count) break;
    const int64_t last = first + int64_t(r.length);
    // The next frame still wanted. With records of 100 and 50 frames, from 90 and count 80, the
    // first gives 10 frames, the second 50, and the final fill makes the last 20 silent.
    const int64_t at = from + done;
    if (at >= first && at < last) {
      const auto n = int32_t(std::min<int64_t>(count - done, last - at));
      if (RegionReadsSilence(r)) {
        FillEditSilence(buffer, scale, done, n);
      } else {
        // Tested only for records that are read; a silent one may have another layout, since its
        // frames are filled in the scale's.
        if (r.bytesPerFrame != scale.bytesPerFrame) return kMsgAudioFormatMismatch;
        // Repeats until the record's share is complete, as one read may return less than asked.
        for (int32_t read = 0; read < n;) {
          int32_t got = 0;
          if (OSErr status = ReadRegionFrames(buffer, (done + read) * scale.bytesPerFrame, &r, at - first + read,
                                              n - read, &got, nullptr);
              status != noErr)
            return status;
          if (got <= 0) return kErrEndOfFile;
          read += got;
        }
      }
      done += n;
    }
    first = last;
  }
  FillEditSilence(buffer, scale, done, count - done);
  return noErr;
}

double ReadEditValue(const uint8_t* buffer, const SampleScale& scale, int16_t channel, int32_t frame) {
  const auto bytes = int16_t((scale.bits + 7) / 8);
  switch (scale.formatClass) {
    case kClassUnsigned:
      return double(ReadUnsignedSample(buffer, scale.bits, scale.channels, channel, frame));
    case kClassBigEndianInt:
      return double(ReadSampleBigEndian(buffer, bytes, scale.channels, channel, frame));
    case kClassLittleEndianInt:
      return double(ReadSampleLittleEndian(buffer, bytes, scale.channels, channel, frame));
    // Only the two float classes get here, as SampleScaleOfChannel refuses unreadable formats.
    default:
      return ReadFloatSample(buffer, bytes, scale.channels, channel, frame, scale.formatClass == kClassBigEndianFloat);
  }
}

void RefreshEditedOverview(Handle audioData, int64_t start, int64_t end) {
  const float rate = AudioChannelDataOf(audioData)->sampleRate;
  // The added tick keeps the end behind the start even when both frames fall on the same tick.
  RefreshOverviewRange(audioData, ClampedTicksAtFrame(start, rate), ClampedTicksAtFrame(end, rate) + 1);
}

OSErr SampleScaleOfChannel(Handle audioData, SampleScale* scale) {
  const AudioChannelData* channel = audioData ? AudioChannelDataOf(audioData) : nullptr;
  if (channel == nullptr) return kErrParam;
  const SoundDescription& format = channel->format;
  if (format.channels < 1 || format.channels > 2 || format.bits < 1) return kErrNoFrameSize;
  // Filled separately, so the caller's scale is untouched when an error is returned.
  SampleScale s;
  s.bits = format.bits;
  s.channels = format.channels;
  s.formatClass = GetSampleFormatClass(format.code, format.bits);
  s.floatData = IsFloatFormatClass(s.formatClass);
  // The limit of 32 bits lets every integer sample fit a 32-bit word and be held exactly in a
  // double.
  if (s.formatClass == kClassUnreadable || (s.floatData && s.bits != kFloatEditBits) || s.bits > 32)
    return kErrUnreadableSamples;
  s.bytesPerFrame = int16_t((s.bits + 7) / 8 * s.channels);
  // The distance from silence to full scale: 32768 for 16 bits, 1.0 for floats. Unsigned samples
  // also have their silence there, at 128 for 8 bits.
  s.half = s.floatData ? 1.0f : PowerOfTwo(s.bits) / 2;
  s.zero = s.formatClass == kClassUnsigned ? s.half : 0.0f;
  *scale = s;
  return noErr;
}

// The peaks are distances from silence in sample units, and are written only on success. Frames of
// the range that lie outside the records add nothing.
OSErr MeasureRangePeaks(Handle audioData, int64_t start, int64_t end, double peaks[2]) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  const RegionList records = CopyRegionRecords(AudioChannelDataOf(audioData)->regions);
  std::vector<uint8_t> buffer(kEditBufferBytes);
  PeakMeasure measure;
  int64_t recordStart = 0;
  for (const AudioRegion& region : records) {
    const int64_t recordEnd = recordStart + int64_t(region.length);
    const int64_t from = std::max(start, recordStart), to = std::min(end, recordEnd);
    // Silent records cannot raise a peak, so their files are not read.
    if (from < to && !RegionReadsSilence(region)) {
      if (region.bytesPerFrame != scale.bytesPerFrame) return kErrParam;
      const int32_t capacity = kEditBufferBytes / scale.bytesPerFrame;
      for (int64_t at = from - recordStart; at < to - recordStart;) {
        const auto wanted = int32_t(std::min<int64_t>(capacity, to - recordStart - at));
        int32_t got = 0;
        if (OSErr status = ReadRegionFrames(buffer.data(), 0, &region, at, wanted, &got, nullptr); status != noErr)
          return status;
        if (got <= 0) return kErrEndOfFile;
        for (int16_t channel = 0; channel < scale.channels; ++channel) {
          const bool measured = WithStoredLayout(scale, [&](auto layout) {
            measure.peaks[channel] =
                std::max(measure.peaks[channel], ChannelPeak<decltype(layout)>(buffer.data(), got, scale, channel));
          });
          // Runs only when no stored layout fitted and the fast loop measured nothing.
          for (int32_t frame = 0; !measured && frame < got; ++frame)
            MeasurePeakSample(ReadEditValue(buffer.data(), scale, channel, frame), channel, scale, &measure);
        }
        at += got;
      }
    }
    recordStart = recordEnd;
  }
  peaks[0] = measure.peaks[0];
  // Mono reports its peak twice, so NormalizeDivisors can compare both entries without asking for
  // the channel count.
  peaks[1] = scale.channels > 1 ? measure.peaks[1] : measure.peaks[0];
  return noErr;
}

namespace {

// Everything that can fail while reading, editing or writing happens before the table is touched:
// an error on the way leaves the old records in force, though the output may have grown.
OSErr ApplyEditRoute(Handle audioData, int64_t start, int64_t end, const EditRoute& route, EditOutput* output,
                     EditLayout layout) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  if (end < start) return kErrParam;
  const Handle table = AudioChannelDataOf(audioData)->regions;
  const RegionList records = CopyRegionRecords(table);
  RegionList result;
  std::vector<uint8_t> buffer(kEditBufferBytes);
  const bool oneRegion = layout == EditLayout::kOneRegion;
  // One region: where the whole range's record goes, and the first record
  // it covers, whose shape it takes.
  size_t combinedAt = 0;
  // Points into records, which does not change during the walk; a pointer into result would break
  // as that vector grows.
  const AudioRegion* combinedModel = nullptr;
  int64_t combinedFrom = 0;
  int64_t recordStart = 0;
  for (const AudioRegion& region : records) {
    const auto length = int64_t(region.length);
    const int64_t recordEnd = recordStart + length;
    // The range cut to this record and counted from its start: for a record at 1000 to 1500 and a
    // range of 1200 to 2000, from is 200 and to is 500.
    const int64_t from = std::clamp(start, recordStart, recordEnd) - recordStart;
    const int64_t to = std::clamp(end, recordStart, recordEnd) - recordStart;
    const bool silent = RegionReadsSilence(region);
    if (from >= to || (silent && !oneRegion)) {
      // Outside the range, or kept as it is: a silenced region keeps its own
      // file bytes rather than taking room in the output.
      result.push_back(region);
      recordStart = recordEnd;
      continue;
    }
    if (!silent && region.bytesPerFrame != scale.bytesPerFrame) return kErrParam;
    // The untouched head goes in before the edited part, and the tail after it, because the order
    // in result is the order in time.
    if (from > 0) result.push_back(PieceOfRegion(region, 0, from));
    if (OSErr status = RunSampleEdit(region, from, to, recordStart + from - start, route, scale, output,
                                     buffer.data());
        status != noErr)
      return status;
    if (!oneRegion) {
      // Must follow RunSampleEdit directly: the record is found by counting back from the output's
      // present end.
      result.push_back(OutputRegion(region, from, to - from, *output));
    } else if (combinedModel == nullptr) {
      // Taken after the head was added, so the combined records land between head and tail.
      combinedAt = result.size();
      combinedModel = &region;
      combinedFrom = from;
    }
    if (to < length) result.push_back(PieceOfRegion(region, to, length));
    recordStart = recordEnd;
  }
  if (combinedModel != nullptr) {
    // recordStart now equals the length of all records, so a range reaching past them counts only
    // frames that exist.
    const int64_t frames = std::min(end, recordStart) - std::max<int64_t>(start, 0);
    const RegionList combined = OutputRecords(*combinedModel, combinedFrom, frames, *output, scale);
    result.insert(result.begin() + long(combinedAt), combined.begin(), combined.end());
  }
  const auto bytes = int32_t(result.size() * sizeof(AudioRegion));
  if (OSErr status = SetHandleSizeChecked(table, bytes); status != noErr) return status;
  // Dereferenced again after the resize, which may have moved the block.
  if (bytes > 0) std::memcpy(TbHandleDeref(table), result.data(), size_t(bytes));
  MarkLastRegion(table);
  // The returned handle is stored back and takes the place of table from here on.
  AudioChannelDataOf(audioData)->regions = CoalesceRegions(table, false);
  RefreshEditedOverview(audioData, start, end);
  return noErr;
}

}  // namespace

OSErr ApplySampleEdit(Handle audioData, int64_t start, int64_t end, SampleEditFn edit, void* data,
                      EditOutput* output, EditLayout layout) {
  EditRoute route;
  route.sample = edit;
  route.data = data;
  return ApplyEditRoute(audioData, start, end, route, output, layout);
}

// DivideChannel repeats this arithmetic for whole buffers; a change to one must be made in the
// other, or the result would depend on the sample format.
double NormalizeSample(double value, const SampleScale& scale, double divisor) {
  // Written as a negation so that a divisor that is not a number also leaves the sample alone.
  if (!(divisor > 0)) return value;
  const double top = scale.floatData ? scale.half : scale.half - 1.0;
  const double level = value - scale.zero;
  double r = top * level / divisor;
  // RunSampleEdit truncates integers toward silence, so this half step is what rounds them to
  // nearest.
  if (!scale.floatData) r += level < 0 ? -0.5 : 0.5;
  r = std::clamp(r, -double(scale.half), top);
  return r + scale.zero;
}

// Returns false, with divisors unset, when there is nothing to do.
bool NormalizeDivisors(const SampleScale& scale, const double peaks[2], double targetPercent, bool independent,
                       double divisors[2]) {
  if (!(targetPercent > 0)) return false;
  // The peak's level scaled up for targets below 100 percent: a peak of 8192 at a target of 50
  // gives 16384, and a 16-bit peak then lands near 16384, half of full scale.
  double low = peaks[0] * 100 / targetPercent;
  double high = peaks[1] * 100 / targetPercent;
  // Digital silence has no peak to bring anywhere.
  if (!(std::max(low, high) > 0)) return false;
  // Integer peaks within one step of the target already: a 16-bit peak of 16384 at 50 percent
  // gives 32768, which equals half.
  if (!scale.floatData && std::fabs(low - scale.half) <= 1 && std::fabs(high - scale.half) <= 1) return false;
  // The louder channel sets one divisor for both, which keeps the balance between them.
  if (scale.channels < 2 || !independent) low = high = std::max(low, high);
  divisors[0] = low;
  divisors[1] = high;
  return true;
}

bool ScaleDivisors(const SampleScale& scale, double percent, double divisors[2]) {
  if (!(percent > 0)) return false;
  // Percent becomes a divisor: 50 percent of 16 bits gives 65536, and a level of 10000 comes out
  // as 32767 * 10000 / 65536 + 0.5, stored as 5000.
  const double divisor = scale.half * 100 / percent;
  if (!scale.floatData && std::fabs(divisor - scale.half) <= 1) return false;
  divisors[0] = divisors[1] = divisor;
  return true;
}

OSErr ApplyDivisors(Handle audioData, int64_t start, int64_t end, const double divisors[2], EditOutput* output) {
  DivisorEdit edit = {{divisors[0], divisors[1]}};
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  EditRoute route;
  route.data = &edit;
  // Calls with an empty function just to learn whether the fast loop knows this layout.
  if (WithStoredLayout(scale, [](auto) {}))
    route.buffer = DivideBuffer;
  else
    route.sample = DivideSample;
  return ApplyEditRoute(audioData, start, end, route, output, EditLayout::kKeepRegions);
}

double FadeGain(const FadeShape& fade, int64_t position) {
  const double f = fade.fromPercent, g = fade.toPercent;
  // At least 1, so an empty fade does not divide by zero. Positions end at frames - 1, so the last
  // one stops just short of toPercent.
  const auto p = double(position), n = double(std::max<int64_t>(fade.frames, 1));
  switch (fade.curve) {
    case FadeCurve::kExponential1: {
      // The square roots are interpolated and the result squared: from 0 to 100 percent the gain
      // halfway is 0.5 * 0.5 = 0.25.
      const double s0 = std::sqrt(f / 100), s1 = std::sqrt(g / 100);
      const double m = position < 0 ? 1.0 : s0 + p * (s1 - s0) / n;
      return m * m;
    }
    case FadeCurve::kExponential2: {
      const double e0 = std::expm1(f / kFadeExponentScale), e1 = std::expm1(g / kFadeExponentScale);
      const double m = position < 0 ? 1.0 : e0 + p * (e1 - e0) / n;
      // log1p undoes expm1, so position 0 gives kFadeLogScale * f / kFadeExponentScale; between
      // the ends the gain follows the logarithm of a straight line.
      return kFadeLogScale * std::log1p(m);
    }
    case FadeCurve::kPower:
      // With exponent 2, a fade from 0 to 100 percent has gain 0.25 halfway; the mirrored curve
      // below has 1 - 0.25 = 0.75 there.
      return std::pow((f + p * (g - f) / n) / 100, fade.exponent);
    case FadeCurve::kPowerMirrored:
      return 1 - std::pow(1 - (f + p * (g - f) / n) / 100, fade.exponent);
    case FadeCurve::kLinear:
    default:
      return (f + p * (g - f) / n) / 100;
  }
}

namespace {

double ComputeFadeSample(double value, int16_t, int64_t frame, const SampleScale& scale, void* data) {
  double r = (value - scale.zero) * FadeGain(*static_cast<const FadeShape*>(data), frame);
  // Gains above 1 can pass full scale, so integers are held to their range, -32768 to 32767 for 16
  // bits; floats may exceed 1.0.
  if (!scale.floatData) r = std::clamp(r, -double(scale.half), double(scale.half) - 1);
  return scale.zero + r;
}

}  // namespace

OSErr ApplyFade(Handle audioData, int64_t start, int64_t end, FadeShape fade, EditOutput* output) {
  // Any length the caller put in is replaced by the range's; fade is this function's own copy, so
  // the caller's shape does not change.
  fade.frames = end - start;
  return ApplySampleEdit(audioData, start, end, ComputeFadeSample, &fade, output, EditLayout::kKeepRegions);
}

OSErr ApplyCombine(Handle audioData, int64_t start, int64_t end, EditOutput* output) {
  // With no edit function the samples are copied as they are, silent records being written out as
  // real silence. A range longer than kMaxRegionFrames still becomes several records.
  return ApplySampleEdit(audioData, start, end, nullptr, nullptr, output, EditLayout::kOneRegion);
}
