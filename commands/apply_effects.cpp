#include "commands/apply_effects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine_start.h"
#include "audio/graph/engine_graph.h"
#include "audio/render/render_job.h"
#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/audio_edit_output.h"
#include "audiofiles/resampling.h"
#include "audiofiles/sample_access.h"
#include "midi/files/error_texts.h"
#include "midi/playback/edit_while_playing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/track_outputs_audio.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/files.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_removal.h"
#include "ui/alerts.h"

namespace {

// The block the rack is run with when no instance was told one.
constexpr int32_t kEffectsDefaultBlock = 512;
// The largest block handed to the rack at once.
constexpr int32_t kEffectsLargestBlock = 16384;
// The fewest bits per sample the offline render takes.
constexpr int16_t kEffectsLeastBits = 9;
// The rack's unity gains: wet on the 16-bit scale, dry in 256ths.
constexpr float kUnityWetGain = 32768.0f;
constexpr float kUnityDryGain = 256.0f;

struct EffectsJob {
  PluginInstance* head = nullptr;
  int32_t extraFrames = 0;
};

struct EffectsRun {
  PluginInstance* rack = nullptr;  // the chain to run; none: the track's own rack
  int16_t progressMessage = 0;
  int32_t extraFrames = 0;
  OSErr status = noErr;
  FileSpec made = {};
};
EffectsRun gEffectsRun;

// No instance of the rack hears a block longer than it was told.
int32_t RackBlockFrames(const PluginInstance* head) {
  int32_t block = kEffectsLargestBlock;
  bool told = false;
  for (const PluginInstance* p = head; p != nullptr; p = p->next) {
    if (p->blockSize <= 0) continue;
    block = std::min(block, p->blockSize);
    told = true;
  }
  return told ? block : kEffectsDefaultBlock;
}

// Frames [start, end + extra) of the channel through the rack; the first
// `extra` frames of what comes out are dropped, so end - start frames are
// written and take the span's place.
OSErr RenderRangeThroughRack(Handle audioData, int64_t start, int64_t end, EditOutput* output, void* data) {
  const auto* job = static_cast<const EffectsJob*>(data);
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  if (start < 0 || end <= start) return kErrParam;
  const std::vector<AudioRegion> records = CopyRegionRecords(AudioChannelDataOf(audioData)->regions);
  if (records.empty()) return kErrParam;

  const int32_t block = RackBlockFrames(job->head);
  const ChainChannels rack = ReadChainChannels(job->head);
  const ChainGains gains = ReadChainGains(job->head);
  const float wet = gains.wet / kUnityWetGain;
  const float dry = float(gains.dry) / kUnityDryGain;
  const int32_t inputCount = std::max({rack.inputs, int32_t(scale.channels), 2});
  const int32_t outputCount = std::max(rack.outputs, 2);
  std::vector<std::vector<float>> inputs(size_t(inputCount), std::vector<float>(size_t(block), 0.0f));
  std::vector<std::vector<float>> outputs(size_t(outputCount), std::vector<float>(size_t(block), 0.0f));
  std::vector<float*> in(static_cast<size_t>(inputCount)), out(static_cast<size_t>(outputCount));
  for (size_t i = 0; i < in.size(); ++i) in[i] = inputs[i].data();
  for (size_t i = 0; i < out.size(); ++i) out[i] = outputs[i].data();
  // Each channel's samples as read, on the +-1.0 scale in double
  // precision: the rack hears them as floats, which hold only 24 bits of a
  // 32-bit integer, so a sample the rack hands back unchanged (and the dry
  // share) is taken from here and keeps every bit.
  std::vector<std::vector<double>> exact(size_t(scale.channels), std::vector<double>(size_t(block), 0.0));
  std::vector<uint8_t> frames(size_t(block) * size_t(scale.bytesPerFrame));
  const double low = double(scale.zero) - scale.half, high = double(scale.zero) + scale.half - 1.0;

  const int64_t total = end - start + job->extraFrames;
  int64_t toDrop = job->extraFrames;
  for (int64_t at = 0; at < total;) {
    const auto count = int32_t(std::min<int64_t>(block, total - at));
    if (OSErr status = ReadEditFrames(records, scale, start + at, count, frames.data()); status != noErr)
      return status;
    for (int32_t f = 0; f < count; ++f) {
      for (int16_t c = 0; c < scale.channels; ++c) {
        const double level = (ReadEditValue(frames.data(), scale, c, f) - scale.zero) / scale.half;
        exact[size_t(c)][size_t(f)] = level;
        inputs[size_t(c)][size_t(f)] = float(level);
      }
    }
    // A mono track feeds both inputs of a stereo rack.
    for (int32_t c = scale.channels; c < inputCount; ++c) inputs[size_t(c)] = inputs[0];
    uint8_t produced = 0;
    ProcessPluginChain(job->head, in.data(), out.data(), count, scale.channels, nullptr, &produced);
    // The frames of this block that are kept, written back in the file's
    // format in place of what was read.
    const auto dropped = int32_t(std::min<int64_t>(toDrop, count));
    toDrop -= dropped;
    for (int32_t f = dropped; f < count; ++f) {
      for (int16_t c = 0; c < scale.channels; ++c) {
        const double own = exact[size_t(c)][size_t(f)];
        double v = own;
        if (produced != 0) {
          const float out = outputs[size_t(c)][size_t(f)];
          const double wetShare = out == float(own) ? own : double(out);
          v = wetShare * double(wet) + own * double(dry);
        }
        if (!std::isfinite(v)) return kErrPluginOutputInvalid;
        double stored = v;
        if (!scale.floatData) stored = std::clamp(scale.zero + std::trunc(v * scale.half), low, high);
        WriteEditSample(stored, scale.floatData, scale.formatClass, frames.data(), scale.bits, scale.channels, c,
                        f - dropped);
      }
    }
    if (count > dropped) {
      const int64_t bytes = int64_t(count - dropped) * scale.bytesPerFrame;
      if (OSErr status = NativeFileWriteAt(output->file, output->dataStart + output->dataBytes, frames.data(), bytes,
                                           nullptr);
          status != noErr)
        return status;
      output->dataBytes += bytes;
    }
    at += count;
    if (OSErr status = AdvanceEditProgress(count); status != noErr) return status;
  }
  return ReplaceSpanByOutput(audioData, records, start, end, end - start, *output, scale);
}

void ApplyEffectsToCurrentTrack() {
  SetCurrentUndoKind(kUndoKindPluginEffect);
  EffectsRun& run = gEffectsRun;
  const Handle audio = gCurrentTrack->audioData;
  EffectsJob job;
  job.head = run.rack != nullptr ? run.rack : ChannelRackHead(audio);
  job.extraFrames = std::max(run.extraFrames, 0);
  int64_t start = 0, end = 0;
  run.status = CheckOfflineEffectFormat(audio);
  if (run.status == noErr && job.head == nullptr) run.status = kErrNotHandled;
  if (run.status == noErr) run.status = SetupSelectionEdit(&start, &end);
  if (run.status != noErr) return;
  // Every instance that is not bypassed is switched on (a CLAP instance
  // activated) at the rate and block it has, as before a run of the engine.
  SetChainSampleRateAndBlockSize(job.head, 0.0f, 0);
  // The plug-ins answer as in a render to a file while the rack runs here.
  const int64_t savedRenderEnd = gRenderEnd;
  gRenderEnd = 1;
  {
    const EditProgress progress(run.progressMessage, end - start + job.extraFrames);
    run.status = RunTrackAudioEdit(start, end, RenderRangeThroughRack, &job, &run.made);
  }
  gRenderEnd = savedRenderEnd;
}

}  // namespace

int32_t ProcessingChainLatency(PluginInstance* chain) {
  SumChainLatency(chain, true, false);
  int32_t frames = 0;
  for (const PluginInstance* p = chain; p != nullptr; p = p->next)
    if (p->bypassed.load() == 0) frames += p->latency;
  return frames;
}

OSErr CheckOfflineEffectFormat(Handle audioData) {
  SampleScale scale;
  const OSErr status = SampleScaleOfChannel(audioData, &scale);
  if (status == noErr && scale.bits < kEffectsLeastBits) return kMsgOfflineEffectBits;
  return status;
}

OSErr ApplyChainToAudio(PluginInstance* chain, int16_t progressMessage, int32_t extraFrames) {
  if (!HasCurrentTrack() || gCurrentTrack->audioData == 0) return kErrParam;
  // The rack is run here, on this thread: no engine may run it meanwhile.
  StopPlaybackForEdit(0);
  if (gEngineRunning.load() != 0) StopAudioEngine(kStopRelease, false);
  gEffectsRun = EffectsRun{};
  gEffectsRun.rack = chain;
  gEffectsRun.progressMessage = progressMessage;
  gEffectsRun.extraFrames = extraFrames;
  RunUndoable(ApplyEffectsToCurrentTrack);
  const EffectsRun& run = gEffectsRun;
  if (run.status == noErr) {
    gDocumentDirty = 1;
    gWindows.InvalidateTracksWindow();
    gEditors.RedrawTrackViews(false);
    return noErr;
  }
  if (run.status == kErrNotHandled || IsUserStop(run.status)) return run.status;
  if (run.status > 0 || run.made.name[0] == 0 || run.status == kErrPluginOutputInvalid) {
    ShowErrorAlert(run.status);
  } else {
    ShowErrorString(FileNotWrittenText(SpecPath(&run.made), run.status));
  }
  return run.status;
}

OSErr ApplyEffectsToAudio(uint8_t, int16_t progressMessage, int32_t extraFrames) {
  return ApplyChainToAudio(nullptr, progressMessage, extraFrames);
}

OSErr ApplyPluginEntryToSelection(int32_t listIndex) {
  if (listIndex < 0 || listIndex >= gPluginCount) return kErrParam;
  if (!HasCurrentTrack() || gCurrentTrack->audioData == 0) return kErrParam;
  const Handle audio = gCurrentTrack->audioData;
  // Refused before anything is loaded.
  OSErr status = CheckOfflineEffectFormat(audio);
  // The plug-in is loaded into a rack of its own, on a copy of the track's
  // channel record (its rate and format), so the track's rack and what
  // the engine plays stay as they are.
  Handle holder = 0;
  if (status == noErr) status = CloneAudioChannelData(audio, &holder, false);
  if (status == noErr) {
    status = InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, holder, listIndex, -1, kNotUndoable);
  }
  PluginInstance* chain = holder != 0 ? ChannelRackHead(holder) : nullptr;
  if (status == noErr && chain == nullptr) status = kErrMemFull;
  if (status != noErr) {
    ShowErrorAlert(status);
  } else {
    status = ApplyChainToAudio(chain, kApplyingEffectMessage, ProcessingChainLatency(chain));
  }
  if (holder != 0) {
    if (chain != nullptr) RemoveAllPluginsOfChannel(holder, nullptr);
    ReleaseAudioData(&holder);
  }
  return status;
}
