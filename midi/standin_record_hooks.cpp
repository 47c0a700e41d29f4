// The defaults of recording's hook records until their owners fill them.
#include "core/hook_slots.h"
#include "midi/recording/recording_hooks.h"

namespace {

// STAND-IN(windows): the "Record Loop" window does not exist yet; song
// building records its passes without it.
void ShowRecordLoopWindowStandIn() {}
void HideRecordLoopWindowStandIn() {}
void UpdateRecordLoopCountStandIn() {}
// STAND-IN(audio): no audio recording list exists yet, so there are no
// audio takes and no record flags to set.
void PrepareAudioTakeListStandIn() {}
void RefreshAudioTakesStandIn() {}
void SetRecordInputsStandIn(uint8_t, uint8_t) {}
// Until the shell hands queued input to the front editor that reads it,
// what waits stays for recording's own drain before the pass.
void ProcessEditorInputQueuesStandIn() {}
// Until the remote control's commands are wired, a command record read by
// recording runs nothing (and is never recorded either way).
void RemoteControlMouseButtonStandIn(const InputEvent*) {}

// STAND-IN(generators): no arpeggiator runs yet: every stream is stopped,
// so every note goes thru.
bool StreamNoteOnStandIn(uint8_t, ThruSettings*, uint8_t, uint8_t) { return true; }
bool StreamNoteOffStandIn(uint8_t, ThruSettings*, uint8_t) { return true; }
void StreamPedalUpStandIn(uint8_t, ThruSettings*) {}

constexpr auto kRecordingHooksSlots = [](auto&& slot) {
  slot("ShowRecordLoopWindow", &RecordingHooks::ShowRecordLoopWindow, ShowRecordLoopWindowStandIn);
  slot("HideRecordLoopWindow", &RecordingHooks::HideRecordLoopWindow, HideRecordLoopWindowStandIn);
  slot("UpdateRecordLoopCount", &RecordingHooks::UpdateRecordLoopCount, UpdateRecordLoopCountStandIn);
  slot("PrepareAudioTakeList", &RecordingHooks::PrepareAudioTakeList, PrepareAudioTakeListStandIn);
  slot("RefreshAudioTakes", &RecordingHooks::RefreshAudioTakes, RefreshAudioTakesStandIn);
  slot("SetRecordInputs", &RecordingHooks::SetRecordInputs, SetRecordInputsStandIn);
  slot("ProcessEditorInputQueues", &RecordingHooks::ProcessEditorInputQueues, ProcessEditorInputQueuesStandIn);
  slot("RemoteControlMouseButton", &RecordingHooks::RemoteControlMouseButton, RemoteControlMouseButtonStandIn);
};

constexpr auto kArpeggiatorStreamsSlots = [](auto&& slot) {
  slot("StreamNoteOn", &ArpeggiatorStreamHooks::StreamNoteOn, StreamNoteOnStandIn);
  slot("StreamNoteOff", &ArpeggiatorStreamHooks::StreamNoteOff, StreamNoteOffStandIn);
  slot("StreamPedalUp", &ArpeggiatorStreamHooks::StreamPedalUp, StreamPedalUpStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(RecordingHooks, gRecordingHooks, kRecordingHooksSlots);
KESTEL_RECORD_OF_STAND_INS(ArpeggiatorStreamHooks, gArpeggiatorStreams, kArpeggiatorStreamsSlots);
