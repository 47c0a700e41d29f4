// Building the input destinations. The list head is published with one
// sequentially consistent store, and every delivering thread counts itself
// in before it reads the head, into the user count of the current epoch. A
// rebuild publishes the new head, moves the epoch on and waits until the
// count it left is empty: whoever counts in after that reads the new head
// and counts into the other epoch, so input arriving all the time cannot
// hold a rebuild up for longer than the uses already begun last.
#include "midi/input/input_destinations.h"

#include <atomic>
#include <new>
#include <thread>

#include "midi/clock/timed_events.h"
#include "midi/input/input_queues.h"
#include "midi/input/thru.h"
#include "midi/ports/midi_devices.h"

namespace {

std::atomic<int32_t> gInputListUsers[2] = {};
std::atomic<int32_t> gInputListEpoch{0};

// This thread's use: a use begun inside another one keeps the list and the
// count of the outer one.
struct InputListUse {
  int32_t depth = 0;
  int32_t epoch = 0;
  MidiInputQueue* head = nullptr;
};
thread_local InputListUse tInputListUse;

// What one build allocated, freed together.
struct BuiltDestinations {
  MidiInputQueue* queues = nullptr;
  InputRingSlot* slots = nullptr;
  int32_t count = 0;
};
BuiltDestinations gBuilt;

MidiInputQueue* LoadHead() { return __atomic_load_n(&gMidiInputList, __ATOMIC_SEQ_CST); }

void PublishHead(MidiInputQueue* head) { __atomic_store_n(&gMidiInputList, head, __ATOMIC_SEQ_CST); }

// After a new head is published: returns once no thread can still reach
// the list before it. Only the user-interface thread moves the epoch.
void WaitForUsersOfOldList() {
  const int32_t left = gInputListEpoch.load(std::memory_order_relaxed);
  gInputListEpoch.store(left ^ 1, std::memory_order_seq_cst);
  while (gInputListUsers[left].load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

void FreeBuilt(BuiltDestinations* built) {
  delete[] built->queues;
  delete[] built->slots;
  *built = BuiltDestinations{};
}

// The input sources of the destinations after the first: every open
// recording input once, in the setup's order.
int32_t OpenInputSources(uint32_t* sources) {
  int32_t count = 0;
  for (const MidiDeviceRecord& record : gMidiSetup.inputs) {
    if (record.handle == 0 || !(record.mode & kMidiModeRecord) || record.hash == 0) continue;
    bool seen = false;
    for (int32_t i = 0; i < count; ++i) seen = seen || sources[i] == record.hash;
    if (!seen) sources[count++] = record.hash;
  }
  return count;
}

const MidiInputQueue* OldDestinationOf(MidiInputQueue* oldHead, uint32_t sourceId) {
  for (const MidiInputQueue* queue = oldHead; queue != nullptr; queue = queue->next)
    if (queue->sourceId == sourceId) return queue;
  return nullptr;
}

// A new destination takes what the user chose for the one it replaces; the
// held notes stay with the old one, which releases them.
void KeepChoices(MidiInputQueue* queue, const MidiInputQueue* old) {
  queue->thru.send = nullptr;
  queue->thru.forcedChannel = kThruChannelKept;
  queue->thru.stream = kThruNoStream;
  if (old == nullptr) return;
  queue->syncFilter = old->syncFilter;
  queue->channelFilter = old->channelFilter;
  queue->inputFlags.store(old->inputFlags.load());
  queue->thru.send = old->thru.send;
  queue->thru.options = old->thru.options;
  queue->thru.forcedChannel = old->thru.forcedChannel;
  queue->thru.port = old->thru.port;
  queue->thru.throughOutput = old->thru.throughOutput;
  queue->thru.outputIndex = old->thru.outputIndex;
  queue->thru.stream = old->thru.stream;
  queue->thru.transpose = old->thru.transpose;
}

bool AnyRecording(const MidiInputQueue* head) {
  for (const MidiInputQueue* queue = head; queue != nullptr; queue = queue->next)
    if (queue->record.buffer != 0 || queue->sysexBuffer != nullptr) return true;
  return false;
}

// Once no thread reaches them: the notes the old destinations still hold
// or wait to end are ended now, so none hangs.
void ReleaseOldDestinations(MidiInputQueue* oldHead) {
  for (MidiInputQueue* queue = oldHead; queue != nullptr; queue = queue->next) {
    ReleaseHeldNotes(queue, false);
    ReleaseNotesOfSource(queue);
  }
}

}  // namespace

MidiInputQueue* BeginInputListUse() {
  InputListUse& use = tInputListUse;
  if (use.depth++ > 0) return use.head;
  // Counted into an epoch a rebuild has already left, a user counts in
  // again: the rebuild may not be waiting for it.
  for (;;) {
    const int32_t epoch = gInputListEpoch.load(std::memory_order_seq_cst);
    gInputListUsers[epoch].fetch_add(1, std::memory_order_seq_cst);
    if (gInputListEpoch.load(std::memory_order_seq_cst) == epoch) {
      use.epoch = epoch;
      break;
    }
    gInputListUsers[epoch].fetch_sub(1, std::memory_order_release);
  }
  use.head = LoadHead();
  return use.head;
}

void EndInputListUse() {
  InputListUse& use = tInputListUse;
  if (--use.depth > 0) return;
  gInputListUsers[use.epoch].fetch_sub(1, std::memory_order_release);
}

int32_t InputRingSizeFor(int64_t ringSize) {
  int32_t size = kSmallestInputRing;
  while (size < kLargestInputRing && int64_t(size) * 2 <= ringSize) size *= 2;
  return size;
}

OSErr BuildMidiInputDestinations(int32_t ringSize) {
  MidiInputQueue* oldHead = gMidiInputList;
  if (AnyRecording(oldHead)) return kErrRecordBufferExists;
  uint32_t sources[kMidiInputRecords + 1] = {0};
  const int32_t count = 1 + OpenInputSources(sources + 1);
  const int32_t size = InputRingSizeFor(ringSize);
  BuiltDestinations built;
  built.queues = new (std::nothrow) MidiInputQueue[count]();
  built.slots = new (std::nothrow) InputRingSlot[size_t(count) * size_t(size)]();
  built.count = count;
  if (built.queues == nullptr || built.slots == nullptr) {
    FreeBuilt(&built);
    return kErrMemFull;
  }
  for (int32_t i = 0; i < count; ++i) {
    MidiInputQueue* queue = &built.queues[i];
    queue->next = i + 1 < count ? &built.queues[i + 1] : nullptr;
    queue->sourceId = sources[i];
    InputRingInit(&queue->ring, built.slots + size_t(i) * size_t(size), size);
    KeepChoices(queue, OldDestinationOf(oldHead, sources[i]));
  }
  PublishHead(built.queues);
  WaitForUsersOfOldList();
  ReleaseOldDestinations(oldHead);
  FreeBuilt(&gBuilt);
  gBuilt = built;
  return noErr;
}

void FreeMidiInputDestinations() {
  if (gBuilt.queues == nullptr) return;
  MidiInputQueue* head = gMidiInputList;
  if (head == gBuilt.queues) PublishHead(nullptr);
  WaitForUsersOfOldList();
  ReleaseOldDestinations(gBuilt.queues);
  FreeBuilt(&gBuilt);
}
