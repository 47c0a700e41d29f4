// The SysEx output pool. A send starts on the user-interface thread or on the
// clock, its two first headers handed over through the start queue (so the
// clock never waits for the user-interface thread); every later chunk goes
// out from the output's done callback. A header stays claimed (busy)
// until its chain has ended, so a new send can never take over a context
// whose callback is still reading it. Each context keeps a reserved copy
// buffer made when the devices open, so the clock copies a message without
// allocating; only the other threads grow it, and give back what grew.
#include "midi/ports/sysex_send.h"

#include <cstring>

#include "midi/ports/midi_devices.h"
#include "midi/ports/port_table.h"
#include "midi/ports/sysex_starts.h"
#include "platform/memory.h"
#include "platform/threads.h"

MidiHeader gSysexHeaders[kSysexHeaderCount] = {};
SysexSendContext gSysexContexts[kSysexHeaderCount] = {};
std::atomic<uint32_t> gSysexTooLongForClock{0};

namespace {

constexpr uint32_t kKeptCopyCapacity = 1 << 20;

std::atomic<uint32_t> gNextSysexHeader{0};  // the user-interface thread and the clock both start sends
uint8_t gSysexStartByte = 0xF0;

// Gives the context a buffer of `capacity` bytes in place of its own; false
// (the old one kept) when there is no memory for it.
bool ReplaceCopyBuffer(SysexSendContext& context, uint32_t capacity) {
  auto* bytes = static_cast<uint8_t*>(TbPointerNew(int32_t(capacity)));
  if (bytes == nullptr) return false;
  TbPointerDispose(context.bytes);
  context.bytes = bytes;
  context.capacity = capacity;
  return true;
}

void EndSend(int32_t index) {
  SysexSendContext& context = gSysexContexts[index];
  if (context.capacity > kKeptCopyCapacity && !ThreadRunsRealTimeWork()) {
    ReplaceCopyBuffer(context, kSysexReservedBytes);
  }
  context.busy.store(0);
}

// Copies the message into the context's own buffer.
bool TakeCopy(SysexSendContext& context, const uint8_t* data, uint32_t length) {
  if (context.capacity < length) {
    if (ThreadRunsRealTimeWork()) {
      gSysexTooLongForClock.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    if (!ReplaceCopyBuffer(context, length)) return false;
  }
  std::memcpy(context.bytes, data, length);
  context.length = length;
  return true;
}

int32_t HeaderIndex(const MidiHeader* header) {
  for (int32_t i = 0; i < kSysexHeaderCount; ++i) {
    if (header == &gSysexHeaders[i]) return i;
  }
  return -1;
}

// Both headers of a start, from whichever thread holds the start queue's turn.
void SendSysexStart(SysexStart start) {
  const HMIDIOUT handle = gSysexContexts[start.first].handle;
  const bool started = midiOutLongMsg(handle, &gSysexHeaders[start.first], sizeof(MidiHeader)) == MMSYSERR_NOERROR;
  // Without its 0xF0 the rest would reach the device as stray data bytes.
  const bool bodySent =
      started && midiOutLongMsg(handle, &gSysexHeaders[start.second], sizeof(MidiHeader)) == MMSYSERR_NOERROR;
  if (!started) EndSend(start.first);
  if (!bodySent) EndSend(start.second);
}

}  // namespace

bool ReserveSysexCopies() {
  bool reserved = true;
  for (SysexSendContext& context : gSysexContexts) {
    if (context.capacity >= kSysexReservedBytes) continue;
    reserved = ReplaceCopyBuffer(context, kSysexReservedBytes) && reserved;
  }
  return reserved;
}

int32_t AcquireSysexHeader() {
  for (int32_t tries = 0; tries < kSysexHeaderCount; ++tries) {
    const int32_t index = int32_t(gNextSysexHeader.fetch_add(1, std::memory_order_relaxed) % kSysexHeaderCount);
    if (gSysexHeaders[index].flags.load() & MHDR_INQUEUE) continue;
    uint8_t idle = 0;
    if (gSysexContexts[index].busy.compare_exchange_strong(idle, 1)) return index;
  }
  return -1;
}

MidiResult PrepareNextSysexChunk(MidiHeader* header, uint32_t* chunkOut) {
  *chunkOut = 0;
  const int32_t index = HeaderIndex(header);
  if (index < 0) return MMSYSERR_INVALPARAM;
  SysexSendContext& context = gSysexContexts[index];
  const uint32_t offset = context.offset.load(std::memory_order_relaxed) + context.chunk;
  context.chunk = 0;
  if (offset < context.length) {
    const uint32_t remaining = context.length - offset;
    const uint32_t chunk = remaining < kSysexChunkBytes ? remaining : kSysexChunkBytes;
    header->data = context.bytes + offset;
    header->bufferLength = chunk;
    context.chunk = chunk;
    *chunkOut = chunk;
  }
  context.offset.store(offset, std::memory_order_release);
  return *chunkOut > 0 ? midiOutPrepareHeader(context.handle, header, sizeof(MidiHeader)) : MMSYSERR_NOERROR;
}

void SendSysex(const uint8_t* event, int32_t portIndex) {
  if (event == nullptr) return;
  uint32_t length = 0;
  std::memcpy(&length, event, 4);
  SendSysexBytes(event + 4, length, portIndex);
}

bool SendSysexBytes(const uint8_t* bytes, uint32_t length, int32_t portIndex) {
  if (gMidiPorts == 0 || length == 0 || portIndex < 0 || portIndex > gListedPortCount - 1) return false;
  MidiPort* port = PortTableEntry(portIndex);
  if (port == nullptr || port->outputHandle == kPortClosed) return false;
  MarkPortUsed(port);
  const HMIDIOUT handle = port->outputHandle;

  const int32_t first = AcquireSysexHeader();
  if (first < 0) return false;
  SysexSendContext& start = gSysexContexts[first];
  start.handle = handle;
  start.length = 0;
  start.offset.store(0, std::memory_order_relaxed);
  start.chunk = 0;
  gSysexHeaders[first].data = &gSysexStartByte;
  gSysexHeaders[first].bufferLength = 1;
  midiOutPrepareHeader(handle, &gSysexHeaders[first], sizeof(MidiHeader));

  const int32_t second = AcquireSysexHeader();
  if (second < 0) {
    EndSend(first);
    return false;
  }
  SysexSendContext& body = gSysexContexts[second];
  body.handle = handle;
  body.offset.store(0, std::memory_order_relaxed);
  body.chunk = 0;
  if (!TakeCopy(body, bytes, length)) {
    EndSend(first);
    EndSend(second);
    return false;
  }
  uint32_t chunk = 0;
  if (PrepareNextSysexChunk(&gSysexHeaders[second], &chunk) != MMSYSERR_NOERROR || chunk == 0 ||
      !QueueSysexStart({int8_t(first), int8_t(second)}, SendSysexStart)) {
    EndSend(first);
    EndSend(second);
    return false;
  }
  return true;
}

void MidiOutCallback(HMIDIOUT /*handle*/, uint32_t message, uintptr_t /*instance*/, uintptr_t param1, uintptr_t /*param2*/) {
  if (message != MOM_DONE) return;
  auto* header = reinterpret_cast<MidiHeader*>(param1);
  const int32_t index = HeaderIndex(header);
  if (index < 0) return;
  // The 0xF0 header is known by its byte, not by its length: a last chunk
  // may be a single byte too.
  if (header->data == &gSysexStartByte) {
    EndSend(index);
    return;
  }
  uint32_t chunk = 0;
  const MidiResult prepared = PrepareNextSysexChunk(header, &chunk);
  if (chunk > 0 && prepared == MMSYSERR_NOERROR &&
      midiOutLongMsg(gSysexContexts[index].handle, header, sizeof(MidiHeader)) == MMSYSERR_NOERROR) {
    return;
  }
  EndSend(index);
}
