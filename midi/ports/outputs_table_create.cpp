// Making outputs: a fresh record, a copy appended as a new main output, and
// one output per served channel of every present port. New main outputs
// always go in through AllocateOutputs and RestoreAuxAndMaster, so the aux
// busses and the master stay the last records; creation stops at 254 main
// outputs.
#include <cstring>

#include "core/memory_helpers.h"
#include "midi/ports/output_names.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "model/audio_hooks.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/section.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {
constexpr uint32_t kUnityGain = 0x8000;
constexpr uint8_t kDefaultOutputVolume = 127;
constexpr uint8_t kDefaultPanController = 10;
constexpr uint8_t kCentrePan = 64;
constexpr uint8_t kSynthNameHalf = 6;
constexpr uint8_t kSynthNameMaximum = 12;

bool IsPresent(const MidiPort* port) { return port->presence != kPortAbsent; }

int32_t CountPortChannels() {
  int32_t channels = 0;
  for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
    // A zero hash ends the table; an absent port is merely skipped. MakeOutputsFromPorts applies
    // the same tests, so the count matches the records it fills. A mask of 0x000F adds 4.
    if (port->hash == 0) break;
    if (IsPresent(port)) channels += __builtin_popcount(port->channelMask);
  }
  return channels;
}

// A copy owns its own stored SysEx records; the audio engine's data of the
// source stays with the source.
void TakeOwnBlocks(OutputChannel* copy) {
  Handle first = 0;
  Handle second = 0;
  if (copy->storedSysex != 0) CloneHandleChecked(copy->storedSysex, &first);
  if (copy->storedSysex2 != 0) CloneHandleChecked(copy->storedSysex2, &second);
  // The source's handles are replaced even where nothing was cloned, as two records holding the
  // same block could both free it.
  copy->storedSysex = first;
  copy->storedSysex2 = second;
  copy->audioData = 0;
}

}  // namespace

void InitOutputRecord(OutputChannel* record, int32_t channel, int32_t type, int32_t port,
                      ConstStringPtr name, int16_t portId) {
  // Nothing is freed here: handles the record still holds must be released beforehand.
  std::memset(record, 0, sizeof(*record));
  record->slotPortId[0] = uint16_t(portId);
  record->slotPort[0] = uint8_t(port);
  record->slotType[0] = uint8_t(type);
  // Channels wrap: without an output driver, a row starting at 14 gives 14, 15, 0, 1; with one,
  // the range is 0 to 63.
  record->slotChannel[0] = uint8_t(channel & (FindOutputDriver(type) ? 63 : 15));
  record->volume = kDefaultOutputVolume;
  record->gain = kUnityGain;
  record->panController = kDefaultPanController;
  record->pan = kCentrePan;
  record->flags = kOutputMadeByInit;
  record->bendRange = kDefaultBendRange;
  record->volumeController = kVolumeController;
  record->startProgram = kNoProgram;
  record->vibratoController = kModulationController;
  for (SendSlot& send : record->sends) {
    send.pan = kCentrePan;
    send.flags = uint8_t(kOutputSendAudible | kOutputSendPostFader);
  }
  Str255 synthName;
  // SetOutputName keeps at most the first 12 characters, so a longer synth name is joined from its
  // first and last six: "Grand Piano Bright" becomes "Grand Bright". The buffer is declared
  // outside this block because name points to it afterwards.
  if (type == kDeviceTypeSoftSynth && name != nullptr && name[0] > kSynthNameMaximum) {
    synthName[0] = kSynthNameMaximum;
    std::memcpy(synthName + 1, name + 1, kSynthNameHalf);
    std::memcpy(synthName + 1 + kSynthNameHalf, name + 1 + name[0] - kSynthNameHalf, kSynthNameHalf);
    name = synthName;
  }
  // Comes after the slot fields, since the name is built from slot 0's channel and, with no name
  // given, its type and port.
  SetOutputName(record, name);
  SetOutputPorts(record, type == kDeviceTypeOff ? 0 : 1);
}

OSErr AddOutput(const OutputChannel* source) {
  if (gMainOutputCount >= kMaxMainOutputs) return kErrParam;
  // The source may lie in the table, which moves when it grows.
  OutputChannel copy;
  std::memcpy(&copy, source, sizeof(copy));
  TakeOwnBlocks(&copy);
  if (copy.synthInstance != 0) {
    const int32_t port = gPluginHost.GetPluginSynthPortId(copy.synthInstance);
    if (port >= 0) copy.slotPort[0] = uint8_t(port);
  }
  copy.layoutMismatch = gAudioEngine.OutputLayoutFitsDevice(&copy) ? 0 : 1;
  Handle saved = 0;
  int32_t main = 0;
  const OSErr status = AllocateOutputs(gMainOutputCount + 1, &saved, &main, gAuxChannelCount);
  if (status != noErr) {
    // The clones made above are not in the table yet, so they are released here.
    FreeChannelHandles(&copy);
    return status;
  }
  // The new record is the last main one, at index 5 when the count goes from 5 to 6. The table now
  // owns the cloned blocks, so the local copy is not freed.
  std::memcpy(&gOutputs[main - 1], &copy, sizeof(copy));
  RestoreAuxAndMaster(saved);
  // The recount reads the records' flags, so the busses and the master must be back in place
  // first.
  RefreshOutputsPointer();
  gWindows.RefreshMixerLayout();
  return noErr;
}

OSErr MakeOutputsFromPorts(bool replace) {
  const int32_t channels = CountPortChannels();
  // Returning before room is made keeps the existing outputs even with replace.
  if (channels == 0) return kErrNoPortChannels;
  Handle saved = 0;
  int32_t first = 0, main = 0;
  const OSErr status = MakeRoomForOutputs(channels, replace, &saved, &first, &main);
  if (status != noErr) return status;
  int32_t next = first;
  for (int32_t i = 0; next < main; ++i) {
    const MidiPort* port = PortTableEntry(i);
    if (port == nullptr || port->hash == 0) break;
    if (!IsPresent(port)) continue;
    // Fewer records may fit than were counted: appending 16 channels to 250 outputs gives a main
    // of 254, so four are made.
    for (int32_t channel = 0; channel < 16 && next < main; ++channel) {
      if ((port->channelMask & (1u << channel)) == 0) continue;
      InitOutputRecord(&gOutputs[next++], channel, kDeviceTypeMidiPort, i, nullptr, port->id);
    }
  }
  RestoreAuxAndMaster(saved);
  RefreshOutputsPointer();
  return noErr;
}
