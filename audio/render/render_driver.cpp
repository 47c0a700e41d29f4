// The render driver: the pseudo device a render runs the mixing graph
// against. It has no device behind it; its node-list operation is the render
// loop, which returns once the whole range is in the files.
#include <cstdlib>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/render/render_job.h"
#include "midi/clock/tick_scheduler.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"

RenderOutcome gLastRender;
RenderJob* gRenderJob = nullptr;
RenderOutputTarget* gRenderTargets = nullptr;
int32_t gRenderTargetCount = 0;
int32_t gRenderBlockFrames = 256;
int64_t gRenderBlockBytes = 0;
int64_t gRenderEnd = 0;
int64_t gRenderPlayEnd = 0;
int32_t gRenderQuality = kRenderQualityBest;
uint8_t gMixUntilSilence = 0;
uint8_t gRenderSilent = 0;
float gSilenceThreshold = 0.0008f;
float gSilenceSeconds = 0.15f;
uint32_t gRenderIdleTick = 0;
int16_t gRenderSavedMasterVolume = kFullMasterVolume;

namespace {

constexpr float kRenderFallbackRate = 44100.0f;
constexpr uint8_t kRenderFallbackBits = 16;
// The state the C library's shared generator starts a process in.
constexpr unsigned kSharedGeneratorStartSeed = 1;
// The bus node a freeze sinks through skips its bus plug-ins: a frozen
// track holds the track's own sound, not the master's processing.
constexpr uint32_t kFreezeSinkBit = kStageSkipBusPlugins;

// In the per-track modes a track renders in its own pass only: an earlier
// pass's track must not sound into this pass's mix.
bool InThisPass(int32_t track) {
  const int32_t mode = RenderJobMode();
  if (gRenderJob == nullptr || (mode != kRenderTrackFiles && mode != kRenderFreezeTracks)) return true;
  return track >= kRenderTrackLimit || gRenderJob->tracks[track].state == kRenderEntryToRender;
}

}  // namespace

int32_t RenderDriverBlockFrames() { return gRenderBlockFrames; }

OSErr RenderDriverApplySettings(AudioChannelNode*) {
  if (gRenderDriver.sampleRate <= 0.0f) {
    gRenderDriver.sampleRate = kRenderFallbackRate;
    gRenderDriver.sampleBits = kRenderFallbackBits;
  }
  // Some plug-ins draw on the C library's one generator while they process
  // (Dragonfly's reverbs at every block), and anything else in the process
  // may have drawn from it or seeded it before: another plug-in's blocks,
  // an earlier render, the JACK library's database seeding it from the
  // clock. Each run starts it where a fresh process finds it, before the
  // racks' set-up blocks, so that the same song mixes the same samples.
  std::srand(kSharedGeneratorStartSeed);
  // A freeze holds the track at its own level, whatever the master does;
  // the loop gives the master its level back when it ends.
  gRenderSavedMasterVolume = GetMasterOutputVolume();
  SetMasterVolume(RenderModeFreezes(RenderJobMode()) ? kFullMasterVolume : gRenderSavedMasterVolume, false);
  // Positions taken at another rate come again from their ticks through
  // the tempo map, as the nodes' positions do: scaling them could put the
  // range's end a frame off.
  PositionRecord start{};
  PositionRecord end{};
  GetSelectionLocators(&start, &end);
  for (PositionRecord* record : {&start, &end})
    if (record->rate != gRenderDriver.sampleRate) record->rate = 0.0f;
  RescalePositionForRate(&start, start.tick, gRenderDriver.sampleRate);
  RescalePositionForRate(&end, end.tick, gRenderDriver.sampleRate);
  SetSelectionLocators(&start, &end);
  return noErr;
}

OSErr RenderDriverAcceptNode(AudioChannelNode* node) {
  // The fader analysis measures the mix of the selected tracks, as a mix of
  // them sounds: the others stay out of it as they stay out of a mix.
  if (RenderModeFreezes(RenderJobMode()) && gAuxChannelCount < kChannelNodeCount) {
    if (AudioChannelNode* sink = gChannelNodes[gAuxChannelCount]; sink != nullptr)
      __atomic_or_fetch(&sink->stageFlags, kFreezeSinkBit, __ATOMIC_RELAXED);
  }
  // A node that plays a decoded file of its own follows no track.
  if (node->playState != nullptr) return noErr;
  // The engine makes the node's track current before it asks.
  const bool hasTrack = node->section != 0 && node->trackIndex >= 0;
  if (hasTrack && InThisPass(node->trackIndex) && IsTrackSelected(gCurrentTrack)) return noErr;
  __atomic_and_fetch(&node->stageFlags, ~kStageFader, __ATOMIC_RELAXED);
  return kErrUnimplemented;
}

void FillRenderDriverSlots(AudioDriverOps* record) {
  record->GetBlockFrames = RenderDriverBlockFrames;
  record->ApplyDeviceSettings = RenderDriverApplySettings;
  record->PrepareNodeList = RenderLoop;
  record->AcceptNode = RenderDriverAcceptNode;
}
