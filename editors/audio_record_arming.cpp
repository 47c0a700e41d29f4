// Record arming's audio side.
#include "editors/audio_record_arming.h"

#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audiofiles/record_files.h"
#include "editors/play_position.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "model/section_stack.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "ui/alerts.h"

namespace {

// A track that records the many channels of a multichannel input.
constexpr uint8_t kTrackKindMultichannelInput = 11;

template <class Test>
int32_t CountArmedTracks(Test test) {
  if (gCurrentSection == nullptr) return 0;
  PushCurrentSection();
  int32_t count = 0;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    SetCurrentTrackIndex(i);
    if (HasCurrentTrack() && (ReadTrackPlayFields(gCurrentTrack).stateFlags & kTrackStateArmed) != 0 && test()) ++count;
  }
  PopCurrentSection();
  return count;
}

bool OnlyWinAudioInUse() { return gActiveAudioDrivers == &gWinAudioDriver && gWinAudioDriver.next == nullptr; }

// Opens the input's record file with its track current.
OSErr OpenInputRecordFile(AudioInputRecord* input) {
  if (input->recordFile != kNoNativeFile) return noErr;
  PushCurrentSection();
  if (input->trackKey >= 0) SetCurrentTrackIndex(input->trackKey);
  const OSErr status = OpenRecordFile(input);
  PopCurrentSection();
  return status;
}

// A track names no input pair of its own: each input records from the
// device channels the audio setup chose, which its driver gives it (and
// answers 110 for a channel the device does not have). Monitoring and the
// capture read them, so they are set before either starts. The first
// failure.
constexpr int32_t kSetupRecordChannels = -1;

OSErr TakeRecordChannels() {
  OSErr status = noErr;
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
    AudioDriverOps* driver = FindOutputDriver(input->deviceType);
    if (driver == nullptr || driver->CheckInputChannel == nullptr) continue;
    const OSErr checked = driver->CheckInputChannel(input, kSetupRecordChannels, input->channels >= 2);
    if (status == noErr) status = checked;
  }
  return status;
}

}  // namespace

int32_t CountArmedAudioTracks() {
  return CountArmedTracks(
      [] { return IsCurrentTrackAudioOrRouted() && gCurrentTrack->kind != kTrackKindMultichannelInput; });
}

OSErr SetAudioInputsActive(int32_t on, AudioDriverOps* driver) {
  if (gPlaying != 0 || gRecording.load() != 0) return noErr;
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) input->inputActive = on != 0;
  OSErr status = noErr;
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = driver != nullptr ? nullptr : input->next) {
    if (on != 0) {
      input->peakLeft = input->peakRight = 0;
      input->peaksHeld = 0;
    }
    AudioDriverOps* own = driver != nullptr ? driver : FindOutputDriver(input->deviceType);
    if (own == nullptr || own->SetInputMonitoring == nullptr) continue;
    // A driver takes inputs of its own; one without them still monitors an
    // input that records the program's output mix.
    if ((own->flags & kDriverHasInputs) == 0 && input->recordsOutputMix == 0) continue;
    status = on != 0 ? OpenInputRecordFile(input) : noErr;
    if (status == noErr) own->SetInputMonitoring(input);
  }
  return status;
}

OSErr PrepareAudioRecording(int32_t recordTrack, int32_t stopIfIdle) {
  // The running engine's nodes hold the inputs: the list is not rebuilt
  // under them.
  if (gCurrentSection == nullptr || gPlaying != 0 || gRecording.load() != 0) return noErr;
  // The takes of a recording that just ended are completed and placed on
  // their tracks first: building the inputs again deletes every record
  // file still open. Monitoring goes off before that: its input callback
  // writes into the very buffers a take's completion flushes.
  SetAudioInputsActive(0, nullptr);
  FinishAudioRecording();
  OSErr status = BuildRecordInputs();
  if (const OSErr channels = TakeRecordChannels(); status == noErr) status = channels;
  const int32_t armed = CountArmedTracks([] { return true; });
  if (armed > 0) {
    const int32_t audio = CountArmedAudioTracks() + CountArmedTracks([] { return IsTrackAudioCapable(); });
    const OSErr switched = SetAudioInputsActive(audio != 0 ? 1 : 0, nullptr);
    if (status == noErr) status = switched;
  } else if (stopIfIdle != 0 && OnlyWinAudioInUse() && gPlaying == 0 && gEngineRunning.load() != 0) {
    StopAudioEngine(kStopRelease, false);
  }
  gCurrentSection->recordTrack = int8_t(recordTrack);
  return status;
}

void PrepareAudioRecordingOrAlert(int32_t recordTrack, int32_t stopIfIdle) {
  const OSErr status = PrepareAudioRecording(recordTrack, stopIfIdle);
  if (status != noErr) ShowErrorAlertWithFlag(status);
}
