// The chase list: one entry per destination (send routine, device type,
// port), each with a block of chase slots, and the slot finders that decide
// which slot an event updates. A slot or entry that cannot get memory is
// replaced by a shared scratch slot whose content is never sent.
#include "midi/playback/chase.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "midi/playback/note_output.h"
#include "platform/memory.h"

// Holds the chased state in two levels of resizable blocks: a list of destinations, and for each
// of them a block of slots. CollectChaseEvents makes the destination first, then AddChaseEvent and
// AddSysexChaseSlot look it up and fill its slots, and SendChaseList reads them until
// DisposeChaseList frees everything. Pointers to entries and slots point into these blocks, so
// they must be taken again after a block has been resized.
Handle gChaseList = 0;
int32_t gChaseEndTick = kChaseEndOpen;
int32_t gChaseTimeOffset = 0;

namespace {

// Lies in no destination's block; AddChaseEvent writes here when it has no real slot, so the scan
// needs no failure path.
ChaseSlot gScratchSlot;

int32_t SlotCount(const ChaseListEntry* entry) {
  return entry->slots != 0 ? TbHandleSize(entry->slots) / int32_t(sizeof(ChaseSlot)) : 0;
}

ChaseSlot* Slots(const ChaseListEntry* entry) { return static_cast<ChaseSlot*>(TbHandleDeref(entry->slots)); }

int32_t EntryCount() {
  return gChaseList != 0 ? TbHandleSize(gChaseList) / int32_t(sizeof(ChaseListEntry)) : 0;
}

ChaseListEntry* Entries() { return static_cast<ChaseListEntry*>(TbHandleDeref(gChaseList)); }

// Device type and port alone identify a destination; the routine only tells a used entry from the
// end.
ChaseListEntry* FindDestination(int32_t deviceType, int32_t port) {
  ChaseListEntry* entries = Entries();
  const int32_t count = EntryCount();
  for (int32_t i = 0; i < count && entries[i].routine != 0; ++i) {
    if (entries[i].deviceType == deviceType && entries[i].port == port) return &entries[i];
  }
  return nullptr;
}

}  // namespace

int32_t ChaseDestinationCount() {
  int32_t n = 0;
  ChaseListEntry* entries = Entries();
  for (int32_t i = 0, count = EntryCount(); i < count && entries[i].routine != 0; ++i) ++n;
  return n;
}

ChaseListEntry* NewChaseDestination(MidiSendRoutine routine, int32_t deviceType, int32_t port) {
  // The list always ends with an entry whose routine is 0.
  const int32_t used = ChaseDestinationCount();
  // Room for the used entries, the new one and the end entry: with three in use, 5 * 12 = 60
  // bytes.
  const int32_t bytes = (used + 2) * int32_t(sizeof(ChaseListEntry));
  if (gChaseList == 0) {
    gChaseList = NewHandleChecked(bytes);
    if (gChaseList == 0) return nullptr;
  } else if (SetHandleSizeChecked(gChaseList, bytes) != noErr) {
    return nullptr;
  }
  ChaseListEntry* entries = Entries();
  entries[used + 1] = ChaseListEntry{};
  ChaseListEntry& entry = entries[used];
  entry = ChaseListEntry{};
  entry.slots = NewHandleChecked(0);
  entry.deviceType = uint16_t(deviceType);
  entry.port = uint16_t(port);
  if (entry.slots == 0) return nullptr;
  // The routine is set last. Until then the entry still reads as the end of the list, so a failure
  // above leaves a valid list and the next call uses the same place again. SendNothing stands in
  // for a null routine.
  entry.routine = SendRoutineId(routine != nullptr ? routine : SendNothing);
  if (entry.routine == 0) {
    Handle slots = entry.slots;
    DisposeHandleAndClear(&slots);
    // DisposeChaseList also visits entries with routine 0, so a freed handle left here would be
    // disposed of twice.
    entry.slots = 0;
    return nullptr;
  }
  return &entry;
}

ChaseSlot* NewChaseSlot(ChaseListEntry* entry) {
  const int32_t count = SlotCount(entry);
  if (SetHandleSizeChecked(entry->slots, (count + 1) * int32_t(sizeof(ChaseSlot))) != noErr) return nullptr;
  ChaseSlot* slot = Slots(entry) + count;
  // Time 0 lets the first event with a time of 0 or more pass the time check in AddChaseEvent.
  std::memset(slot, 0, sizeof *slot);
  slot->data2 = kChaseNoData2;
  return slot;
}

// Also serves channel pressure and pitch bend. The whole status is compared, channel included, so
// each kind has one slot per channel, except that programs get a new slot every time when all
// programs are chased.
ChaseSlot* FindProgramSlot(ChaseListEntry* entry, uint8_t status, uint8_t /*data1*/) {
  const bool everyInstance = (gChaseOptions & kChaseAllPrograms) && (status & 0xF0) == kEventKindProgram;
  if (!everyInstance) {
    ChaseSlot* slots = Slots(entry);
    for (int32_t i = 0, n = SlotCount(entry); i < n; ++i) {
      if (slots[i].status == status) return &slots[i];
    }
  }
  return NewChaseSlot(entry);
}

ChaseSlot* FindControllerSlot(ChaseListEntry* entry, uint8_t status, uint8_t data1) {
  // With SysEx chased and a range of 98 to 101, three events of controller 98 fill three slots and
  // keep their places between the SysEx events, while controller 7 keeps only its last value. Poly
  // pressure comes here too and has one slot per note.
  const bool everyInstance = (gChaseOptions & kChaseSysex) && (status & 0xF0) == kEventKindController &&
                             gChaseControllerLow <= data1 && data1 <= gChaseControllerHigh;
  if (!everyInstance) {
    ChaseSlot* slots = Slots(entry);
    for (int32_t i = 0, n = SlotCount(entry); i < n; ++i) {
      if (slots[i].status == status && slots[i].data1 == data1) return &slots[i];
    }
  }
  return NewChaseSlot(entry);
}

void AddChaseEvent(int32_t deviceType, int32_t port, const TrackEvent* event, ChaseSlotFinder finder, int32_t time,
                   uint8_t status, int8_t data2, bool midiControl) {
  const auto* data = reinterpret_cast<const uint8_t*>(event);
  uint8_t message[3] = {status, data[6], uint8_t(data2)};
  if (midiControl && deviceType < 25 && deviceType != 11 && (status & 0xF0) == kEventKindController) {
    // Mapping comes before the slot search, because message[1] as it stands afterwards selects the
    // slot; a false result drops the event.
    if (!MapControllerToOutput(deviceType, port, message, status)) return;
  }
  ChaseListEntry* entry = FindDestination(deviceType, port);
  ChaseSlot* slot = entry != nullptr ? finder(entry, status, message[1]) : nullptr;
  if (slot == nullptr) slot = &gScratchSlot;
  // At equal times the event added last wins.
  if (time < slot->time) return;  // an earlier state never replaces a later one
  slot->status = status;
  slot->data1 = message[1];
  slot->data2 = data2 < 0 ? kChaseNoData2 : int8_t(message[2] & 0x7F);
  slot->time = time;
}

// The chase list of (port, device type), made when missing.
ChaseListEntry* ChaseDestinationOf(MidiSendRoutine routine, int32_t deviceType, int32_t port) {
  // The routine matters only when the entry is made; an entry found keeps the one it has.
  ChaseListEntry* entry = FindDestination(deviceType, port);
  return entry != nullptr ? entry : NewChaseDestination(routine, deviceType, port);
}

ChaseListEntry* ChaseDestinationAt(int32_t index) {
  return index >= 0 && index < ChaseDestinationCount() ? &Entries()[index] : nullptr;
}

// Each SysEx gets a slot of its own and replaces none. Only pointers are stored, so the event and
// its track must stay in place until SendChaseList has loaded them.
ChaseSlot* AddSysexChaseSlot(int32_t deviceType, int32_t port, const TrackEvent* event, const Track* track,
                             int32_t time) {
  ChaseListEntry* entry = FindDestination(deviceType, port);
  ChaseSlot* slot = entry != nullptr ? NewChaseSlot(entry) : nullptr;
  if (slot == nullptr) return nullptr;
  slot->status = kEventKindSysex;
  slot->time = time;
  StoreRunTimePointer(slot->event, event);
  StoreRunTimePointer(slot->track, track);
  return slot;
}

void DisposeChaseList() {
  ChaseListEntry* entries = Entries();
  // Runs over the block's full size instead of stopping at routine 0.
  for (int32_t i = 0, count = EntryCount(); i < count; ++i) {
    Handle slots = entries[i].slots;
    DisposeHandleAndClear(&slots);
  }
  DisposeHandleAndClear(&gChaseList);
}
