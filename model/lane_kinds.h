// What a pane of the graphic editor shows: the lane kinds (the stored byte
// 14 of a track slot, the track's remembered kind) and the slot kinds (byte
// 19: a track, the tempo track, the master or an aux bus).
#pragma once
#include <cstdint>

constexpr uint8_t kLaneNotes = 0;            // the piano roll
constexpr uint8_t kLaneDrumStrikes = 1;      // a drum view by rows
constexpr uint8_t kLanePitchBend = 2;
constexpr uint8_t kLaneController = 3;       // the parameter is the controller number
constexpr uint8_t kLaneAverageVelocity = 4;
constexpr uint8_t kLaneAfterTouch = 5;
constexpr uint8_t kLaneProgramChange = 6;
constexpr uint8_t kLanePolyAfterTouch = 7;   // the parameter is the note number
constexpr uint8_t kLaneTempo = 8;            // the tempo (conductor) track's own
constexpr uint8_t kLaneAudio = 9;            // audio regions and their waveforms
constexpr uint8_t kLaneAudioVolume = 10;
constexpr uint8_t kLaneAudioPan = 11;
constexpr uint8_t kLaneEffect = 12;          // an effect parameter's automation
constexpr uint8_t kLaneSendVolume = 13;      // the parameter is the aux bus
constexpr uint8_t kLaneSendPan = 14;         // the parameter is the aux bus
constexpr uint8_t kLaneMasterVolume = 15;    // the master pane's own
constexpr uint8_t kLaneDrumBars = 16;
constexpr uint8_t kLaneDrumPolyrhythms = 17;
constexpr uint8_t kLaneKindCount = 18;

// Slot kinds; from kSlotFirstOutput on, the kind less kSlotFirstOutput is
// the output channel shown (aux busses, 1-based).
constexpr uint8_t kSlotTrack = 0, kSlotTempo = 1, kSlotMaster = 2, kSlotFirstOutput = 5;

// The lanes that show notes proper: the piano roll and the three drum views
// (IsNoteLikeLaneKind, model/editors_hooks.h, adds an audio track's regions).
constexpr bool IsNoteLaneShown(uint8_t kind) {
  return kind == kLaneNotes || kind == kLaneDrumStrikes || kind == kLaneDrumBars || kind == kLaneDrumPolyrhythms;
}
constexpr bool IsDrumLaneKind(uint8_t kind) {
  return kind == kLaneDrumStrikes || kind == kLaneDrumBars || kind == kLaneDrumPolyrhythms;
}
// The lanes of audio data: regions, the audio automation and the sends.
constexpr bool IsAudioLaneKind(uint8_t kind) {
  return kind == kLaneAudio || kind == kLaneAudioVolume || kind == kLaneAudioPan || kind == kLaneSendVolume ||
         kind == kLaneSendPan;
}
// The mixer's lanes (volume and pan of the channel or of a send), the pan
// lanes among them, and the lanes whose values live in the pane's
// automation list.
constexpr bool IsMixerLaneKind(uint8_t kind) {
  return kind == kLaneAudioVolume || kind == kLaneAudioPan || kind == kLaneSendVolume || kind == kLaneSendPan;
}
constexpr bool IsPanLaneKind(uint8_t kind) { return kind == kLaneAudioPan || kind == kLaneSendPan; }
constexpr bool IsAutomationLaneKind(uint8_t kind) { return IsMixerLaneKind(kind) || kind == kLaneEffect; }
