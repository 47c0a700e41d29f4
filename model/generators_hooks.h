// What the song model and the MIDI engine need of the rhythm and lead
// generator, the arpeggiator streams, the keyboard map and the remote
// control: the chord knowledge that converts older markers, a generated
// track's state, what they are told when play starts and stops, the remote
// control's look at MIDI input and the real-time arpeggiator's switch. Those
// live above the engine, so the engine reaches them through this record,
// which they fill at start-up. Until then the defaults answer (see
// model/standin_generators.cpp). The MIDI clock thread calls PollKeyboardMap
// and the input threads MatchRemoteControlInput: no entry may allocate or
// wait.
#pragma once
#include <cstdint>

#include "platform/types.h"

// An input destination and an event received for it (midi/input/input_queues.h).
struct InputEvent;
struct SentBefore;
struct MidiInputQueue;

struct GeneratorHooks {
  // 0 and the chord (root key in the high byte, chord number in the low) and
  // bass (its pitch class with bit 7 set; 0 for none) when the name is a
  // chord name; non-zero when it is not.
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
  // Which of the current track's generator lists a list is: -1 its
  // source, 1 to 9 a part, 0 none of them (or no generator state).
  int32_t (*FindGeneratorPartIndex)(Handle list);
  // Before a generated track changes: asks whether its generated data stays.
  void (*ConfirmGeneratorTrackChange)();
  // Clock thread, while the keyboard window has the key focus: reads
  // the computer keyboard and runs the key-mapped actions; -9874 when
  // nothing was done.
  int32_t (*PollKeyboardMap)();
  // Play starts and ends, as the generator follows them.
  void (*GeneratorPlayStarts)();
  void (*GeneratorPlayEnds)();
  // Stops the arpeggiator input streams' patterns and forgets their held
  // notes; gInputStreamsActive stays set only while the real-time switch is
  // on.
  void (*StopInputStreams)();
  // The remote control's part of a transport stop.
  void (*RemoteControlStopHook)();
  // Re-reads the remote-control entries' port references against the port
  // and input tables and, unless the program quits, redraws its window.
  void (*RefreshRemoteControlPorts)(int32_t flag);
  // Where MIDI input meets the remote control: 0 when a remote-control
  // command took the event received for the destination (the caller drops
  // it for this destination), 1 when it passes on. The event is the caller's
  // own copy: learning may turn it into a marker and queue it. Messages a
  // conversion sends ahead of the event land in `before` (count zeroed by
  // the caller); each goes where the event goes, before it. The destination
  // is the first that listens to the input, null when none does (the
  // remote control still sees the event once).
  int32_t (*MatchRemoteControlInput)(MidiInputQueue* destination, InputEvent* event, SentBefore* before);

  // Switches the keyboard window's real-time arpeggiator on (1) or off (0).
  void (*SetRealTimeArpeggiatorOn)(uint8_t on);
  // The song document's arpeggiator block: built into *out just before the
  // document is written (a block already there is replaced), and taken
  // after the document was read (the block is disposed and *block cleared
  // once its records are loaded; a null block gives every arpeggiator its
  // defaults). A status when the block cannot be built or read.
  OSErr (*BuildArpeggiatorBlock)(Handle* out);
  OSErr (*TakeArpeggiatorBlock)(Handle* block);
  // The document is cleared: the arpeggiators take their defaults and lose
  // their remote-control list, so that a new song does not inherit them.
  void (*DisposeAllArpeggiators)();
  // The song document's remote-control list, as the same pair: the block
  // (its entries in file order) built just before the document is written,
  // and taken after it was read, from a document of `version` (a null block
  // empties the list; the block is disposed and *block cleared once taken).
  OSErr (*WriteDocumentRemoteList)(Handle* out);
  OSErr (*ReadDocumentRemoteList)(Handle* block, uint16_t version);
  // The song document's generator block (the working settings record and
  // its nested blocks, as the file holds them), as the same pair: a null
  // block taken leaves the working settings as they are.
  OSErr (*BuildGeneratorBlock)(Handle* out);
  OSErr (*TakeGeneratorBlock)(Handle* block);

  // The tonic pitch class of the scales of gKeyByte (three semitones below
  // the major tonic for a minor key); sets gSpellingPreference to flats or
  // sharps from the key's side.
  int16_t (*KeyFromKeySignature)();
  // Whether the current scale chooser shows the default major and minor
  // scales (model/scale_choosers.h).
  bool (*IsDefaultScaleInUse)();
  // Whether the Keyboard window exists (it is a source of MIDI input).
  bool (*KeyboardWindowExists)();
  // One MIDI message a plug-in sends to the recorder of its output target,
  // at a song position in ticks: flag 1 from a VST 2 plug-in, 0 from CLAP
  // output events.
  void (*RecordPluginMidi)(uint8_t status, uint8_t data1, uint8_t data2, int32_t position, void* target,
                           int32_t flag);
};
extern GeneratorHooks gGenerators;
