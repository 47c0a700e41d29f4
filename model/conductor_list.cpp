// Keeping a section's conductor list: creation, insertion in time order,
// deletion, sorting, and the repair of lists that came in damaged. The list
// block is never kept locked: every address is taken again after a resize.
#include "model/conductor_list.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/conductor_edits.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/midi_hooks.h"
#include "platform/memory.h"

// Stores conductor events as sorted 10-byte records in one resizable block per section. Most
// changes go through PutConductorEvent, which repairs an unsound list, grows the block when
// needed, and replaces or inserts the event; the Set calls build the event for it, or write tick 1
// values of meter and key into the section header. Readers start at GetConductorList, which gives
// a static empty list when the real one cannot be walked. Each change raises a shared generation
// number, by which cached tempo maps can tell that they are stale.
uint8_t gConductorMarkByte = 0;
int32_t gConductorEditStart = 0;
int32_t gConductorEditEnd = 0;

namespace {

// "Can not create time signature events! Dangerously low Memory condition."
constexpr int16_t kMessageNoConductorList = 26;
// In bytes: room for 10 more records, so that a run of puts does not resize the block each time.
constexpr int32_t kConductorGrowth = 100;
constexpr int32_t kFirstListBytes = 200;

// Shared by all sections without a usable list. DeleteConductorEvent ignores addresses in it,
// since they lie outside the section's block.
ConductorEvent gEmptyConductorList = {kConductorEnd, 0, kConductorEndTime, 0, 0};
std::atomic<uint32_t> gListGeneration{1};

const ConductorEvent kEndRecord = {kConductorEnd, 0, kConductorEndTime, 0, 0};

ConductorEvent* ListStart(Handle list) { return static_cast<ConductorEvent*>(TbHandleDeref(list)); }

// Looks at the offset and the one record there, not at the time order or at an earlier type-0
// record. For a block of 200 bytes the largest offset accepted is 190, which leaves room for the
// end record. blockSize is filled in even for an unsound list, as long as there is a handle.
bool ListIsSound(const Section* section, int32_t* blockSize) {
  Handle list = section->conductorList;
  if (list == 0) return false;
  int32_t size = TbHandleSize(list);
  if (blockSize != nullptr) *blockSize = size;
  int32_t used = section->conductorBytesUsed;
  if (used < 0 || used % kConductorEventSize != 0 || size < kConductorEventSize ||
      used > size - kConductorEventSize) {
    return false;
  }
  const ConductorEvent* start = ListStart(list);
  return start != nullptr && start[used / kConductorEventSize].type == kConductorEnd;
}

// The caller must make sure that index lies inside the block, and must note the change itself.
void WriteEnd(Section* section, ConductorEvent* start, int32_t index) {
  start[index] = kEndRecord;
  section->conductorBytesUsed = index * kConductorEventSize;
}

}  // namespace

// The relaxed order makes the count itself atomic but does not publish the list's bytes to another
// thread.
void NoteConductorListChanged() { gListGeneration.fetch_add(1, std::memory_order_relaxed); }

uint32_t ConductorListGeneration() { return gListGeneration.load(std::memory_order_relaxed); }

bool IsConductorListSound(const Section* section) {
  return section != nullptr && ListIsSound(section, nullptr);
}

// Can be less than conductorBytesUsed: a list fresh from CreateConductorList has 10 bytes used,
// for its extra stop record, but 0 in force.
int32_t ConductorBytesInForce(const Section* section) {
  if (section == nullptr || !ListIsSound(section, nullptr)) return 0;
  const ConductorEvent* start = ListStart(section->conductorList);
  int32_t count = 0;
  while (start[count].type != kConductorEnd) ++count;
  return count * kConductorEventSize;
}

ConductorEvent* GetConductorList(const Section* section) {
  if (section == nullptr || !ListIsSound(section, nullptr)) {
    gEmptyConductorList = kEndRecord;  // a caller may have written into it
    return &gEmptyConductorList;
  }
  return ListStart(section->conductorList);
}

ConductorEvent* NextConductorEvent(ConductorEvent* e) {
  return e->type == kConductorEnd ? e : e + 1;
}

// A repair also returns an error code, so a caller that wants to go on must test the list again
// instead of the status. An unsound list is cut at its first type-0 record, and sorting comes last
// because it relies on the repaired offset.
OSErr ValidateConductorList(Section* section) {
  if (section == nullptr || section->conductorList == 0) return noErr;
  int32_t size = 0;
  bool sound = ListIsSound(section, &size);
  Handle list = section->conductorList;
  if (!sound) {
    if (!TbHandleIsValid(list)) {
      // A handle that names no block cannot be repaired; the section goes on
      // without a list rather than keep a dangling id.
      section->conductorList = 0;
      section->conductorBytesUsed = 0;
      NoteConductorListChanged();
      return kErrRecordBadSize;
    }
    // Whole records only: a block of 25 bytes without an end record counts 2, grows to 30 and gets
    // its end record at index 2.
    int32_t records = size / kConductorEventSize;
    ConductorEvent* start = ListStart(list);
    int32_t end = 0;
    while (end < records && start[end].type != kConductorEnd) ++end;
    if (end == records) {
      // No end record inside the block: append one after the last whole record.
      OSErr status = SetHandleSizeChecked(list, (records + 1) * kConductorEventSize);
      if (status != noErr) {
        // A negative offset fails the check in ListIsSound, so no walk enters the block that lacks
        // an end record.
        section->conductorBytesUsed = -1;  // stays unsound: reads as the empty list
        return status;
      }
      start = ListStart(list);
    }
    WriteEnd(section, start, end);
  }
  ConductorEvent* start = ListStart(list);
  int32_t count = section->conductorBytesUsed / kConductorEventSize;
  bool sorted = std::is_sorted(start, start + count, [](const ConductorEvent& a, const ConductorEvent& b) {
    return a.time < b.time;
  });
  if (!sorted) {
    // Stable, so events at the same tick keep their order; the end record lies outside the sorted
    // part.
    std::stable_sort(start, start + count,
                     [](const ConductorEvent& a, const ConductorEvent& b) { return a.time < b.time; });
  }
  if (sound && sorted) return noErr;
  NoteConductorListChanged();
  return kErrRecordBadSize;
}

// Does not ask for a sound list, so it can also set the end of one whose offset is wrong. The
// position must be a whole record inside the block, or nothing changes.
void TerminateConductorList(ConductorEvent* position) {
  Section* section = gCurrentSection;
  if (section == nullptr || section->conductorList == 0) return;
  ConductorEvent* start = ListStart(section->conductorList);
  int32_t size = TbHandleSize(section->conductorList);
  ptrdiff_t offset = reinterpret_cast<uint8_t*>(position) - reinterpret_cast<uint8_t*>(start);
  if (start == nullptr || offset < 0 || offset % kConductorEventSize != 0 ||
      offset > size - kConductorEventSize) {
    return;
  }
  WriteEnd(section, start, int32_t(offset / kConductorEventSize));
  NoteConductorListChanged();
}

// The former handle is overwritten, not disposed, so a caller that owns a block must deal with it
// first. On failure the section is left without a list.
OSErr CreateConductorListHandle(int32_t bytes) {
  Section* section = gCurrentSection;
  if (section == nullptr) return kErrParam;
  Handle list = bytes >= kConductorEventSize ? NewHandleChecked(bytes) : 0;
  section->conductorList = list;
  section->conductorBytesUsed = 0;
  NoteConductorListChanged();
  if (list == 0) return bytes >= kConductorEventSize ? gAllocStatus : kErrParam;
  WriteEnd(section, ListStart(list), 0);
  return noErr;
}

OSErr CreateConductorList() {
  OSErr status = CreateConductorListHandle(kFirstListBytes);
  // Falls back to a block for the end record alone; the first put then has to grow it.
  if (status != noErr) status = CreateConductorListHandle(kConductorEventSize);
  if (status != noErr) {
    ReportAppMessage(kMessageNoConductorList);
    return status;
  }
  // At tick 1 this fills the header's default meter from gConductorState and puts no event.
  SetMeterAt(1);
  // A second type-0 record just before the end record: walks stop there.
  ConductorEvent stop = kEndRecord;
  return PutConductorEvent(kConductorEndTime, &stop);
}

// Keeps one event of a type per tick: a put at the same tick and type replaces the old event, and
// other types at that tick stay before the new one. Without a section or list it does nothing and
// still returns noErr, so success does not prove that an event was stored.
OSErr PutConductorEvent(int32_t tick, const ConductorEvent* event) {
  // Copied before anything moves, since the caller's event may lie in this very block.
  ConductorEvent e = *event;
  e.flags |= gConductorMarkByte;
  e.time = tick;
  Section* section = gCurrentSection;
  if (section == nullptr || section->conductorList == 0) return noErr;
  int32_t size = 0;
  if (!ListIsSound(section, &size)) {
    OSErr status = ValidateConductorList(section);
    if (section->conductorList == 0) return noErr;
    // Soundness decides here, because a successful repair also returns kErrRecordBadSize.
    if (!ListIsSound(section, &size)) return status;
  }
  Handle list = section->conductorList;
  int32_t used = section->conductorBytesUsed;
  // Room for the new event and the end record behind it.
  if (used + 2 * kConductorEventSize > size) {
    // With 190 of 200 bytes used, 210 are needed and the block grows to 300.
    int32_t grown = std::max(size + kConductorGrowth, used + 2 * kConductorEventSize);
    OSErr status = SetHandleSizeChecked(list, grown);
    if (status != noErr) {
      ReportOutOfMemory(status);
      return status;
    }
  }
  ConductorEvent* start = ListStart(list);
  int32_t count = used / kConductorEventSize;
  int32_t at = 0;
  while (at < count && start[at].time < tick) ++at;
  for (; at < count && start[at].time == tick; ++at) {
    if (start[at].type == e.type) {
      start[at] = e;
      NoteConductorListChanged();
      return noErr;
    }
  }
  // Move the events from the insertion place and the end record up by one.
  std::memmove(start + at + 1, start + at, size_t(count - at + 1) * kConductorEventSize);
  start[at] = e;
  section->conductorBytesUsed = used + kConductorEventSize;
  NoteConductorListChanged();
  return noErr;
}

// Ignores an address that is not a whole record of the current section's used part. The block
// keeps its size, so the same address then names the following record, which deleting walks rely
// on.
void DeleteConductorEvent(ConductorEvent* event) {
  Section* section = gCurrentSection;
  if (event == nullptr || section == nullptr || !ListIsSound(section, nullptr)) return;
  ConductorEvent* start = ListStart(section->conductorList);
  ptrdiff_t offset = reinterpret_cast<uint8_t*>(event) - reinterpret_cast<uint8_t*>(start);
  int32_t used = section->conductorBytesUsed;
  if (offset < 0 || offset >= used || offset % kConductorEventSize != 0) return;
  int32_t index = int32_t(offset / kConductorEventSize);
  int32_t count = used / kConductorEventSize;
  // Takes the end record along: with 5 events, deleting index 2 moves 3 records, events 3 and 4
  // and the end.
  std::memmove(start + index, start + index + 1, size_t(count - index) * kConductorEventSize);
  section->conductorBytesUsed = used - kConductorEventSize;
  NoteConductorListChanged();
}

// For use after times were changed in place. Events of one type that now share a tick both stay;
// they are not merged as in a put.
void SortConductorList() {
  Section* section = gCurrentSection;
  if (section == nullptr || !ListIsSound(section, nullptr)) return;
  ConductorEvent* start = ListStart(section->conductorList);
  int32_t count = section->conductorBytesUsed / kConductorEventSize;
  std::stable_sort(start, start + count,
                   [](const ConductorEvent& a, const ConductorEvent& b) { return a.time < b.time; });
  NoteConductorListChanged();
}

// Tick 1 goes into the section header, and an event already in the list at tick 1 is not removed
// here.
OSErr SetTimeSignatureAt(int32_t tick) {
  Section* section = gCurrentSection;
  if (tick == 1) {
    if (section != nullptr) {
      section->defaultBeatsPerBar = uint8_t(gConductorState.beatsPerBar);
      section->defaultClocksPerBeat = uint16_t(gConductorState.clocksPerBeat);
      NoteConductorListChanged();
    }
    return noErr;
  }
  ConductorEvent e{};
  e.type = kConductorTimeSignature;
  // The mask leaves bit 7 clear, so the mark comes from gConductorMarkByte alone.
  e.flags = uint8_t(gConductorState.beatsPerBar & kConductorBeatsMask);
  e.value = uint16_t(gConductorState.clocksPerBeat);
  e.clocksPerBar = uint16_t(gConductorState.clocksPerBar);
  return PutConductorEvent(tick, &e);
}

OSErr SetMeterAt(int32_t tick) {
  if (gConductorState.beatsPerBar == 0) return kErrParam;
  // The beat length follows from the bar and truncates: 96 clocks in 4 beats give 24, in 7 beats
  // 13.
  gConductorState.clocksPerBeat = gConductorState.clocksPerBar / gConductorState.beatsPerBar;
  return SetTimeSignatureAt(tick);
}

// Puts an event at tick 1 too; callers that want the header's default tempo write it themselves.
// The value is in tenths of BPM, so 1200 is 120 BPM.
OSErr SetTempoAt(int32_t tick, int32_t tempo) {
  ConductorEvent e{};
  e.type = kConductorTempo;
  e.value = uint16_t(tempo);
  return PutConductorEvent(tick, &e);
}

OSErr SetKeySignatureAt(int32_t tick) {
  OSErr status = noErr;
  if (tick == 1) {
    if (gCurrentSection != nullptr) {
      gCurrentSection->defaultKey = gConductorState.key;
      NoteConductorListChanged();
    }
  } else {
    ConductorEvent e{};
    e.type = kConductorKeySignature;
    e.value = gConductorState.key;
    status = PutConductorEvent(tick, &e);
    if (status != noErr) return status;
  }
  // Comes after the header or list has changed, so that the reload can find the new key; a failed
  // put does not reach it.
  gPlayEngine.ReloadKeyAtPlayPosition();
  return status;
}

OSErr SetMasterVolumeAt(int32_t volume, int32_t tick) {
  ConductorEvent e{};
  e.type = kConductorMasterVolume;
  e.value = uint16_t(volume);
  return PutConductorEvent(tick, &e);
}

OSErr ApplyConductorEventAt(const ConductorEvent* event, int32_t tick) {
  ConductorEvent e = *event;  // the event may live in the list that changes below
  ApplyConductorEvent(&e, &gConductorState);
  // The put below may move the block or shift its records, so the stored address could name
  // another event.
  gConductorState.volumeEvent = nullptr;
  switch (e.type) {
    case kConductorTimeSignature: {
      OSErr status = SetMeterAt(tick);
      if (status != noErr) return status;
      // A new meter moves the bar starts behind it, so later time signatures may no longer begin a
      // bar.
      SnapTimeSignaturesToBars();
      return noErr;
    }
    case kConductorTempo:
      if (tick == 1) {
        if (gCurrentSection != nullptr) gCurrentSection->defaultTempo = e.value;
        NoteConductorListChanged();
        return noErr;
      }
      return SetTempoAt(tick, e.value);
    case kConductorKeySignature:
      return SetKeySignatureAt(tick);
    case kConductorMasterVolume:
      return SetMasterVolumeAt(e.value, tick);
    default:
      return noErr;
  }
}
