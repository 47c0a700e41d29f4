// What a remote-control command does once its record reaches the
// user-interface thread: the transport, the tempo, the mixer's faders, the
// track switches and selection, the arpeggiators, and the entry a learned
// message becomes. User-interface thread only.
#pragma once
#include <cstdint>

struct InputEvent;

// The commands by number (the entries' command field).
enum RemoteCommandId : uint16_t {
  kRcPlay = 0,
  kRcStop = 1,
  kRcPlayAndStop = 2,
  kRcCue = 3,
  kRcReturn = 4,
  kRcSetSection = 6,
  kRcWholeNote = 7,
  kRcThirtySecondNote = 12,
  kRcTriplet = 13,
  kRcDot = 14,
  kRcRest = 15,
  kRcUndoStepEntry = 16,
  kRcOutputVolume = 17,
  kRcOutputPan = 18,
  kRcTempo = 19,
  kRcControllerJog = 26,
  kRcWheelJog = 27,
  kRcOutputVolumeStep = 28,
  kRcOutputPanStep = 29,
  kRcMuteTrack = 30,
  kRcSoloTrack = 31,
  kRcArmTrack = 32,
  kRcSelectTrack = 33,
  kRcMute = 34,
  kRcSolo = 35,
  kRcArm = 36,
  kRcUndo = 37,
  kRcRedo = 38,
  kRcFastForward = 41,
  kRcSelectTrackStep = 42,
  kRcHome = 43,
  kRcPrevMarker = 44,
  kRcNextMarker = 46,
  kRcEnd = 47,
  kRcPunchIn = 49,
  kRcCueEnable = 50,
  kRcSetPunchIn = 51,
  kRcSetPunchOut = 52,
  kRcTrackVolume = 54,
  kRcTrackPan = 55,
  kRcTrackVolumeStep = 56,
  kRcTrackPanStep = 57,
  kRcVolume = 58,
  kRcPan = 59,
  kRcMasterVolume = 74,
  kRcArpOnOff = 76,
  kRcArpMethod = 77,
  kRcArpSync = 78,
  kRcArpSteps = 79,
  kRcArpShuffle = 80,
  kRcArpPattern = 81,
  kRcArpSelect = 82,
};

// The fader type of the track fader commands: the current track's strip,
// or that of the track so many rows below it, or the master strip.
constexpr int32_t kRemoteFaderMaster = 15;
// The tempo a command sets stays within the tempo table's range.
constexpr int32_t kRemoteTempoBase = 450;

// The jog a controller offset o (its value - 64) asks for, in ticks: none
// within -3..3, clocks per bar x o^2 / 8192 up to 61 (with o's sign), a bar
// at 62, two bars beyond.
int32_t RemoteJogAmount(int32_t offset, int32_t clocksPerBar);
// The jog waiting for the idle pass: its ticks, whether it accelerates,
// and the platform tick of its next step.
struct RemoteJog {
  int32_t amount;
  bool accelerating;
  uint32_t due;
  uint32_t interval;
};
extern RemoteJog gRemoteJog;
// The idle pass's part (also run as the transport stops and at quit):
// while stopped, a due jog moves the song position (at least tick 1, at
// most the section's end, where it stops); an accelerating one steps again
// in half the time, a wheel's is used once. Then the control surfaces'
// displays are sent what changed (windows/remote_control_displays.h).
void RemoteDisplayAndFeedback();

// A keystroke entry's key pressed: a key-down of the virtual key in the
// argument's low byte (its scan code from the next byte, the Alt context
// from the key flags) offered to the menus' shortcuts, else posted to the
// window with the focus (the frame when none has it). With the Ctrl key
// flag only the Ctrl shortcuts take it, matched without Ctrl. A call made
// while one runs (a shortcut that runs the commands waiting) does nothing.
void SendRemoteKeystroke(const uint8_t* entry);
// Runs one command record; the current section, track and output are
// restored afterwards unless the command selects a track.
void ExecuteRemoteCommand(const InputEvent& record);
// Runs every command record waiting (the frame timer's task).
void RunRemoteCommands();
// The tempo in tenths of BPM a "Tempo" command of value v and base byte b
// sets: kept within the tempo table.
int32_t RemoteTempo(int32_t v, int32_t base);
