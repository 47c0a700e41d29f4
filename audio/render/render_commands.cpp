// Mix, render, freeze and the fader analysis: the job a command prepares,
// the passes it runs through the render driver, and what it does to the
// song afterwards (frozen tracks, scaled faders, flags given back).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/render/render_commands.h"
#include "audio/render/render_job.h"
#include "audio/graph/worker_threads.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/audio_links.h"
#include "docs/document_save_state.h"
#include "docs/song_handle_locks.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/render_tracks.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/fader_law.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "midi/files/error_texts.h"
#include "platform/status.h"

namespace {

constexpr float kSilenceFloor = 1.0f / 32768.0f;
constexpr uint8_t kFloatRenderBits = 32;
constexpr int32_t kTrackSetBytes = 32;  // one bit per track number 0..255
// Bit 0 of the render driver's flags: a render owns it.
constexpr uint8_t kRenderDriverInUse = 0x01;

int32_t gPendingUndoKind = kUndoKindMixAudio;

void NameRenderUndoStep() {
  UndoRecord* record = GetCurrentUndoRecord();
  if (record == nullptr) return;
  record->kind = gPendingUndoKind;
  SetUndoMenuText(record);
}

int32_t RenderTrackCount() {
  return gCurrentSection != nullptr ? std::min<int32_t>(gCurrentSection->trackCount, kRenderTrackLimit) : 0;
}

void SetTrackBit(uint8_t* set, int32_t n) { set[n / 8] = uint8_t(set[n / 8] | (1u << (n % 8))); }
bool TrackBit(const uint8_t* set, int32_t n) { return (set[n / 8] >> (n % 8)) & 1u; }

// Whether the track sends audio into the graph: an audio track, or one
// routed through a soft synth or ReWire.
bool TrackRendersAudio(const Track* track) {
  return track->kind == kTrackKindAudio || track->kind == kTrackKindRoutedAudio;
}

bool TrackHasRegions(const Track* track) {
  const AudioChannelData* data = AudioChannelDataOf(TrackAudioHandle(track));
  return data != nullptr && data->regions != 0 && RegionCount(data->regions) > 0;
}

bool IsSynthDeviceType(uint8_t type) { return type == kDeviceTypeSoftSynth || type == kDeviceTypeRewire; }

void FreeRenderJob() {
  std::free(gRenderJob);
  gRenderJob = nullptr;
  std::free(gRenderTargets);
  gRenderTargets = nullptr;
  gRenderTargetCount = 0;
}

// Every track gets back the flags and audio data it had before the job.
void RestoreTrackEntries() {
  if (gRenderJob == nullptr) return;
  for (int32_t i = 0; i < RenderTrackCount(); ++i) {
    Track* track = GetTrackByIndex(i);
    if (track == nullptr) continue;
    const RenderTrackEntry& entry = gRenderJob->tracks[i];
    track->playFlags = entry.savedFlags;
    track->audioData = entry.savedAudio;
  }
}

void SetTrackFrozen(Track* track, bool frozen) {
  if (frozen)
    track->audioFlags |= kTrackAudioSecondSlot;
  else
    track->audioFlags &= uint8_t(~kTrackAudioSecondSlot);
}

// A frozen track plays its frozen file instead of its live sound. The
// group walk makes each track current.
int32_t FreezeGroupTrack(void*, Track* track) {
  SetTrackFrozen(track, true);
  UpdateTrackKind();
  return 0;
}

// The audio files that the selected tracks play and that were missing when
// the song was read are named: the render has silence in their place.
int32_t NameMissingFiles() {
  std::vector<bool> used(size_t(std::max(gAudioFileCount, 0)), false);
  for (int32_t i = 0; i < RenderTrackCount(); ++i)
    if (const Track* track = GetTrackByIndex(i); track != nullptr && IsTrackSelected(track))
      MarkEntriesOfTrack(track, &used);
  return ReportMissingAudioFiles(used);
}

// The output channels (main outputs) that the job's selected, unmuted
// tracks play through: the ones a fader analysis may scale.
void CollectInvolvedOutputs(uint8_t* involved) {
  std::memset(involved, 0, kTrackSetBytes);
  const int32_t saved = GetCurrentTrackIndex();
  for (int32_t i = 0; i < RenderTrackCount(); ++i) {
    SetCurrentTrackIndex(i);
    const Track* track = gCurrentTrack;
    if (!IsTrackSelected(track) || !TrackRendersAudio(track) || (track->playFlags & kTrackMute) != 0) continue;
    const int32_t output = GetTrackOutputIndex();
    if (output >= 0 && output < gMainOutputCount && output < kTrackSetBytes * 8) SetTrackBit(involved, output);
  }
  SetCurrentTrackIndex(saved);
}

// One file per track (or per main output): passes until every selected
// track that renders has had its pass.
OSErr RenderTrackPasses(bool freeze, bool perChannel, int16_t destination) {
  const bool wholeMix = AuxBussesNeedWholeMix();
  OSErr status = PrepareRenderJob(wholeMix, freeze, perChannel && !freeze ? kRenderOutputFiles : kRenderTrackFiles,
                                  destination);
  if (status != noErr) return status;
  RenderJob* job = gRenderJob;
  PositionRecord rangeStart{};
  PositionRecord rangeEnd{};
  GetSelectionLocators(&rangeStart, &rangeEnd);
  uint8_t passSet[kTrackSetBytes];
  uint8_t tried[kTrackSetBytes] = {};
  int32_t passes = 0;
  for (;;) {
    std::memset(passSet, 0, sizeof passSet);
    int32_t passEnd = 0;
    int32_t found = 0;
    for (int32_t i = 0; i < RenderTrackCount(); ++i) {
      Track* track = GetTrackByIndex(i);
      RenderTrackEntry& entry = job->tracks[i];
      if (track == nullptr || TrackBit(tried, i) || !IsTrackSelected(track)) continue;
      // A track without audio of its own renders only when a synth or
      // ReWire gives it sound.
      const bool routed = entry.state == kRenderEntryIdle && track->kind == kTrackKindRoutedAudio;
      if (entry.state != kRenderEntryToRender && !routed) continue;
      SetTrackBit(tried, i);
      SetTrackBit(passSet, i);
      entry.state = kRenderEntryToRender;
      entry.passTracks = passSet;
      if (entry.linkedEntry >= 0) track->audioData = job->tracks[entry.linkedEntry].savedAudio;
      passEnd = std::max(passEnd, track->endTick);
      ++found;
      // Busses that must hear the whole mix: one track per pass, so that
      // each file holds its track alone.
      if (wholeMix) break;
    }
    if (found == 0) break;
    if (freeze) SetRangeTicks(1, std::max(passEnd, 2));
    status = RunRenderPass(job->mode);
    for (int32_t i = 0; i < RenderTrackCount(); ++i) {
      if (!TrackBit(passSet, i)) continue;
      if (Track* track = GetTrackByIndex(i); track != nullptr) track->audioData = job->tracks[i].savedAudio;
      job->tracks[i].passTracks = nullptr;
    }
    ++passes;
    if (status != noErr) break;
  }
  if (freeze) SetSelectionLocators(&rangeStart, &rangeEnd);
  const OSErr finished = FinishRenderFiles();
  if (status == noErr) status = finished;
  if (status == noErr && passes == 0) status = kRenderNothingRendered;
  RestoreTrackEntries();
  return status;
}

// The fader analysis: a silent mix, then the faders scaled by its peak. It
// mixes in floats, which can pass full scale, where a 16-bit mix would
// saturate and hide how far. Gains move in whole steps and pans round, so a
// second analysis checks the result and takes back what passed full scale.
OSErr AnalyseAndScaleFaders() {
  OSErr status = PrepareRenderJob(false, false, kRenderFaderPeak, kRenderToFile);
  if (status != noErr) return status;
  if (gRenderJob->trackIndex < 0) {
    RestoreTrackEntries();
    return kRenderNothingRendered;
  }
  uint8_t involved[kTrackSetBytes];
  CollectInvolvedOutputs(involved);
  const uint8_t savedBits = gRenderDriver.sampleBits;
  gRenderDriver.sampleBits = kFloatRenderBits;
  status = RunRenderPass(kRenderMix);
  if (status == noErr && gRenderJob->mixPeak > 0.0f) {
    ScaleFadersForPeak(gRenderJob->mixPeak, involved);
    status = RunRenderPass(kRenderMix);
    if (status == noErr && gRenderJob->mixPeak > 1.0f) ScaleFadersForPeak(gRenderJob->mixPeak, involved);
  }
  gRenderDriver.sampleBits = savedBits;
  RestoreTrackEntries();
  return status;
}

OSErr RenderMixToFile(const FileSpec* spec, int16_t destination, bool toTrack, bool trackOnly, bool freeze) {
  OSErr status = PrepareRenderJob(false, freeze, kRenderMix, destination);
  if (status != noErr) return status;
  // No selected track gives the mix a sound: no file is made at all.
  if (gRenderJob->trackIndex < 0) {
    RestoreTrackEntries();
    return kRenderNothingRendered;
  }
  const int32_t startTick = gSelectionStartTick;
  RenderFileRecord* mix = &gRenderJob->mixFile;
  mix->file = kNoNativeFile;
  // The file comes open, its header written, ready for the blocks.
  status = CreateRenderFile(mix, spec, 0, -1, 0, freeze);
  if (status != noErr) {
    RestoreTrackEntries();
    return status;
  }
  status = RunRenderPass(kRenderMix);
  RestoreTrackEntries();
  if (gRenderJob->trackIndex >= 0) SetCurrentTrackIndex(gRenderJob->trackIndex);
  status = FinishRenderFile(status, mix, startTick, toTrack, trackOnly, freeze, destination == kRenderToMp3File);
  if (status == noErr && freeze) ForEachTrackInGroup(FreezeGroupTrack, nullptr, 1);
  return status;
}

}  // namespace

void ResetRenderJob(RenderJob* job, int16_t destination, int32_t mode) {
  *job = RenderJob{};
  job->destination = destination;
  job->mode = uint8_t(mode);
  job->trackIndex = -1;
  job->mixFile.file = kNoNativeFile;
  for (RenderTrackEntry& entry : job->tracks) {
    entry.output.file = kNoNativeFile;
    entry.linkedEntry = -1;
  }
}

OSErr PrepareRenderJob(bool perChannelSwitch, bool freeze, int32_t baseMode, int16_t destination) {
  FreeRenderJob();
  auto* job = static_cast<RenderJob*>(std::calloc(1, sizeof(RenderJob)));
  if (job == nullptr) return kErrMemFull;
  const int32_t mode = freeze ? baseMode + 2 : baseMode;
  if (mode == kRenderOutputFiles) {
    const int32_t count = std::max(gMainOutputCount, 1);
    gRenderTargets = static_cast<RenderOutputTarget*>(std::calloc(size_t(count), sizeof(RenderOutputTarget)));
    if (gRenderTargets == nullptr) {
      std::free(job);
      return kErrMemFull;
    }
    for (int32_t i = 0; i < count; ++i) gRenderTargets[i].output.file = kNoNativeFile;
    gRenderTargetCount = gMainOutputCount;
  }
  ResetRenderJob(job, destination, mode);
  job->perChannelSwitch = perChannelSwitch ? 1 : 0;
  for (int32_t i = 0; i < kRenderTrackLimit; ++i) {
    RenderTrackEntry& entry = job->tracks[i];
    Track* track = i < RenderTrackCount() ? GetTrackByIndex(i) : nullptr;
    if (track == nullptr) continue;
    entry.savedFlags = track->playFlags;
    entry.savedAudio = track->audioData;
    if (RenderModeWritesNodeFiles(mode)) {
      if (IsSynthDeviceType(track->deviceType) && !TrackHasRegions(track)) {
        const int32_t owner =
            gAudioEngine.GetSynthPortTrack != nullptr ? gAudioEngine.GetSynthPortTrack(track->outputPort) : -1;
        if (owner >= 0 && owner < kRenderTrackLimit && owner != i) entry.linkedEntry = int16_t(owner);
      } else if (TrackRendersAudio(track) && TrackHasRegions(track)) {
        entry.state = kRenderEntryToRender;
      }
    } else if (!IsTrackSelected(track)) {
      track->playFlags |= kTrackMute;
    } else if (job->trackIndex < 0 && TrackRendersAudio(track)) {
      job->trackIndex = int16_t(i);
    }
  }
  gRenderJob = job;
  return noErr;
}

bool AuxBussesNeedWholeMix() {
  // The channels after the main outputs: the aux busses, then the master.
  for (int32_t i = gMainOutputCount; i < OutputRecordCount(); ++i) {
    const OutputChannel* channel = GetOutputRecord(i);
    if (channel == nullptr) break;
    if ((channel->options & kOutputInGroup) != 0 || OutputHasChain(channel)) return true;
  }
  return false;
}

OSErr RunRenderPass(int32_t mode) {
  const Handle playSection = gPlaySectionHandle;
  SetPlaySection(gCurrentSectionHandle);
  PositionRecord start{};
  PositionRecord end{};
  GetSelectionLocators(&start, &end);
  gSongPosition = start;
  const int32_t savedPlayEnd = gPlayEndTick;
  gPlayEndTick = std::min(gPlayEndTick, end.tick);
  PreparePlaybackAt(gPlayEndTick);
  const uint8_t savedCores = gMixCoreCount;
  if (gMixCoreCount == 0 && gRenderQuality != kRenderQualityBest) gMixCoreCount = 1;
  OSErr status = StartAudioEngine(&start, &end, 0, &gRenderDriver,
                                  mode == kRenderOutputFiles ? kEngineModeRenderBusses : kEngineModePlay);
  // A build that failed before the loop ran leaves the engine to stop here.
  if (gEngineRunning.load() != 0) StopAudioEngine(kStopRelease, false);
  if (status == noErr && gRenderJob != nullptr) status = gRenderJob->status;
  // The pass prepared the song as for playing it: it goes back to how a
  // stopped song holds it, or freeing a subsection that the pass linked
  // into the chain would leave the section pointing at freed memory.
  ReleasePlayChain();
  SetPlaySection(playSection);
  gMixCoreCount = savedCores;
  gPlayEndTick = savedPlayEnd;
  return status;
}

OSErr RenderAudioToFile(const FileSpec* spec, bool /*group*/, int16_t destination, int32_t flags, bool toTrack,
                        bool trackOnly, bool freeze, int32_t quality, int16_t /*destinationIndex*/) {
  gPlayOptions2 &= uint8_t(~kPlayOptionEndClears);
  gRenderDriver.flags |= kRenderDriverInUse;
  gRenderQuality = quality;
  gRenderDriver.nodeList = nullptr;
  gMixUntilSilence = !freeze && (flags & kRenderFlagUntilSilence) != 0 ? 1 : 0;
  if (gMixUntilSilence != 0 && gSilenceThreshold < kSilenceFloor) gSilenceThreshold = kSilenceFloor;
  if ((flags & kRenderFlagUndoable) != 0) {
    gPendingUndoKind = (flags & kRenderFlagFaderPeak) != 0 ? kUndoKindNormalizeFaders : kUndoKindMixAudio;
    if (RunUndoableKeepLocators(NameRenderUndoStep) == 0) {
      gRenderDriver.flags &= uint8_t(~kRenderDriverInUse);
      return kErrMemFull;
    }
  }
  FreeRenderJob();
  const uint32_t serial = gLastRender.serial + 1;
  gLastRender = RenderOutcome{};
  gLastRender.serial = serial;
  gLastRender.missingFiles = NameMissingFiles();
  StopTransportIfRunning(false);
  ForEachTrack(PrepareTracksForRender, nullptr);
  LockSongHandles();

  OSErr status = noErr;
  if ((flags & kRenderFlagPerTrack) != 0)
    status = RenderTrackPasses(freeze, (flags & kRenderFlagPerChannel) != 0, destination);
  else if ((flags & kRenderFlagFaderPeak) != 0)
    status = AnalyseAndScaleFaders();
  else
    status = RenderMixToFile(spec, destination, toTrack, trackOnly, freeze);

  FreeRenderJob();
  UnlockSongHandles(false);
  ForEachTrack(ResetTracksAfterRender, nullptr);
  gRenderDriver.flags &= uint8_t(~kRenderDriverInUse);
  gLastRender.status = status;
  if (status == kRenderNothingRendered) {
    // Missing files were named already: they, not the selection, are why.
    if (gLastRender.missingFiles == 0) ReportAppMessage(kMsgNothingSelected);
  } else if (status != noErr && !IsUserStop(status) && !gLastRender.unwritten.empty()) {
    // A file that was not written is named, with why.
    gLastRender.message = FileNotWrittenText(gLastRender.unwritten, status);
    Str255 text;
    ReportErrorText(status, PascalFromString(gLastRender.message, text));
  } else if (status != noErr && !IsUserStop(status)) {
    // The user's stop is no fault to report.
    ReportError(status);
  }
  if (gPlayViews.PrepareAudioRecording != nullptr && gCurrentSection != nullptr)
    gPlayViews.PrepareAudioRecording(gCurrentSection->recordTrack, 0);
  return status;
}

void NormalizeFaders() {
  RenderAudioToFile(&gSaveSpec, false, kRenderToFile, kRenderFlagUndoable | kRenderFlagFaderPeak, false, false,
                    false, gRenderQuality, 0);
}

double ScaleFadersForPeak(double peak, const uint8_t* involved) {
  if (!(peak > 0.0)) return 1.0;
  const double wanted = 1.0 / peak;
  // The outputs' gains are fine-grained but stop at unity; the master moves
  // in fader steps. The outputs' room is the least any of them has.
  double room = wanted;
  int32_t count = 0;
  for (int32_t i = 0; i < gMainOutputCount && i < kTrackSetBytes * 8; ++i) {
    const OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr || !TrackBit(involved, i) || output->gain == 0) continue;
    room = std::min(room, double(kUnityGain) / double(output->gain));
    ++count;
  }
  if (count == 0) room = 1.0;
  // What the outputs cannot take goes to the master: with outputs to
  // finish the work, the first step at or above the rest (the outputs then
  // take a little less); without, the last step below it.
  double masterRatio = 1.0;
  OutputChannel* master = GetMasterOutput();
  const double rest = wanted / room;
  if (master != nullptr && rest > 1.0) {
    // The engine scales every gain by the master's scale, law / 8 whole.
    const auto scaleOf = [](int32_t v) { return double(int32_t(gFaderLawTable[size_t(v)]) * 4096 / kUnityGain); };
    const int32_t volume = std::clamp<int32_t>(master->volume, 0, 127);
    const double current = scaleOf(volume);
    int32_t step = volume;
    for (int32_t p = volume + 1; p < 128 && current > 0.0; ++p) {
      const double ratio = scaleOf(p) / current;
      if (count > 0) {
        step = p;
        if (ratio >= rest) break;
      } else if (ratio <= rest) {
        step = p;
      }
    }
    if (step != volume) {
      SetChannelVolume(master, step);
      masterRatio = scaleOf(step) / current;
    }
  }
  const double factor = count > 0 ? std::min(room, wanted / masterRatio) : 1.0;
  for (int32_t i = 0; i < gMainOutputCount && i < kTrackSetBytes * 8 && factor != 1.0; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr || !TrackBit(involved, i) || output->gain == 0) continue;
    // Truncated: the mix never grows past the factor.
    output->gain = uint32_t(std::min(double(kUnityGain), std::floor(double(output->gain) * factor)));
    output->volume = std::min<int16_t>(GainToFaderPosition(uint16_t(output->gain)), 127);
  }
  return factor * masterRatio;
}

void UnfreezeTrack() {
  ForEachTrackInGroup(
      [](void*, Track* track) -> int32_t {
        ReleaseAudioData(&track->audioData2);
        SetTrackFrozen(track, false);
        UpdateTrackKind();
        return 0;
      },
      nullptr, 1);
}
