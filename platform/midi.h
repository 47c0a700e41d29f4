// MIDI input and output devices in the shape of the winmm MIDI services:
// numbered devices with capabilities, 32-bit device handles, short and long
// (SysEx) messages through prepared headers, callbacks for done buffers and
// received data. Backed by RtMidi over the ALSA sequencer and JACK MIDI, plus
// two loopback ports that are always present ("Kestel Loopback 1" and 2: what
// is sent to the output of that name arrives at the input of that name).
//
// Invariants that callers rely on:
// - Sends are thread-safe; a SysEx split over several long messages is put
//   together whole before it reaches a backend.
// - Input callbacks run on the layer's own dispatcher thread, never on a
//   backend's real-time thread; output done callbacks on the output's worker.
// - The device list only changes in MidiDevicesPoll, so device numbers stay
//   put between two polls.
// - Without a sound card and without a JACK server only the loopback ports
//   are listed, nothing is printed, and nothing fails.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

using MidiResult = int32_t;  // 0 success, else one of the codes below
using HMIDIOUT = uint32_t;   // 0 is none
using HMIDIIN = uint32_t;

constexpr MidiResult MMSYSERR_NOERROR = 0;
constexpr MidiResult MMSYSERR_ERROR = 1;
constexpr MidiResult MMSYSERR_BADDEVICEID = 2;
constexpr MidiResult MMSYSERR_NOTENABLED = 3;  // the platform layer is not started
constexpr MidiResult MMSYSERR_ALLOCATED = 4;
constexpr MidiResult MMSYSERR_INVALHANDLE = 5;
constexpr MidiResult MMSYSERR_NODRIVER = 6;
constexpr MidiResult MMSYSERR_NOMEM = 7;
constexpr MidiResult MMSYSERR_INVALPARAM = 11;
constexpr MidiResult MIDIERR_UNPREPARED = 64;
constexpr MidiResult MIDIERR_STILLPLAYING = 65;
constexpr MidiResult MIDIERR_NOTREADY = 67;

// Callback messages.
constexpr uint32_t MOM_OPEN = 0x3C7;
constexpr uint32_t MOM_CLOSE = 0x3C8;
constexpr uint32_t MOM_DONE = 0x3C9;
constexpr uint32_t MIM_OPEN = 0x3C1;
constexpr uint32_t MIM_CLOSE = 0x3C2;
constexpr uint32_t MIM_DATA = 0x3C3;
constexpr uint32_t MIM_LONGDATA = 0x3C4;
constexpr uint32_t MIM_MOREDATA = 0x3CC;

constexpr uint32_t CALLBACK_FUNCTION = 0x30000;

// Header flags.
constexpr uint32_t MHDR_DONE = 0x1;
constexpr uint32_t MHDR_PREPARED = 0x2;
constexpr uint32_t MHDR_INQUEUE = 0x4;

constexpr int32_t kMidiDeviceNameSize = 32;  // names hold at most 31 bytes + NUL
constexpr uint32_t kMidiWireBytesPerSecond = 3125;

// A buffer of a long message. The flags change on the layer's threads while
// the header is queued, so they are atomic; the other fields belong to the
// caller while the header is not queued.
struct MidiHeader {
  uint8_t* data;
  uint32_t bufferLength;
  uint32_t bytesRecorded;
  uintptr_t user;
  std::atomic<uint32_t> flags;
  uint32_t offset;
  MidiHeader* next;  // the layer's queue link
  uint32_t device;   // the handle the header is queued on
  uint8_t reserved[20];
};
static_assert(sizeof(MidiHeader) == 64);
static_assert(offsetof(MidiHeader, flags) == 24);

struct MidiOutCaps {
  char name[kMidiDeviceNameSize];  // NUL-terminated
  uint16_t channelMask;            // bit n: channel n + 1 is served
  uint16_t technology;             // the backend: kMidiBackend...
};
static_assert(sizeof(MidiOutCaps) == 36);

struct MidiInCaps {
  char name[kMidiDeviceNameSize];
  uint16_t technology;
  uint16_t reserved;
};
static_assert(sizeof(MidiInCaps) == 36);

constexpr uint16_t kMidiBackendLoopback = 1;
constexpr uint16_t kMidiBackendAlsa = 2;
constexpr uint16_t kMidiBackendJack = 3;

// message is MOM_* or MIM_*. MIM_DATA: param1 the packed message (status in
// the low byte), param2 milliseconds since midiInStart. MIM_LONGDATA and
// MOM_DONE: param1 the header's address.
using MidiOutProc = void (*)(HMIDIOUT handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);
using MidiInProc = void (*)(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);

// The backend's own words (RtMidi's, JACK's, or the layer's when the port is
// gone) for why the last midiOutOpen or midiInOpen on this thread failed;
// empty after a success and where the backend gave none. Valid until the
// thread's next open.
const char* MidiOpenErrorText();

// --- Outputs ----------------------------------------------------------------
uint32_t midiOutGetNumDevs();
MidiResult midiOutGetDevCapsA(uint32_t device, MidiOutCaps* caps, uint32_t size);
MidiResult midiOutOpen(HMIDIOUT* handle, uint32_t device, MidiOutProc callback, uintptr_t instance, uint32_t flags);
// MIDIERR_STILLPLAYING while long messages are queued.
MidiResult midiOutClose(HMIDIOUT handle);
MidiResult midiOutShortMsg(HMIDIOUT handle, uint32_t message);
MidiResult midiOutPrepareHeader(HMIDIOUT handle, MidiHeader* header, uint32_t size);
MidiResult midiOutUnprepareHeader(HMIDIOUT handle, MidiHeader* header, uint32_t size);
// Queues the header; its MOM_DONE comes from the output's worker thread once
// the bytes went out. A long message sent from inside a MOM_DONE callback of
// a reset is refused (MIDIERR_NOTREADY), so a reset ends every chain.
MidiResult midiOutLongMsg(HMIDIOUT handle, MidiHeader* header, uint32_t size);
// Returns every queued header as done (MOM_DONE) and drops a SysEx that was
// being put together.
MidiResult midiOutReset(HMIDIOUT handle);
// Overruns the output's backend reported since it opened: cycles of the JACK
// server that a client (the server itself, ours or the peer) missed, in which
// what the output handed over may not have reached the peer. 0 for other
// backends and for a bad handle.
uint32_t MidiOutputOverruns(HMIDIOUT handle);

// --- Inputs -----------------------------------------------------------------
uint32_t midiInGetNumDevs();
MidiResult midiInGetDevCapsA(uint32_t device, MidiInCaps* caps, uint32_t size);
MidiResult midiInOpen(HMIDIIN* handle, uint32_t device, MidiInProc callback, uintptr_t instance, uint32_t flags);
// MIDIERR_STILLPLAYING while buffers are queued; MIM_CLOSE is called before
// a successful close returns, and no callback of the handle follows it.
MidiResult midiInClose(HMIDIIN handle);
MidiResult midiInStart(HMIDIIN handle);
MidiResult midiInStop(HMIDIIN handle);
// Stops input and returns every queued buffer (MIM_LONGDATA, flags done).
MidiResult midiInReset(HMIDIIN handle);
MidiResult midiInPrepareHeader(HMIDIIN handle, MidiHeader* header, uint32_t size);
MidiResult midiInUnprepareHeader(HMIDIIN handle, MidiHeader* header, uint32_t size);
// Queues a buffer for received SysEx; a message larger than one buffer fills
// several in turn, and the last one ends with 0xF7.
MidiResult midiInAddBuffer(HMIDIIN handle, MidiHeader* header, uint32_t size);
// Each input keeps room for this many bytes of received messages not yet
// delivered. A single message longer than that is dropped when it arrives
// (the device thread never allocates) and counted; 0 for a bad handle.
constexpr uint32_t kMidiInputRoomBytes = 1u << 18;
uint32_t MidiInputOversizeDrops(HMIDIIN handle);
// Messages that arrived while the input's ring was full (the program's
// callback fell behind) and were dropped; 0 for a bad handle.
uint32_t MidiInputFullDrops(HMIDIIN handle);

// --- Device changes ------------------------------------------------------------
// Lists the devices again. When the list changed: the new list is in force,
// the notice routine (when set) is called and the pending flag is set, and
// true is returned. Open handles of vanished devices answer
// MMSYSERR_NODRIVER from then on.
bool MidiDevicesPoll();
using MidiDeviceChangeNotice = void (*)();
void MidiSetDeviceChangeNotice(MidiDeviceChangeNotice notice);
// Whether a change was noticed since the flag was last cleared.
bool MidiDeviceChangePending(bool clear);

// --- Loopback ports, for tests ----------------------------------------------------
constexpr int32_t kMidiLoopbackCount = 2;

struct MidiLoopbackMessage {
  uint64_t microseconds = 0;  // TimeMicroseconds() when it went out
  int32_t tick = 0;           // the tick source's value then (0 without one)
  std::vector<uint8_t> bytes;
};

// The engine tick that sent messages are stamped with.
void MidiLoopbackSetTickSource(int32_t (*tick)());
// Messages sent to output `port` (0 or 1), oldest first; at most the last
// 4096, and the last 1 MiB of bytes, are kept. Next takes the oldest; false when there is none.
bool MidiLoopbackNextSent(int32_t port, MidiLoopbackMessage* out);
int32_t MidiLoopbackSentCount(int32_t port);
void MidiLoopbackClearSent(int32_t port);
// Waits (real time, up to timeoutMs) until at least `count` messages are kept.
bool MidiLoopbackWaitSent(int32_t port, int32_t count, uint32_t timeoutMs);
// As if the device had received the bytes: one whole message arrives at the
// input of loopback `port` (when open and started).
MidiResult MidiLoopbackInject(int32_t port, const uint8_t* bytes, int32_t length);
// With the wire rate on, every long message takes its length / 3125 seconds
// on the clock of platform/time (so a virtual clock holds it back).
void MidiLoopbackSetWireRate(bool on);
// Faults: a port that is not present disappears at the next poll (and comes
// back when made present again); the next `count` sends to output `port` fail
// with MMSYSERR_ERROR.
void MidiLoopbackSetPresent(int32_t port, bool present);
void MidiLoopbackFailSends(int32_t port, int32_t count);
