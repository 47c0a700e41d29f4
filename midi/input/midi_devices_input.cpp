// Input from the devices. Short messages become packets routed to the input
// destinations; SysEx buffers are put back together into whole messages for
// recording. A SysEx that overflows the destination's capacity or the
// reassembly room, or whose start was never seen, is dropped whole (and an
// overflow is flagged): recording never gets a message with a hole.
#include "midi/input/midi_devices_input.h"

#include <cstring>

#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/transport_state.h"
#include "midi/input/held_input_keys.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "midi/input/thru.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/sysex_send.h"
#include "midi/recording/recording.h"
#include "midi/sync/sync_input.h"
#include "model/generators_hooks.h"
#include "platform/memory.h"
#include "platform/time.h"

SysexInputHeader gSysexInputHeaders[kSysexInputHeaderCount] = {};
std::atomic<uint32_t> gSysexInputDropped{0};

namespace {

constexpr int32_t kSyncRecordIndex = kMidiInputRecords;
constexpr uint32_t kInputPassTicks = 180;  // 3 s of platform ticks
constexpr int32_t kReleasePassLimit = 1000;
constexpr uint8_t kMaxRoutedLength = 10;

// The devices' slices, and the one reassembly room shared by all inputs
// (their callbacks all run on the dispatcher thread). The dispatcher thread
// never allocates: the room is taken with the slices and holds the largest
// message the hand-over to recording can take; a longer one is dropped.
uint8_t* gSysexInputBlock = nullptr;
uint8_t* gSysexReassembly = nullptr;
int32_t gSysexReassemblyRoom = 0;
int32_t gSysexReassembled = 0;  // bytes of the message put together so far
bool gSysexReassembling = false;

bool DefaultInputFilter(uint8_t status) { return status < 0xF8; }

uint8_t InputByteCount(uint8_t status) {
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
  if (status == 0xF1 || status == 0xF3 || status == 0xF5) return 2;
  if (status == 0xF2) return 3;
  if (status == 0xF6) return 0;
  return 1;
}

MidiDeviceRecord* RecordAt(int32_t index) {
  if (index >= 0 && index < kMidiInputRecords) return &gMidiSetup.inputs[index];
  return index == kSyncRecordIndex ? &gMidiSetup.syncInput : nullptr;
}

void EndReassembly() {
  gSysexReassembled = 0;
  gSysexReassembling = false;
}

void DropMessage(MidiInputQueue* destination) {
  gSysexInputDropped.fetch_add(1, std::memory_order_relaxed);
  destination->sysexOverflow.store(1, std::memory_order_relaxed);
  destination->sysexCount.store(0, std::memory_order_relaxed);
  EndReassembly();
}

void ReassembleSysexInto(MidiInputQueue* destination, const MidiHeader& header, int32_t tick) {
  if (destination == nullptr || destination->sysexBuffer == nullptr) return;
  const uint8_t* bytes = header.data;
  int32_t count = int32_t(header.bytesRecorded);
  if (bytes[0] == 0xF0) {
    EndReassembly();
    destination->sysexCount.store(0, std::memory_order_relaxed);
    destination->sysexStartTick = tick;
    ++bytes;
    --count;
    gSysexReassembling = true;
  } else if (!gSysexReassembling) {
    return;
  }
  const int32_t taken = destination->sysexCount.load(std::memory_order_relaxed) + count;
  if (taken >= destination->sysexCapacity) {
    DropMessage(destination);
    return;
  }
  const bool ends = count > 0 && bytes[count - 1] == 0xF7;
  // A message that ends in its first buffer is handed over from there.
  if (!ends || gSysexReassembled > 0) {
    if (count > gSysexReassemblyRoom - gSysexReassembled) {
      DropMessage(destination);
      return;
    }
    std::memcpy(gSysexReassembly + gSysexReassembled, bytes, size_t(count));
    gSysexReassembled += count;
  }
  if (!ends) {
    destination->sysexCount.store(taken, std::memory_order_relaxed);
    return;
  }
  if (gSysexReassembled > 0) {
    RecordReceivedSysEx(destination, gSysexReassembly, gSysexReassembled);
  } else {
    RecordReceivedSysEx(destination, bytes, count);
  }
  // Stored after the bytes: the user-interface thread that reads the whole
  // message's count finds the message and its start tick in place.
  destination->sysexCount.store(taken, std::memory_order_release);
  EndReassembly();
}

void ReassembleSysex(const MidiDeviceRecord* record, const MidiHeader& header, int32_t tick) {
  ReassembleSysexInto(NextInputRoute(BeginInputListUse(), record->hash), header, tick);
  EndInputListUse();
}

bool InsidePunch(int32_t tick) { return tick >= gPunchInLocator.tick && tick < gPunchOutLocator.tick; }

void TakeReassemblyRoom() {
  if (gSysexReassembly != nullptr || gSysexInputBufferSize <= 0) return;
  const int32_t room = SysexHandOverRingSize(gSysexInputBufferSize);
  gSysexReassembly = static_cast<uint8_t*>(TbPointerNew(room));
  gSysexReassemblyRoom = gSysexReassembly != nullptr ? room : 0;
  EndReassembly();
}

void GiveInputBuffers() {
  int32_t records[kMidiInputRecords];
  int32_t count = 0;
  for (int32_t index = 0; index <= kSyncRecordIndex && count < kMidiInputRecords; ++index) {
    const MidiDeviceRecord* record = RecordAt(index);
    if (record->handle != 0 && (record->mode & kMidiModeRecord)) records[count++] = index;
  }
  if (count == 0 || gSysexInputBufferSize <= 0 || gSysexInputBlock != nullptr) return;
  const uint32_t slice = uint32_t(gSysexInputBufferSize) / uint32_t(2 * count);
  if (slice == 0) return;
  gSysexInputBlock = static_cast<uint8_t*>(TbPointerNewZeroed(gSysexInputBufferSize));
  if (gSysexInputBlock == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    const HMIDIIN handle = RecordAt(records[k])->handle;
    for (int32_t buffer = 0; buffer < 2; ++buffer) {
      SysexInputHeader& input = gSysexInputHeaders[2 * k + buffer];
      input.header.data = gSysexInputBlock + size_t(2 * k + buffer) * slice;
      input.header.bufferLength = slice;
      input.header.bytesRecorded = 0;
      input.header.flags.store(0);
      input.record = records[k];
      input.ordinal = k;
      input.bufferNumber = buffer;
      if (midiInPrepareHeader(handle, &input.header, sizeof(SysexInputHeader)) == MMSYSERR_NOERROR) {
        midiInAddBuffer(handle, &input.header, sizeof(SysexInputHeader));
      }
    }
  }
}

// One pass over the output headers; true when one was still queued or its
// send had not ended (its done callback may still be preparing it).
bool ReleaseOutputHeaders() {
  bool inUse = false;
  for (int32_t i = 0; i < kSysexHeaderCount; ++i) {
    MidiHeader& header = gSysexHeaders[i];
    const HMIDIOUT handle = gSysexContexts[i].handle;
    if (header.flags.load() == 0 || handle == 0) continue;
    if (header.flags.load() & MHDR_INQUEUE) {
      midiOutReset(handle);
      inUse = true;
    } else if (gSysexContexts[i].busy.load()) {
      inUse = true;
    } else {
      midiOutUnprepareHeader(handle, &header, sizeof(MidiHeader));
      header.data = nullptr;
      header.bufferLength = 0;
    }
  }
  return inUse;
}

// One pass over the input headers, cut short after 3 s; true when one was
// still held by its device.
bool ReleaseInputHeaders() {
  bool inUse = false;
  const uint32_t start = TbTicks();
  for (SysexInputHeader& input : gSysexInputHeaders) {
    if (input.header.data == nullptr) continue;
    const MidiDeviceRecord* record = RecordAt(input.record);
    const HMIDIIN handle = record != nullptr ? record->handle : 0;
    const bool queuedWithBytes = (input.header.flags.load() & MHDR_INQUEUE) && input.header.bytesRecorded > 0;
    const MidiResult result = queuedWithBytes ? MIDIERR_STILLPLAYING
                                              : midiInUnprepareHeader(handle, &input.header, sizeof(SysexInputHeader));
    if (result == MMSYSERR_NOERROR || result == MMSYSERR_INVALHANDLE) {
      input.header.data = nullptr;
      input.header.bufferLength = 0;
    } else {
      midiInReset(handle);
      midiInStart(handle);
      inUse = true;
    }
    if (TbTicks() - start > kInputPassTicks) return true;  // the rest waits for the next pass
  }
  return inUse;
}

// One routed message to one destination: through its thru route (with the
// status the remote control left it, so a converted message goes out as
// what it became) or straight to its queue.
void DeliverInputEvent(MidiInputQueue* destination, bool thru, InputEvent event) {
  if (thru && (destination->inputFlags & kInputThruOn)) {
    ProcessLiveInput(event.status, destination, &event);
  } else {
    QueueInputEvent(destination, &event);
  }
}

}  // namespace

int32_t GetInputTimeStamp() {
  if (gExternalSync.load()) {
    const bool waiting = (gTransportRequest.load() & (kTransportRecordStart | kTransportPunch)) != 0;
    if (waiting && gClockRunning.load() && !gClockPrimed.load()) return gPunchInLocator.tick;
  } else if (gCountInBars.load() != 0 || gCountInWait.load() != 0) {
    return gPunchInLocator.tick;
  }
  return gTickCount.load();
}

MidiInputQueue* NextInputRoute(MidiInputQueue* from, uint32_t hash) {
  for (MidiInputQueue* destination = from; destination != nullptr; destination = destination->next) {
    if (destination->sourceId == 0 || destination->sourceId == hash) return destination;
  }
  return nullptr;
}

namespace {

void RouteThroughList(MidiInputQueue* head, const MidiPacket* packet, const MidiDeviceRecord* input, int32_t tick) {
  const uint8_t status = packet->data[0];
  InputFilter filter = DefaultInputFilter;
  if ((input->mode & kMidiModeSync) && head != nullptr && head->syncFilter != nullptr) {
    filter = head->syncFilter;
  }
  // Without a filter of the destination's own, the handler the sync setup
  // chose sees the sync input's whole message first.
  if ((input->mode & kMidiModeSync) && filter == DefaultInputFilter &&
      !gSyncInputHandler.load(std::memory_order_acquire)(packet)) {
    return;
  }
  MidiInputQueue* destination = NextInputRoute(head, input->hash);
  if (status < 0x80 || status == 0xF0 || status == 0xF7) {
    filter(status);
    return;
  }
  if (packet->length >= kMaxRoutedLength) return;
  if (!filter(status) || !(input->mode & kMidiModeRecord)) return;
  if (status >= 0xF0) return;  // no destination takes system messages
  const bool twoBytes = (status & 0xE0) == 0xC0;
  // The Keyboard window shows what the player holds, whatever the remote
  // control makes of it.
  NoteHeldInputKey(status, packet->data[1], twoBytes ? 0 : packet->data[2]);
  // Built here, on this thread's stack: several inputs route to the same
  // destination at once. The remote control sees each message once, however
  // many destinations take it: a second look would run its command again
  // (a toggle would undo itself). What it made of the message goes to every
  // destination.
  InputEvent matched = {};
  matched.tick = tick;
  matched.status = status;
  matched.data1 = packet->data[1];
  matched.data2 = twoBytes ? 0xFF : packet->data[2];
  matched.source = input->hash;
  // An input no destination listens to is still seen here, and nothing is
  // queued.
  SentBefore before{};
  const bool remotePasses = gGenerators.MatchRemoteControlInput(destination, &matched, &before) != 0;
  const bool thru = !(input->mode & kMidiModeNoThru);
  while (destination != nullptr) {
    if (!(destination->channelFilter & (1u << (status & 0x0F)))) {
      for (int32_t i = 0; i < before.count; ++i) DeliverInputEvent(destination, thru, before.events[i]);
      if (remotePasses) DeliverInputEvent(destination, thru, matched);
    }
    destination = NextInputRoute(destination->next, input->hash);
  }
}

}  // namespace

void RouteMidiInput(const MidiPacket* packet, const MidiDeviceRecord* input, int32_t tick) {
  // The list this message walks stays alive until it has been delivered.
  RouteThroughList(BeginInputListUse(), packet, input, tick);
  EndInputListUse();
}

void MidiInCallback(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t /*param2*/) {
  auto* record = reinterpret_cast<MidiDeviceRecord*>(instance);
  if (message == MIM_DATA || message == MIM_MOREDATA) {
    MidiPacket packet = {};
    packet.length = uint8_t(kMidiPacketHeaderSize + InputByteCount(uint8_t(param1)));
    for (int32_t i = 0; i < kMidiPacketMaxBytes; ++i) packet.data[i] = uint8_t(param1 >> (8 * i));
    RouteMidiInput(&packet, record, GetInputTimeStamp());
  } else if (message == MIM_LONGDATA) {
    auto* input = reinterpret_cast<SysexInputHeader*>(param1);
    if (input->header.bytesRecorded == 0) return;
    const int32_t tick = gTickCount.load();
    if ((gRecordCriteria & kRecordSysex) && InsidePunch(tick)) ReassembleSysex(record, input->header, tick);
    midiInAddBuffer(handle, &input->header, sizeof(SysexInputHeader));
  } else if (message == MIM_CLOSE) {
    for (MidiDeviceRecord& input : gMidiSetup.inputs) {
      if (input.handle == handle) input.handle = 0;
    }
    if (gMidiSetup.syncInput.handle == handle) gMidiSetup.syncInput.handle = 0;
  }
}

void SetSysexInputBuffers(bool prepare) {
  if (prepare) {
    TakeReassemblyRoom();
    GiveInputBuffers();
    return;
  }
  for (int32_t pass = 0; pass < kReleasePassLimit; ++pass) {
    const bool outputsInUse = ReleaseOutputHeaders();
    const bool inputsInUse = ReleaseInputHeaders();
    if (outputsInUse || inputsInUse) continue;
    // Only a block that no device holds any more may go.
    TbPointerDispose(gSysexInputBlock);
    gSysexInputBlock = nullptr;
    TbPointerDispose(gSysexReassembly);
    gSysexReassembly = nullptr;
    gSysexReassemblyRoom = 0;
    EndReassembly();
    return;
  }
}
