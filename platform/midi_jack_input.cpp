// JACK MIDI inputs through a client of our own. JACK's process thread hands
// every event it finds on the port straight to the input's ring (InputPush),
// never allocating nor locking. JACK carries whole messages, but a SysEx may
// come in pieces, the later ones holding data bytes and the closing 0xF7
// only; the pieces are put together in a buffer made with the input and go
// to the ring whole. A real-time message inside such a SysEx goes on at
// once; any other status ends the SysEx unfinished, and what was put
// together is dropped.
#include <jack/midiport.h>

#include <cstring>
#include <vector>

#include "platform/midi.h"
#include "platform/midi_internal.h"
#include "platform/midi_jack.h"

namespace midi_layer {
namespace {

// One byte more than an input's room: a SysEx that fills it is too long for
// the room, and InputPush counts it as dropped.
constexpr size_t kSysexBytes = size_t(kMidiInputRoomBytes) + 1;

class JackInputSource : public InputSource {
 public:
  explicit JackInputSource(InputDevice* device) : device_(device), sysex_(kSysexBytes) {}
  ~JackInputSource() override { client_.Close(); }  // no process call after this

  bool Open(const DeviceEntry& entry) {
    if (!client_.Open(kBackendClientName)) {
      NoteOpenError("JACK refused a client");
      return false;
    }
    if (!client_.Start("in", JackPortIsInput, Process, this, &port_)) return false;
    if (jack_connect(client_.get(), entry.backendName.c_str(), jack_port_name(port_)) == 0) return true;
    NoteOpenError("JACK cannot connect to the port '" + entry.backendName + "'");
    return false;
  }

 private:
  // On JACK's process thread.
  static int Process(jack_nframes_t frames, void* argument) {
    auto* source = static_cast<JackInputSource*>(argument);
    void* buffer = jack_port_get_buffer(source->port_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0) source->Take(event.buffer, event.size);
    }
    return 0;
  }

  void Take(const uint8_t* bytes, size_t length) {
    const bool continues = bytes[0] < 0x80 || bytes[0] == 0xF7;
    if (bytes[0] == 0xF0 || (continues && sysexLength_ > 0)) {
      if (bytes[0] == 0xF0) sysexLength_ = 0;
      const size_t room = kSysexBytes - sysexLength_;
      const size_t kept = length < room ? length : room;
      std::memcpy(sysex_.data() + sysexLength_, bytes, kept);
      sysexLength_ += kept;
      if (bytes[length - 1] != 0xF7 && sysexLength_ < kSysexBytes) return;
      Push(sysex_.data(), sysexLength_);
      // What is left of a SysEx too long for the room is skipped: its pieces
      // begin with data bytes and find no SysEx begun.
      sysexLength_ = 0;
      return;
    }
    if (continues) return;
    if (bytes[0] < 0xF8) sysexLength_ = 0;
    Push(bytes, length);
  }

  void Push(const uint8_t* bytes, size_t length) {
    if (!InputPush(device_, bytes, length)) InputDropped(device_);
  }

  InputDevice* device_;
  JackClient client_;
  jack_port_t* port_ = nullptr;
  std::vector<uint8_t> sysex_;  // the process thread's own
  size_t sysexLength_ = 0;
};

}  // namespace

std::unique_ptr<InputSource> OpenJackInput(const DeviceEntry& entry, InputDevice* device) {
  auto source = std::make_unique<JackInputSource>(device);
  if (!source->Open(entry)) return nullptr;
  return source;
}

}  // namespace midi_layer
