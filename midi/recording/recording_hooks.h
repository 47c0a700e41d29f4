// What recording asks of the layers above the MIDI engine: the "Record
// Loop" window of song-building mode, the audio side of the takes, the
// editors that take what already waits in the input queues, the remote
// control's marker events, and the arpeggiator streams that live input also
// feeds. Their owners fill the records at start-up; until then the defaults
// (midi/standin_record_hooks.cpp) keep recording correct without them.
#pragma once
#include <cstdint>

struct InputEvent;
struct ThruSettings;

struct RecordingHooks {
  void (*ShowRecordLoopWindow)();
  void (*HideRecordLoopWindow)();
  // The window's count of the takes still to come shown again.
  void (*UpdateRecordLoopCount)();
  // The audio recording list made ready for takes, and its takes redrawn
  // once a pass has been merged.
  void (*PrepareAudioTakeList)();
  void (*RefreshAudioTakes)();
  // Sets the record flags of the tracks of the audio recording list:
  // flags = (flags & andMask) | orMask.
  void (*SetRecordInputs)(uint8_t andMask, uint8_t orMask);
  // The editors' input handling takes every event already queued.
  void (*ProcessEditorInputQueues)();
  // A marker event the remote control queued: its mouse button.
  void (*RemoteControlMouseButton)(const InputEvent* event);
};
extern RecordingHooks gRecordingHooks;

// The arpeggiator streams a destination feeds (its stream index 0 to 7).
// Called on the input threads: nothing may allocate or wait. Each note hook
// answers whether the note also goes thru.
struct ArpeggiatorStreamHooks {
  bool (*StreamNoteOn)(uint8_t stream, ThruSettings* settings, uint8_t pitch, uint8_t velocity);
  bool (*StreamNoteOff)(uint8_t stream, ThruSettings* settings, uint8_t pitch);
  // The sustain pedal went up.
  void (*StreamPedalUp)(uint8_t stream, ThruSettings* settings);
};
extern ArpeggiatorStreamHooks gArpeggiatorStreams;
