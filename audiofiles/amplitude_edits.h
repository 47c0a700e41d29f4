// The audio edit engine and the amplitude edits built on it. An edit reads
// the samples of a frame range of a track through its region table, hands
// every sample to a function, writes the results into a new audio file and
// points the range's regions at that file. The files the regions named
// before are never written, so an undo snapshot of the table taken before
// the edit brings the old audio back as it was. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/types.h"

// How a track's samples are stored and where their full scale lies.
struct SampleScale {
  float half = 0;         // half the full scale: 2^bits / 2, 1.0 for float data
  float zero = 0;         // the level of silence: half for unsigned data, else 0
  int16_t formatClass = 0;
  int16_t bits = 0;
  int16_t channels = 0;
  int16_t bytesPerFrame = 0;
  bool floatData = false;
};

// The scale of the channel's audio data, classed by its sample-format code;
// kErrUnreadableSamples for formats the edits cannot write back (compressed
// data, 64-bit floats), kErrNoFrameSize without a channel count or size.
OSErr SampleScaleOfChannel(Handle audioData, SampleScale* scale);

// The new audio file an edit writes into: open for writing, its header
// written, and entered in the audio file table as `entryIndex` so that the
// regions made by the edit can name it.
struct EditOutput {
  NativeFile file = kNoNativeFile;
  uint16_t entryIndex = 0;
  int64_t dataStart = 0;  // the header's length: the file offset of the first frame
  int64_t dataBytes = 0;  // the frames written so far, as bytes
};

// The value of one sample handed to an edit (as stored, including the
// unsigned zero level) and the frame counted from the edit's first; the
// value to store instead.
using SampleEditFn = double (*)(double value, int16_t channel, int64_t frame, const SampleScale& scale, void* data);

// The progress window of the edit running, for as long as the object
// lives: shown with the "Progress" message for more than
// kLeastProgressFrames frames. The edits' loops advance it buffer by
// buffer; its Cancel stops the edit with -128, which leaves the track as
// it was.
constexpr int64_t kLeastProgressFrames = 1024;
class EditProgress {
 public:
  EditProgress(int16_t message, int64_t frames);
  ~EditProgress();
  EditProgress(const EditProgress&) = delete;
  EditProgress& operator=(const EditProgress&) = delete;

 private:
  bool shown_ = false;
};
// Counts frames done; kErrUserCanceled once a stop was asked for.
OSErr AdvanceEditProgress(int64_t frames);
// The buffer's frames written at the output's end and counted as done:
// a write error, or kErrUserCanceled once a stop was asked for.
OSErr WriteEditBuffer(EditOutput* output, const uint8_t* buffer, int32_t frames, int16_t bytesPerFrame);

// The largest |value - zero| per channel over the frames [start, end) that
// hold audio: gaps and silenced regions are not measured.
OSErr MeasureRangePeaks(Handle audioData, int64_t start, int64_t end, double peaks[2]);

// How an edit's result takes the place of the range's regions.
enum class EditLayout : uint8_t {
  // One region of the output for each region of the range, the gaps and
  // silenced regions in between kept as they were (taking no room in the
  // output).
  kKeepRegions,
  // The whole range as one region of the output (records of the largest
  // length when it is longer), gaps and silenced regions as silence.
  kOneRegion,
};

// Runs `edit` (none: the samples as they are) on every sample of the frames
// [start, end) of the channel's audio, writes the results to the output and
// replaces those frames' regions as `layout` says. Regions that reach past
// the range are cut at its edges. The changed ticks' overview is
// refreshed. On an error the table is left as it was.
OSErr ApplySampleEdit(Handle audioData, int64_t start, int64_t end, SampleEditFn edit, void* data,
                      EditOutput* output, EditLayout layout);

// Frames [from, to) of the record (counted from its first frame) as a record
// of their own; the part after the record's first frame is no longer
// anchored where the record was.
AudioRegion PieceOfRegion(const AudioRegion& region, int64_t from, int64_t to);
// The last `frames` frames written to the output as records naming it,
// each of at most the largest length, shaped after the frames from `from`
// on of `model` in the scale's format.
std::vector<AudioRegion> OutputRecords(const AudioRegion& model, int64_t from, int64_t frames, const EditOutput& output,
                                       const SampleScale& scale);
// The records of a region table, copied.
std::vector<AudioRegion> CopyRegionRecords(Handle table);
// Frames [from, from + count) of the records' timeline into the buffer as
// stored, in the scale's layout: records that read as silence, and frames
// past the records' end, hold the level of silence (an unsigned format's
// too). kMsgAudioFormatMismatch for a record of another frame size.
OSErr ReadEditFrames(const std::vector<AudioRegion>& records, const SampleScale& scale, int64_t from, int32_t count,
                     uint8_t* buffer);
// The sample of the channel at the frame of a buffer in the scale's layout,
// as stored (the unsigned zero level included).
double ReadEditValue(const uint8_t* buffer, const SampleScale& scale, int16_t channel, int32_t frame);

// The overview of the ticks the frames [start, end) of the channel's audio
// cover, built again from its regions as they stand.
void RefreshEditedOverview(Handle audioData, int64_t start, int64_t end);

// One sample scaled so that a peak of `divisor` reaches full scale:
// integers rounded half away from zero, the result held inside the scale.
// A divisor of 0 or less leaves the value alone (a silent channel).
double NormalizeSample(double value, const SampleScale& scale, double divisor);

// The per-channel divisors that bring the measured peaks to `targetPercent`
// of full scale (a stereo track's channels by the louder one unless
// `independent`). False when nothing would change: peaks of digital silence,
// or integer data already within one step of the target.
bool NormalizeDivisors(const SampleScale& scale, const double peaks[2], double targetPercent, bool independent,
                       double divisors[2]);
// The divisors that scale by `percent`; false for integer data at 100 %.
bool ScaleDivisors(const SampleScale& scale, double percent, double divisors[2]);

// ApplySampleEdit with NormalizeSample and the channels' divisors.
OSErr ApplyDivisors(Handle audioData, int64_t start, int64_t end, const double divisors[2], EditOutput* output);

// Fade curves: the gain goes from one percent to another over the range,
// along the square of a straight line, along a logarithm (steep at first),
// straight, or (the crossfades of a mix) a straight line m raised to the
// shape's exponent, m^k, or mirrored, 1 - (1 - m)^k.
enum class FadeCurve : uint8_t { kExponential1, kExponential2, kLinear, kPower, kPowerMirrored };
// The logarithmic curve's scales: a gain of 1.41 x log1p(expm1(x / 141))
// is 1 at 100 %.
constexpr double kFadeExponentScale = 141.0;
constexpr double kFadeLogScale = 1.41;

struct FadeShape {
  double fromPercent = 100;
  double toPercent = 0;
  FadeCurve curve = FadeCurve::kExponential1;
  double exponent = 1.0;  // of the power curves
  int64_t frames = 0;  // the range's length: the position at which the fade reaches its end
};
// The gain at `position` frames from the range's start (before the start,
// the curved fades hold a gain of 1).
double FadeGain(const FadeShape& fade, int64_t position);

// Fades the frames [start, end) as ApplySampleEdit with EditLayout::kKeepRegions:
// integer results held inside the scale.
OSErr ApplyFade(Handle audioData, int64_t start, int64_t end, FadeShape fade, EditOutput* output);
// The frames [start, end), whatever files, gaps and silenced regions they
// span, as one region of the output.
OSErr ApplyCombine(Handle audioData, int64_t start, int64_t end, EditOutput* output);
