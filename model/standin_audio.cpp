// STAND-IN(audio): the audio engine's defaults until the engine fills
// gAudioEngine at start-up. No engine, driver, node, input stream or ReWire
// channel exists yet: nothing starts or runs, no track needs the engine, an
// output has nothing to deliver to, and MIDI plays alone. None of these
// allocates or locks, so the MIDI clock thread may call them. Outputs are
// matched by their slot 0 alone, as the engine matches them.
#include "core/hook_slots.h"
#include "core/thread_roles.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/outputs_table_records.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// The argument is ignored and -1 is the answer for every port, since 0 could be read as a real
// index.
int32_t GetSynthPortTrackStandIn(int32_t) { return -1; }
void ForgetSectionInAudioNodesStandIn(Handle) {}
// The null returned here may be passed straight on to the AudioDriver functions below: they ignore
// their driver argument, so null is as good as any other.
AudioDriverOps* GetTrackOutputDriverStandIn(int32_t) { return nullptr; }
uint8_t AudioDriverDeviceTypeStandIn(const AudioDriverOps*) { return 0; }
// A Str255 keeps its length in byte 0, so clearing that byte makes the name empty. The bytes after
// it keep their old contents and must not be read as text.
void AudioDriverOutputNameStandIn(const AudioDriverOps*, int32_t, Str255 name) { name[0] = 0; }
// With zero pairs, a loop over the driver's outputs runs no times and never asks for a name.
int32_t AudioDriverOutputPairCountStandIn(const AudioDriverOps*) { return 0; }
// Zero frames means there is no block size, so a caller must test the value before dividing by it.
int32_t AudioDriverBlockFramesStandIn(const AudioDriverOps*) { return 0; }
bool AudioDriverHasSyncStandIn(const AudioDriverOps*) { return false; }
// Gives a routine that can be called rather than null, so the result can be invoked without a
// test. Because it is not null, SendRoutineId also treats it as a routine to register and not as
// "none".
MidiSendRoutine AudioDriverEventCallbackStandIn(const AudioDriverOps*) { return SendNothing; }
void DeliverToRewireChannelStandIn(const MidiPacket*, uint8_t) {}
void GetReWireChannelNameStandIn(int32_t, Str255 name) { name[0] = 0; }
// With no device open, no layout can disagree with one.
bool OutputLayoutFitsDeviceStandIn(const OutputChannel*) { return true; }
// No engine, no vibrato state to set.
OSErr SetupOutputVibratoStandIn(OutputChannel*) { return noErr; }

// Success here means only that nothing failed. All the arguments are ignored and no state changes,
// so AudioEngineModeStandIn still answers -1 after a start.
OSErr StartAudioEngineStandIn(const PositionRecord*, const PositionRecord*, int32_t, AudioDriverOps*, int32_t) {
  return noErr;
}
// As a start leaves nothing behind, a stop may come without one, or several times in a row.
void StopAudioEngineStandIn(int32_t, bool) {}
OSErr StartActiveDriversStandIn() { return noErr; }
int32_t AudioEngineModeStandIn() { return -1; }
bool AudioChannelNodesExistStandIn() { return false; }
bool AudioPrimingAllowedStandIn() { return false; }
bool ActiveDriverHasClockStandIn() { return false; }
// This rate is a usable default even with no device open, whereas AudioEngineSampleRateStandIn
// answers 0.0. The two cannot replace each other.
float AudioDeviceSampleRateStandIn() { return kDefaultDeviceSampleRate; }
uint8_t AudioDriverTypeInUseStandIn() { return 0; }
bool AnyTrackNeedsAudioEngineStandIn() { return false; }
// An offset of zero leaves a position unchanged when it is added or subtracted.
int32_t RecordAlignmentFramesStandIn(int16_t) { return 0; }
void SetEngineWarningStandIn(uint32_t, bool) {}

bool AudioEngineMulticoreStandIn() { return false; }
int32_t AudioEngineBusyIndexStandIn() { return -1; }
// Returns true at once, whatever the argument, so a caller waiting for the render goes straight
// on.
bool WaitForRenderDoneStandIn(uint32_t) { return true; }
OSErr LiveTrackEditStandIn(int32_t, uint8_t) { return noErr; }
// Without the engine no node streams a track.
OSErr RestartStreamForRangeStandIn() { return noErr; }
// Without the engine no node plays a list: the record takes the new one.
OSErr ReplaceChannelAutomationStandIn(Handle owner, Handle list) {
  // The function takes over list on both paths: it ends up in the record or is disposed. The
  // caller must not dispose of it afterwards, even when an error comes back.
  AudioChannelData* record = AudioChannelDataOf(owner);
  if (record == nullptr) {
    if (list != 0) TbHandleDispose(list);
    return kErrParam;
  }
  // The old handle is saved before the field is overwritten, as it could not be disposed of later
  // otherwise. A list of 0 is allowed and leaves the record without automation.
  const Handle old = record->automation;
  record->automation = list;
  // When the record already holds list, old and list are the same handle, and disposing of it
  // would leave the record pointing at freed memory.
  if (old != 0 && old != list) TbHandleDispose(old);
  return noErr;
}

double AudioEngineSampleRateStandIn() { return 0.0; }
int32_t AudioEngineBlockFramesStandIn() { return 0; }
bool OfflineRenderRunningStandIn() { return false; }
void PluginLatencyChangedStandIn(void*) {}
void LowerRackOutputChannelsStandIn(void*, int32_t) {}
// Without the engine nothing converts rates.
OSErr SetupConversionNodeStandIn(ConversionRecord*, AudioChannelNode** slot, int32_t) {
  *slot = nullptr;
  // The slot is cleared before the error is returned, so the caller finds null there and not a
  // stale node.
  return kErrUnimplemented;
}
OSErr ConvertNodeHalfStandIn(AudioChannelNode*, AudioEngineHooks::ConversionPull, void*, void*, int32_t* frames) {
  *frames = 0;
  // The frame count is zeroed along with the error, so a caller that adds it up counts no
  // converted audio.
  return kErrUnimplemented;
}
// There is no stream to step, but the thread check stays, so a call from the wrong thread is
// noticed even without the engine.
void StepSourceStreamsStandIn() { AssertOnClockThread("StepSourceStreams"); }
void ResyncSourceStreamsStandIn(int32_t) {}

// Returns the index of the first output that fits, or -1. Say output 0 has type 2, port 1, channel
// 3, and the search is for type 2, port 1, channel 5: without matchChannel the answer is 0, with
// it the search moves on. The two unnamed parameters have no effect.
int16_t FindMatchingOutputStandIn(uint8_t deviceType, uint8_t port, uint8_t channel, int32_t, bool matchChannel,
                                  bool) {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputChannel* output = GetOutputRecord(i);
    // A missing record ends the search instead of being skipped, so outputs after a gap are not
    // considered.
    if (output == nullptr) break;
    if (output->slotType[0] == deviceType && output->slotPort[0] == port &&
        (!matchChannel || output->slotChannel[0] == channel))
      return int16_t(i);
  }
  // Index 0 is a valid output, so "not found" needs a negative value.
  return -1;
}

// Each row pairs a hook's name and record member with its default. The table does nothing by
// itself: the callable passed as slot decides what happens to a row. A new hook needs its function
// above and a row here.
constexpr auto kAudioEngineSlots = [](auto&& slot) {
  slot("GetSynthPortTrack", &AudioEngineHooks::GetSynthPortTrack, GetSynthPortTrackStandIn);
  slot("ForgetSectionInAudioNodes", &AudioEngineHooks::ForgetSectionInAudioNodes, ForgetSectionInAudioNodesStandIn);
  slot("GetTrackOutputDriver", &AudioEngineHooks::GetTrackOutputDriver, GetTrackOutputDriverStandIn);
  slot("AudioDriverDeviceType", &AudioEngineHooks::AudioDriverDeviceType, AudioDriverDeviceTypeStandIn);
  slot("AudioDriverOutputName", &AudioEngineHooks::AudioDriverOutputName, AudioDriverOutputNameStandIn);
  slot("AudioDriverOutputPairCount", &AudioEngineHooks::AudioDriverOutputPairCount, AudioDriverOutputPairCountStandIn);
  slot("AudioDriverBlockFrames", &AudioEngineHooks::AudioDriverBlockFrames, AudioDriverBlockFramesStandIn);
  slot("AudioDriverHasSync", &AudioEngineHooks::AudioDriverHasSync, AudioDriverHasSyncStandIn);
  slot("AudioDriverEventCallback", &AudioEngineHooks::AudioDriverEventCallback, AudioDriverEventCallbackStandIn);
  slot("DeliverToRewireChannel", &AudioEngineHooks::DeliverToRewireChannel, DeliverToRewireChannelStandIn);
  slot("GetReWireChannelName", &AudioEngineHooks::GetReWireChannelName, GetReWireChannelNameStandIn);
  slot("OutputLayoutFitsDevice", &AudioEngineHooks::OutputLayoutFitsDevice, OutputLayoutFitsDeviceStandIn);
  slot("SetupOutputVibrato", &AudioEngineHooks::SetupOutputVibrato, SetupOutputVibratoStandIn);
  slot("StartAudioEngine", &AudioEngineHooks::StartAudioEngine, StartAudioEngineStandIn);
  slot("StopAudioEngine", &AudioEngineHooks::StopAudioEngine, StopAudioEngineStandIn);
  slot("StartActiveDrivers", &AudioEngineHooks::StartActiveDrivers, StartActiveDriversStandIn);
  slot("AudioEngineMode", &AudioEngineHooks::AudioEngineMode, AudioEngineModeStandIn);
  slot("AudioChannelNodesExist", &AudioEngineHooks::AudioChannelNodesExist, AudioChannelNodesExistStandIn);
  slot("AudioPrimingAllowed", &AudioEngineHooks::AudioPrimingAllowed, AudioPrimingAllowedStandIn);
  slot("ActiveDriverHasClock", &AudioEngineHooks::ActiveDriverHasClock, ActiveDriverHasClockStandIn);
  slot("AudioDeviceSampleRate", &AudioEngineHooks::AudioDeviceSampleRate, AudioDeviceSampleRateStandIn);
  slot("AudioDriverTypeInUse", &AudioEngineHooks::AudioDriverTypeInUse, AudioDriverTypeInUseStandIn);
  slot("AnyTrackNeedsAudioEngine", &AudioEngineHooks::AnyTrackNeedsAudioEngine, AnyTrackNeedsAudioEngineStandIn);
  slot("AudioEngineMulticore", &AudioEngineHooks::AudioEngineMulticore, AudioEngineMulticoreStandIn);
  slot("AudioEngineBusyIndex", &AudioEngineHooks::AudioEngineBusyIndex, AudioEngineBusyIndexStandIn);
  slot("WaitForRenderDone", &AudioEngineHooks::WaitForRenderDone, WaitForRenderDoneStandIn);
  slot("LiveTrackEdit", &AudioEngineHooks::LiveTrackEdit, LiveTrackEditStandIn);
  slot("ReplaceChannelAutomation", &AudioEngineHooks::ReplaceChannelAutomation, ReplaceChannelAutomationStandIn);
  slot("RestartStreamForRange", &AudioEngineHooks::RestartStreamForRange, RestartStreamForRangeStandIn);
  slot("AudioEngineSampleRate", &AudioEngineHooks::AudioEngineSampleRate, AudioEngineSampleRateStandIn);
  slot("AudioEngineBlockFrames", &AudioEngineHooks::AudioEngineBlockFrames, AudioEngineBlockFramesStandIn);
  slot("StepSourceStreams", &AudioEngineHooks::StepSourceStreams, StepSourceStreamsStandIn);
  slot("ResyncSourceStreams", &AudioEngineHooks::ResyncSourceStreams, ResyncSourceStreamsStandIn);
  slot("FindMatchingOutput", &AudioEngineHooks::FindMatchingOutput, FindMatchingOutputStandIn);
  slot("RecordAlignmentFrames", &AudioEngineHooks::RecordAlignmentFrames, RecordAlignmentFramesStandIn);
  slot("SetEngineWarning", &AudioEngineHooks::SetEngineWarning, SetEngineWarningStandIn);
  slot("OfflineRenderRunning", &AudioEngineHooks::OfflineRenderRunning, OfflineRenderRunningStandIn);
  slot("PluginLatencyChanged", &AudioEngineHooks::PluginLatencyChanged, PluginLatencyChangedStandIn);
  slot("LowerRackOutputChannels", &AudioEngineHooks::LowerRackOutputChannels, LowerRackOutputChannelsStandIn);
  slot("SetupConversionNode", &AudioEngineHooks::SetupConversionNode, SetupConversionNodeStandIn);
  slot("ConvertNodeHalf", &AudioEngineHooks::ConvertNodeHalf, ConvertNodeHalfStandIn);
};

}  // namespace

// This stands outside the unnamed namespace, while the functions and the table stay inside it, so
// other files reach the defaults through gAudioEngine and not by name.
KESTEL_RECORD_OF_STAND_INS(AudioEngineHooks, gAudioEngine, kAudioEngineSlots);
