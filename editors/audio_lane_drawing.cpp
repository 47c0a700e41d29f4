// The audio lane draws through the waveform drawing of the audio files,
// which keeps the track's overview and builds it when missing.
#include "editors/audio_lane_drawing.h"

#include <algorithm>
#include <cstddef>

#include "audiofiles/waveform_drawing.h"
#include "editors/editor_time_axis.h"
#include "model/audio_records.h"
#include "model/section.h"
#include "model/time_ruler.h"
#include "platform/memory.h"

namespace {

// The waveform colour of audio data that has none of its own.
constexpr TbRGBColor kUncolouredWaveform{0x0000, 0x6000, 0x2000};
constexpr uint16_t kColourByteToComponent = 257;

}  // namespace

void PaintAudioLane(const Track* track, const Rect& lane) {
  if (track == nullptr || track->audioData == 0 || TbHandleSize(track->audioData) < kAudioDataSize) return;
  if (EditorAxisCountsSamples() || !(gEditorPixelsPerClock > 0.0)) return;
  const AudioChannelData* data = AudioChannelDataOf(track->audioData);
  WaveformView view;
  view.lane = lane;
  view.lane.left = std::max<int16_t>(lane.left, gEditorTimeOrigin);
  if (view.lane.left >= view.lane.right) return;
  view.firstTick = std::max(gViewStartTick, 1);
  view.originX = int16_t(ClocksToEditorX(view.firstTick, gViewStartTick));
  view.pixelsPerTick = gEditorPixelsPerClock;
  view.endTick = EditorXToClocks(lane.right, false) + 1;
  view.colour = TbRGBColor{uint16_t(data->colour[0] * kColourByteToComponent),
                           uint16_t(data->colour[1] * kColourByteToComponent),
                           uint16_t(data->colour[2] * kColourByteToComponent)};
  if (view.colour.red == 0 && view.colour.green == 0 && view.colour.blue == 0) view.colour = kUncolouredWaveform;
  DrawTrackWaveform(track->audioData, view);
}
