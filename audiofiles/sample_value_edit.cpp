/*
 * Turns a row of a sample lane into a stored value, and writes such a value into one channel of
 * one frame. EditSampleValueAt packs channel and value into a record and hands it to
 * RunTrackAudioEdit with SetSampleValueRange, which unpacks it for SetSampleValue; that checks the
 * position and runs ApplySampleEdit over the single frame. The records live on the stack of the
 * function that starts the edit, so they serve only while its call runs.
 */
#include "audiofiles/sample_value_edit.h"

#include <algorithm>
#include <cmath>

#include "audiofiles/audio_edit_output.h"
#include "audiofiles/audio_positions.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "platform/status.h"

namespace {

// The edit record the one-frame edit hands its per-sample callback.
struct SampleValueEditRecord {
  int16_t channel;
  double value;
};

double EditSampleValueCallback(double value, int16_t channel, int64_t, const SampleScale&, void* data) {
  const auto* edit = static_cast<const SampleValueEditRecord*>(data);
  return channel == edit->channel ? edit->value : value;
}

OSErr SetSampleValueRange(Handle audioData, int64_t start, int64_t, EditOutput* output, void* data) {
  const auto* edit = static_cast<const SampleValueEditRecord*>(data);
  return SetSampleValue(audioData, start, edit->channel, edit->value, output);
}

}  // namespace

// With height 102 and a half of 32768, 50 rows below the top give 65536 * 50 / 100 - 32768 = 0;
// 101 rows give about 33423, held at 32767 for integer data.
double SampleValueAtRow(int16_t top, int16_t height, int32_t row, const SampleScale& scale) {
  constexpr int32_t kRowsBeyondScale = 2;
  const double full = 2.0 * scale.half;
  // At least 1, so that a lane of two rows or fewer doesn't divide by zero.
  const int32_t rows = std::max(height - kRowsBeyondScale, 1);
  const double level = full * double(row - top) / rows - scale.half;
  const double highest = scale.floatData ? double(scale.half) : double(scale.half) - 1;
  return scale.zero + std::clamp(level, -double(scale.half), highest);
}

OSErr SetSampleValue(Handle audioData, int64_t frame, int16_t channel, double value, EditOutput* output) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  int64_t end = 0;
  LastAudioRegionEnd(audioData, &end);
  if (frame < 0 || frame >= end || channel < 0 || channel >= scale.channels) return kErrParam;
  SampleValueEditRecord edit{channel, value};
  return ApplySampleEdit(audioData, frame, frame + 1, EditSampleValueCallback, &edit, output, EditLayout::kOneRegion);
}

OSErr EditSampleValueAt(int64_t frame, int16_t channel, double value, FileSpec* made) {
  *made = FileSpec{};
  if (!HasCurrentTrack() || gCurrentTrack->audioData == 0) return kErrParam;
  SampleValueEditRecord edit{channel, value};
  return RunTrackAudioEdit(frame, frame + 1, SetSampleValueRange, &edit, made);
}
