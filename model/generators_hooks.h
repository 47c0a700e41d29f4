// What the song model and the MIDI engine need of the rhythm and lead
// generator, the arpeggiator streams, the keyboard map and the remote
// control: the chord knowledge that converts older markers, a generated
// track's state, and what they are told when play starts and stops. Those
// live above the engine, so the engine reaches them through this record,
// which they fill at start-up. Until then the defaults answer (see
// model/standin_generators.cpp). The MIDI clock thread calls PollKeyboardMap:
// no entry may allocate or wait.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct GeneratorHooks {
  // 0 and the chord (root key in the high byte, chord number in the low) and
  // bass when the name is a chord name; non-zero when it is not.
  int16_t (*ParseChordName)(ConstStringPtr name, uint16_t* chord, uint8_t* bass);
  // The scale number that goes with a chord.
  uint16_t (*ScaleOfChord)(uint16_t chord);
  // The chord number a scale gives for a marker whose chord number is not a
  // plain chord (12 or more).
  uint8_t (*ChordNumberOfScale)(uint16_t scale, uint8_t chord);
  // The program's option that says old chord markers were already upgraded.
  bool (*IsChordUpgradeOptionSet)();
  // Detaches a generator state (or the current track's when 0) from its
  // track.
  void (*ResetTrackGenerator)(Handle state);
  // Before a generated track changes: asks whether its generated data stays.
  void (*ConfirmGeneratorTrackChange)();
  // On the clock thread while the keyboard window has the key focus: reads
  // the computer keyboard and runs the key-mapped actions; -9874 when
  // nothing was done.
  int32_t (*PollKeyboardMap)();
  // Play starts and ends, as the generator follows them.
  void (*GeneratorPlayStarts)();
  void (*GeneratorPlayEnds)();
  // Stops the arpeggiator input streams; gInputStreamsActive becomes 0.
  void (*StopInputStreams)();
  // The remote control's part of a transport stop.
  void (*RemoteControlStopHook)();
  // Re-reads the remote-control entries' port references against the port
  // and input tables and, unless the program quits, redraws its window.
  void (*RefreshRemoteControlPorts)(int32_t flag);
};
extern GeneratorHooks gGenerators;
