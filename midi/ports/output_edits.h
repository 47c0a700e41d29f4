// The edits the output dialogs make to the outputs table: outputs built in
// bulk from rows of a destination, a count, a name and a first channel; the
// aux busses set to a count; the outputs selected in the mixer grouped,
// ungrouped or given a fader polarity. Each runs as one undoable step, with
// playback stopped first, since the clock reads the records they move.
#pragma once
#include <cstdint>

#include "model/output_channel.h"
#include "platform/types.h"

// One row of "Modify Outputs": `count` outputs on (type, port), channels
// counting up from `startChannel` (0-based), named `name` (from the port
// when empty).
struct OutputRow {
  uint8_t type;
  uint8_t port;
  int32_t count;
  int32_t startChannel;
  uint8_t name[16];  // length-prefixed, at most 15 characters
};
constexpr int32_t kOutputRows = 3;

// What "Modify Outputs" applies: the enabled rows (count 0 for a row that is
// off), "Make outputs reflect current MIDI setup" (else "Add"), "Replace
// Exisiting", and the aux busses' count and destination.
struct ModifyOutputsChoice {
  OutputRow rows[kOutputRows];
  bool reflectPorts;
  bool replace;
  int32_t auxCount;
  uint8_t auxType;
  uint8_t auxPort;
};

// Appends the rows' outputs after the main outputs, or in their place with
// replace; creation stops at 254 main outputs. The memory status.
OSErr AddOutputRows(const OutputRow* rows, int32_t count, bool replace);
// Removes or adds aux busses to make `count`, every one on (type, port);
// sends to a removed buss are cleared. The memory status.
OSErr SetAuxBusCount(int32_t count, uint8_t type, uint8_t port);
// Deletes every main output that is neither on an audio device nor on a
// soft synth.
void DeleteMidiOutputs();
// "Modify Outputs" as one undoable step.
void ApplyModifyOutputs(const ModifyOutputsChoice& choice);

// The outputs selected in the mixer (flags bit 7), as one undoable step
// each: joined in one group chain; each taken out of its group; their
// faders made negative or positive; deleted (Clear, the locators kept, the
// tracks' references renumbered). With nothing selected nothing changes.
void GroupSelectedChannels();
void DeleteSelectedOutputs();
void UngroupSelectedOutputs();
void SetSelectedFaderPolarity(bool negative);

// Inserts the selected records of another block of output records (a
// clipboard's copies) as main outputs after the last selected main output,
// or after the last main output with none selected, as one undoable step
// (at most up to 254 main outputs). Each takes its own copies of its SysEx
// records and leaves any group; references to the outputs after the
// insertion follow them; the inserted outputs become the mixer's
// selection. kErrParam when nothing was inserted.
OSErr PasteOutputs(Handle records);

// Define Output's OK: output `index` takes the edited record's settings
// (its name, destination, channel, program, bend range, options, play
// resets and vibrato) as one undoable step; its send routines are rebuilt
// and every track's kind follows its output.
void ApplyDefinedOutput(int32_t index, const OutputChannel& edited);

// Sustain off (controller 64, value 0) on all 16 channels of the current
// track's own destination, through its send routine.
void ResetTrackControllers();
