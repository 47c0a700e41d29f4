// Sending SysEx events of tracks to ports: a pool of 8 output headers, each
// with its send context. A send takes two headers: one carries the single
// byte 0xF0, the other the message in chunks of at most 64,000 bytes, the
// next chunk sent from the done callback of the previous one. The context
// owns a copy of the message taken when the send starts, so the track's
// block may move, change or go while the chunks are still on their way.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/midi.h"

constexpr int32_t kSysexHeaderCount = 8;
constexpr uint32_t kSysexChunkBytes = 64000;
// Each context's copy buffer holds this much from the opening of the
// devices on: what the clock thread can send, since it never allocates
// (128 KiB take 40 seconds on a MIDI cable).
constexpr uint32_t kSysexReservedBytes = 1u << 17;

struct SysexSendContext {
  HMIDIOUT handle;
  uint32_t length;  // bytes of the message after its 0xF0
  // Bytes sent so far; stored once the header points at the next chunk, so
  // that a thread watching the send sees the header that goes with it.
  std::atomic<uint32_t> offset;
  uint32_t chunk;  // bytes of the chunk in flight
  uint8_t* bytes;   // the copy, owned by the context
  uint32_t capacity;
  std::atomic<uint8_t> busy;  // the header is part of a send until its chain ends
};

extern MidiHeader gSysexHeaders[kSysexHeaderCount];
extern SysexSendContext gSysexContexts[kSysexHeaderCount];
// SysEx events the clock thread did not send because they were longer than
// the reserve.
extern std::atomic<uint32_t> gSysexTooLongForClock;

// Gives every context its reserved copy buffer; false when memory ran out
// for one (that one copies only what it holds, and grows off the clock).
bool ReserveSysexCopies();

// Sends a SysEx event to a port of the port table. The event is the 32-bit
// data length followed by the data bytes after the leading 0xF0, ending with
// 0xF7. Nothing is sent without a port table, for an empty event, a port
// index outside the listed ports, a closed port, or when no two headers are
// free.
void SendSysex(const uint8_t* event, int32_t portIndex);
// The same for `length` bytes after the 0xF0, wherever they lie; true when
// the message was handed on to go out, false when it was refused (also when
// the headers were all in use). Never waits for another thread's send.
bool SendSysexBytes(const uint8_t* bytes, uint32_t length, int32_t portIndex);
// The index of a free header from the rotating index, now part of a send;
// -1 when all 8 are queued or in use.
int32_t AcquireSysexHeader();
// Moves the header's context past the chunk just sent and points the header
// at the next one (none when the message is through: *chunkOut 0). The
// prepare result.
MidiResult PrepareNextSysexChunk(MidiHeader* header, uint32_t* chunkOut);
// The output callback of every output: sends the next chunk of a SysEx
// when one of its chunks is done.
void MidiOutCallback(HMIDIOUT handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);
