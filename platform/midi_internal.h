// What the files of the MIDI device layer share: the device list entries,
// the backend ends of an open device, and the hand-over of received bytes to
// the input dispatcher. Not for use outside platform/midi*.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi.h"

namespace midi_layer {

// One listed device. backendName is what the backend itself calls the port
// (ALSA's with its client:port numbers); name is the shown name.
struct DeviceEntry {
  uint16_t backend = 0;
  int32_t loopback = -1;  // 0 or 1 for a loopback port
  std::string backendName;
  std::string name;
};

// --- The device list (midi_devices.cpp) ---------------------------------------
// Copies of entry `device` of the list in force; false past its end.
bool ListedOutput(uint32_t device, DeviceEntry* out);
bool ListedInput(uint32_t device, DeviceEntry* out);
uint32_t ListedOutputCount();
uint32_t ListedInputCount();
// Shown names for raw port names: ALSA's trailing "client:port" numbers
// stripped, cut to 31 bytes on a character boundary, and a second, third...
// port of the same name prefixed "2- ", "3- "...
void MakeShownNames(std::vector<DeviceEntry>* entries);
std::string StripAlsaPortNumbers(const std::string& name);
std::string CutName(const std::string& name, size_t maximum);

// The poll tells the open devices which ports are still listed; those whose
// port is gone answer MMSYSERR_NODRIVER from then on.
void MarkVanishedOutputs(const std::vector<DeviceEntry>& listed);
void MarkVanishedInputs(const std::vector<DeviceEntry>& listed);
bool SameDevice(const DeviceEntry& a, const DeviceEntry& b);
bool IsListed(const std::vector<DeviceEntry>& listed, const DeviceEntry& entry);

// --- Backends (midi_rtmidi.cpp, midi_jack_*.cpp) -------------------------------
// The name of our own backend clients; their ports ("Kestel", "Kestel-01"...)
// are never listed as devices.
constexpr const char* kBackendClientName = "Kestel";
bool IsOwnPort(const std::string& name);
// The ALSA and JACK ports present now; quiet when neither is there.
void ListBackendPorts(std::vector<DeviceEntry>* outputs, std::vector<DeviceEntry>* inputs);
// Whether a JACK server answers our probe client (midi_jack_client.cpp), and
// the JACK MIDI ports it has.
bool JackServerRunning();
void ListJackPorts(std::vector<DeviceEntry>* outputs, std::vector<DeviceEntry>* inputs);

// The sending end of an open output. Send takes one whole message, from any
// number of threads at once; the JACK and ALSA outputs put it into a send
// ring (midi_send_ring.h) and never make a sender wait for another.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool Send(const uint8_t* bytes, size_t length) = 0;
  // See MidiOutputOverruns.
  virtual uint32_t Overruns() const { return 0; }
};
// The receiving end of an open input: it hands what arrives to InputPush.
class InputSource {
 public:
  virtual ~InputSource() = default;
};
struct InputDevice;

std::unique_ptr<OutputSink> OpenBackendOutput(const DeviceEntry& entry);
std::unique_ptr<InputSource> OpenBackendInput(const DeviceEntry& entry, InputDevice* device);
// A JACK output or input through a client of our own (midi_jack_output.cpp,
// midi_jack_input.cpp), connected to the entry's port; null when the port
// cannot be reached. Once the server is gone, an output's sends fail and
// either closes without a call into libjack.
std::unique_ptr<OutputSink> OpenJackOutput(const DeviceEntry& entry);
std::unique_ptr<InputSource> OpenJackInput(const DeviceEntry& entry, InputDevice* device);

// --- Loopback ports (midi_loopback.cpp) -------------------------------------------
bool LoopbackPresent(int32_t port);
bool LoopbackWireRate();
// True when an injected send failure is due (and uses it up).
bool LoopbackTakeSendFault(int32_t port);
std::unique_ptr<OutputSink> OpenLoopbackOutput(int32_t port);
std::unique_ptr<InputSource> OpenLoopbackInput(int32_t port, InputDevice* device);

// --- Input hand-over (midi_input.cpp) -----------------------------------------------
// Producer side of the device's lock-free ring; safe on a real-time thread
// (it never blocks nor allocates). False when the ring or the device's room
// is full and the message was not taken; it may be offered again. A message
// longer than the whole room (kMidiInputRoomBytes) is dropped and counted,
// and answers true: offering it again would never help. One producer per
// device at a time.
bool InputPush(InputDevice* device, const uint8_t* bytes, size_t length);
// Counts a message its producer gave up on because the ring stayed full.
void InputDropped(InputDevice* device);
// Whether the caller is the dispatcher thread that runs input callbacks.
bool OnDispatcherThread();

// What MidiOpenErrorText answers: cleared when an open starts; each note
// of the backend during it is added, so the backend's first words are kept
// beside the layer's own.
void ClearOpenError();
void NoteOpenError(const std::string& text);

// Test hook of the debug output: KESTEL_DEBUG=1 prints layer errors.
void DebugNote(const char* where, const std::string& text);

// A header handed to a device: it has a buffer and the whole record.
bool ValidHeader(const MidiHeader* header, uint32_t size);
// Preparing and unpreparing a header is the same for inputs and outputs,
// once the device's handle was found: a valid header becomes prepared; one
// still queued cannot be unprepared.
MidiResult PrepareHeader(bool deviceFound, MidiHeader* header, uint32_t size);
MidiResult UnprepareHeader(bool deviceFound, MidiHeader* header, uint32_t size);

}  // namespace midi_layer
