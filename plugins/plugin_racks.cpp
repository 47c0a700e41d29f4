// Racks: singly linked chains of instances, their queries and edits, and
// the snapshots that take instances out of a rack and put them back. All
// of it runs on the user-interface thread; the engine only walks a rack
// that no edit touches while it renders (edits stop the engine first).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/automation_list.h"
#include "midi/ports/port_table.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_references.h"
#include "plugins/vst2_host.h"

// Keeps racks as chains joined by each instance's next pointer, so a rack is known by its head,
// and an edit that can change the first instance hands back a new head for the caller to store.
// Moving instances between racks goes through a snapshot: taking it can unlink the marked
// instances, appending it links them behind another owner's rack, and releasing it gives back the
// uses it held. Parameter automation names an instance by its rack position, so an append
// renumbers events too. An instance's useCount counts its holders, and lentCount says how many of
// those are snapshots.
int32_t CountPluginChain(const PluginInstance* head) {
  int32_t count = 0;
  for (const PluginInstance* p = head; p != nullptr; p = p->next) ++count;
  return count;
}

// Walks n links from the head; a negative n, an empty chain or a position past the end gives null.
PluginInstance* GetNthPluginInChain(PluginInstance* head, int32_t n) {
  if (n < 0) return nullptr;
  PluginInstance* p = head;
  for (; p != nullptr && n > 0; --n) p = p->next;
  return p;
}

PluginInstance* ChainInstanceAt(PluginInstance* head, int32_t position) { return GetNthPluginInChain(head, position); }

// Inputs and outputs describe the given instance, the other three the chain from it to the end.
// With outputs of 2, 6 and 2 along the chain, largestOutputs is 6 and lastOutputs 2; a null
// instance sets all five to zero.
void GetChainChannelCounts(const PluginInstance* instance, int32_t* inputs, int32_t* outputs,
                           int32_t* largestOutputs, int32_t* lastOutputs, int32_t* largestInputs) {
  *inputs = instance != nullptr ? instance->inputs : 0;
  *outputs = instance != nullptr ? instance->outputs : 0;
  *largestOutputs = *lastOutputs = *largestInputs = 0;
  for (const PluginInstance* p = instance; p != nullptr; p = p->next) {
    *largestOutputs = std::max(*largestOutputs, p->outputs);
    *largestInputs = std::max(*largestInputs, p->inputs);
    *lastOutputs = p->outputs;
  }
}

int32_t ChainWantsMidi(const PluginInstance* head) {
  for (const PluginInstance* p = head; p != nullptr; p = p->next)
    if (p->wantsMidi != 0) return 1;
  return 0;
}

// Goes by the state flag of the plug-in's list entry, while IsSynthInstance asks the loaded effect
// itself. An instance whose list index has no entry is passed over.
PluginInstance* FindChainInstrument(PluginInstance* head) {
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    const PluginListEntry* entry = PluginEntryAt(p->listIndex);
    if (entry != nullptr && (entry->stateFlags & kPluginStateInstrument) != 0) return p;
  }
  return nullptr;
}

bool IsSynthInstance(const PluginInstance* instance) {
  return instance != nullptr && instance->effect != nullptr && (instance->effect->flags & effFlagsIsSynth) != 0;
}

// Leaves index as it was when nothing matches, so the caller has to test the returned pointer
// first. A null effect matches the first instance that has no effect.
PluginInstance* FindEffectInChain(PluginInstance* head, const AEffect* effect, int32_t* index) {
  int32_t position = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++position) {
    if (p->effect == effect) {
      if (index != nullptr) *index = position;
      return p;
    }
  }
  return nullptr;
}

// Renumbers the chain from 0 and returns its length. Anything that relinks instances needs this
// afterwards, since position is stored in each instance and not derived from the links.
int32_t LinkChainToOwner(PluginInstance* head, int32_t value, Handle owner) {
  int32_t position = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++position) {
    p->position = position;
    p->chainValue = value;
    p->owner = owner;
  }
  return position;
}

// Returns the head to store from now on. An n outside the chain changes nothing and leaves closed
// false.
PluginInstance* RemoveNthPluginFromChain(PluginInstance* head, int32_t n, bool* closed, bool keepLinked) {
  if (closed != nullptr) *closed = false;
  PluginInstance* before = nullptr;
  PluginInstance* target = head;
  for (int32_t i = 0; target != nullptr && i < n; ++i) before = target, target = target->next;
  if (target == nullptr || n < 0) return head;
  PluginInstance* newHead = head;
  if (keepLinked) {
    // The use given back here is a lent one, so lentCount falls with it and the neighbours' links
    // stay as they are.
    --target->lentCount;
    if (n == 0) newHead = nullptr;
  } else if (before != nullptr) {
    // Unlinking comes before the release, which may end the instance and its next pointer with it.
    before->next = target->next;
  } else {
    newHead = target->next;
  }
  // Plug-ins asking for idle time while they close are refused, as during
  // a menu command.
  const uint8_t beep = gBeepPending;
  gBeepPending = 1;
  const bool wasClosed = ReleasePluginInstance(target) != 0;
  // Put back to its earlier value rather than cleared, so a command already under way keeps its
  // setting.
  gBeepPending = beep;
  if (closed != nullptr) *closed = wasClosed;
  return newHead;
}

// Takes the instance out and puts it back so that it ends at position to, counted in the finished
// chain; a larger to means the end. It writes no position fields: LinkChainToOwner does that.
OSErr MovePluginInChain(PluginInstance** head, int32_t from, int32_t to) {
  PluginInstance* before = nullptr;
  PluginInstance* moving = *head;
  for (int32_t i = 0; moving != nullptr && i < from; ++i) before = moving, moving = moving->next;
  if (moving == nullptr || from < 0) return noErr;
  // The chain without the moving instance: the old head, unless the head itself is what moves.
  PluginInstance* rest = before != nullptr ? *head : moving->next;
  if (before != nullptr) before->next = moving->next;
  if (to <= 0 || rest == nullptr) {
    moving->next = rest;
    rest = moving;
  } else {
    PluginInstance* after = rest;
    // Stops at the instance to insert behind. Moving A from 0 to 2 in A B C D leaves B C D, steps
    // once from B to C, and gives B C A D.
    for (int32_t i = 1; i < to && after->next != nullptr; ++i) after = after->next;
    moving->next = after->next;
    after->next = moving;
  }
  *head = rest;
  // Every instance after the first must take input from the one before it. The new order already
  // stands when 103 is returned, so a caller that refuses it has to move the instance back.
  for (const PluginInstance* p = rest->next; p != nullptr; p = p->next)
    if (p->inputs == 0) return 103;
  return noErr;
}

// Writes the pin in every instance, whatever its pinCount, since the tables have a fixed size.
void SetChainOutputRouting(PluginInstance* head, int32_t pin, uint8_t channel, uint8_t kind, uint8_t extra) {
  if (pin < 0 || pin >= kPluginMaxPins) return;
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    p->pinChannels[pin] = channel;
    p->pinKinds[pin] = kind;
    p->pinExtras[pin] = extra;
  }
}

void ToggleChainDryMix(PluginInstance* head) {
  if (head == nullptr) return;
  // The head alone decides, so a chain with differing settings becomes uniform: with the head on
  // and the second off, both end up off.
  const bool on = (head->midiOptions & kMidiOptionMixCarriedAudio) == 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    if (on) p->midiOptions |= kMidiOptionMixCarriedAudio;
    else p->midiOptions &= int16_t(~kMidiOptionMixCarriedAudio);
  }
}

namespace {

constexpr int32_t kSnapshotHeader = int32_t(offsetof(PluginChainSnapshot, entries));

// Trusts the stored count only as far as the block reaches: a count of 5 in a block with room for
// 3 gives 3. A missing or too short block gives null and 0, so callers' loops simply do not run.
PluginChainSnapshotEntry* SnapshotEntries(Handle snapshot, int32_t* count) {
  int32_t bytes = 0;
  auto* block = static_cast<PluginChainSnapshot*>(TbHandleDerefSized(snapshot, &bytes));
  if (block == nullptr || bytes < kSnapshotHeader) {
    *count = 0;
    return nullptr;
  }
  const int32_t room = (bytes - kSnapshotHeader) / int32_t(sizeof(PluginChainSnapshotEntry));
  *count = std::clamp(block->count, 0, room);
  return block->entries;
}

}  // namespace

// With onlyFlagged the marked instances leave the chain, and the caller must store newHead, since
// head is only a copy here. Without memory it returns 0 and the chain stays whole.
Handle SnapshotPluginChain(PluginInstance* head, bool addReference, bool onlyFlagged, PluginInstance** newHead) {
  const int32_t total = CountPluginChain(head);
  const Handle snapshot =
      TbHandleNewZeroed(kSnapshotHeader + (total + 1) * int32_t(sizeof(PluginChainSnapshotEntry)));
  if (newHead != nullptr) *newHead = head;
  if (snapshot == 0) return 0;
  // This pointer is held through the whole loop, which allocates nothing that could move the
  // block.
  auto* block = static_cast<PluginChainSnapshot*>(TbHandleDeref(snapshot));
  int32_t taken = 0, position = 0;
  PluginInstance** link = &head;
  while (*link != nullptr) {
    PluginInstance* p = *link;
    if (onlyFlagged && (p->optionFlags & kInstanceOptionMarked) == 0) {
      // Skipped instances count too, so entries record positions in the old chain. With B and D
      // marked in A B C D, the entries hold 1 and 3 and the chain left is A C.
      link = &p->next, ++position;
      continue;
    }
    const bool feedsTrack = p->midiOutputKind == kAssignTrack;
    block->entries[taken++] = {p, position++, p->bypassed, uint8_t(feedsTrack ? 1 : 0),
                               uint8_t(p->midiOutputPort & 0xFF), 0};
    // The snapshot becomes one more holder, and lentCount marks that use as its own.
    if (addReference) ++p->useCount, ++p->lentCount;
    // The instance's own next still points into the old chain until RelinkPluginChain or
    // AppendChainToOwner rewrites it.
    if (onlyFlagged) *link = p->next;
    else link = &p->next;
  }
  block->count = taken;
  if (newHead != nullptr) *newHead = head;
  return snapshot;
}

// Restores the recorded order, ending the chain at the last entry, and adds a use for the rack
// that will hold each instance. The snapshot keeps its own uses, so ReleaseChainSnapshot is still
// due.
PluginInstance* RelinkPluginChain(Handle snapshot) {
  int32_t count = 0;
  PluginChainSnapshotEntry* entries = SnapshotEntries(snapshot, &count);
  for (int32_t i = 0; i < count; ++i) {
    PluginInstance* p = entries[i].instance;
    ++p->useCount;
    p->next = i + 1 < count ? entries[i + 1].instance : nullptr;
    SetPluginBypass(p, entries[i].bypassed != 0, kBypassMarkChanged);
    // Only the low byte of the port goes back, and only while the output still feeds a track; the
    // upper bits keep their current value.
    if (entries[i].feedsTrack != 0 && p->midiOutputKind == kAssignTrack)
      p->midiOutputPort = (p->midiOutputPort & ~0xFF) | entries[i].midiTrack;
  }
  return count > 0 ? entries[0].instance : nullptr;
}

void ReleaseChainSnapshot(Handle snapshot, Handle owner, int32_t argument) {
  int32_t count = 0;
  PluginChainSnapshotEntry* entries = SnapshotEntries(snapshot, &count);
  // The snapshot's uses were lent ones: they go back with it.
  for (int32_t i = 0; i < count; ++i) {
    // Done first, because the release may end the instance.
    if (entries[i].instance->lentCount > 0) --entries[i].instance->lentCount;
    ReleaseInstanceToOwner(entries[i].instance, owner, argument);
  }
  if (snapshot != 0) TbHandleDispose(snapshot);
}

namespace {

// The new rack position of the instance that stood at an old position of
// the source rack, or -1 when it was not moved.
int32_t MovedPosition(const PluginChainSnapshotEntry* entries, int32_t count, uint32_t oldPosition,
                      int32_t firstNewPosition) {
  // Order in the snapshot sets the new place: with entries from old positions 1 and 3 and
  // firstNewPosition 4, old position 3 becomes 5.
  for (int32_t i = 0; i < count; ++i)
    if (uint32_t(entries[i].position) == oldPosition) return firstNewPosition + i;
  return -1;
}

// Puts an event into an automation list after the events of its time.
OSErr InsertAutomationEventInOrder(Handle* list, const AutomationEvent& event) {
  int32_t offset = -1;
  if (*list != 0) {
    const auto* first = static_cast<const AutomationEvent*>(TbHandleDeref(*list));
    // Searching for the next time unit lands behind events of the same time; the 64-bit sum cannot
    // overflow at the largest time.
    const AutomationEvent* after = SearchTimeIndex(*list, int64_t(event.time) + 1);
    // Kept as a byte offset, because making the slot may move the list and leave both pointers
    // stale.
    if (first != nullptr && after != nullptr) offset = int32_t(after - first) * kAutomationEventSize;
  }
  AutomationEvent* record = nullptr;
  const OSErr status = NewAutomationSlot(list, &record, &offset);
  if (status == noErr && record != nullptr) std::memcpy(record, &event, sizeof event);
  return status;
}

// Puts the events into the owner's automation list; false when memory ran
// out on the way.
bool InsertIntoOwnerList(Handle owner, const std::vector<AutomationEvent>& events) {
  Handle list = AudioChannelDataOf(owner)->automation;
  bool inserted = true;
  for (const AutomationEvent& event : events)
    if (InsertAutomationEventInOrder(&list, event) != noErr) {
      inserted = false;
      break;
    }
  // Written back even after a failure: the first insertion may have created the list, and events
  // already in it must stay reachable.
  AudioChannelDataOf(owner)->automation = list;
  return inserted;
}

// The parameter events of a moved instance leave the source owner's list
// for the owner's, at the instance's new position. An instance that stays
// in the source rack keeps its events, renumbered past the instances that
// left before it; events of any other instance go with it.
void CarryParameterAutomation(Handle owner, Handle sourceOwner, const PluginChainSnapshotEntry* entries,
                              int32_t count, int32_t firstNewPosition, int32_t staying) {
  AudioChannelData* source = AudioChannelDataOf(sourceOwner);
  const Handle sourceList = source != nullptr ? source->automation : 0;
  if (sourceList == 0) return;
  const int32_t records = TbHandleSize(sourceList) / kAutomationEventSize;
  std::vector<AutomationEvent> moved, kept;
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDeref(sourceList));
  for (int32_t i = 0; i < records; ++i) {
    AutomationEvent event;
    // Works on copies, so the source list is untouched until the moved events have found a place.
    std::memcpy(&event, &events[i], sizeof event);
    if (event.time < kAutomationScanLimit && event.kind == kAutomationEffect) {
      const int32_t to = MovedPosition(entries, count, AutomationEffectPosition(event), firstNewPosition);
      if (to >= 0) {
        SetAutomationEffectPosition(&event, uint32_t(to));
        moved.push_back(event);
        continue;
      }
      // Counts the moved instances that stood before this one. In A B C D with B and C moved, an
      // event for D goes from 3 to 1.
      uint32_t before = 0;
      for (int32_t m = 0; m < count; ++m) before += uint32_t(entries[m].position) < AutomationEffectPosition(event);
      const uint32_t position = AutomationEffectPosition(event) - before;
      // Past the instances that stay, the event names no instance of the rack and is dropped.
      if (position >= uint32_t(staying)) continue;
      SetAutomationEffectPosition(&event, position);
    }
    kept.push_back(event);
  }
  // Into another owner's list first: when memory runs out there, the
  // source keeps every event it had.
  if (sourceOwner != owner && !InsertIntoOwnerList(owner, moved)) return;
  // Fits in place, as kept never holds more events than the list did. The list is dereferenced
  // again because the insertion above may have moved memory.
  if (!kept.empty()) std::memcpy(TbHandleDeref(sourceList), kept.data(), kept.size() * sizeof(AutomationEvent));
  TbHandleResize(sourceList, int32_t(kept.size()) * kAutomationEventSize);
  // Within one owner the moved events go in last; earlier, the rewrite above would overwrite them.
  if (sourceOwner == owner) InsertIntoOwnerList(owner, moved);
}

}  // namespace

// The snapshot's instances must already be unlinked from their rack, since their next pointers are
// rewritten here and a rack still holding them would be broken.
void AppendChainToOwner(Handle owner, Handle sourceOwner, Handle snapshot) {
  AudioChannelData* data = AudioChannelDataOf(owner);
  int32_t count = 0;
  PluginChainSnapshotEntry* entries = SnapshotEntries(snapshot, &count);
  if (data == nullptr || count == 0) return;
  auto* head = reinterpret_cast<PluginInstance*>(uintptr_t(data->rack));
  PluginInstance* const ownerHead = head;
  PluginInstance** link = &head;
  int32_t firstNewPosition = 0;
  while (*link != nullptr) link = &(*link)->next, ++firstNewPosition;
  for (int32_t i = 0; i < count; ++i) {
    *link = entries[i].instance;
    link = &(*link)->next;
  }
  *link = nullptr;
  data->rack = uint64_t(uintptr_t(head));
  // The whole rack takes the head's chainValue; in a rack that was empty, that is the first
  // appended instance's own.
  LinkChainToOwner(head, head->chainValue, owner);

  // A first instance whose output goes nowhere plays where the owner's rack
  // plays; in an empty rack, through the default device.
  PluginInstance* first = entries[0].instance;
  uint8_t channel = 0, kind = 0, extra = 0;
  GetPluginOutputRouting(first, 0, &channel, &kind, &extra, true);
  if (kind == kPinNotRouted) {
    channel = 0, kind = uint8_t(gAudioDeviceType), extra = 0;
    if (ownerHead != nullptr) GetPluginOutputRouting(ownerHead, 0, &channel, &kind, &extra, false);
    first->pinChannels[0] = channel;
    first->pinKinds[0] = kind;
    first->pinExtras[0] = extra;
  }
  // The instances still in the source rack (its moved ones are unlinked).
  const AudioChannelData* source = AudioChannelDataOf(sourceOwner);
  // Within one owner the rack already includes the appended instances, so the length from before
  // the append is used.
  const int32_t staying = sourceOwner == owner ? firstNewPosition
                          : source != nullptr ? CountPluginChain(reinterpret_cast<PluginInstance*>(uintptr_t(source->rack)))
                                              : 0;
  CarryParameterAutomation(owner, sourceOwner, entries, count, firstNewPosition, staying);
}

namespace {

bool OutputDriverExists(uint8_t deviceType) {
  for (int32_t slot = 0; slot < kTrackOutputDrivers; ++slot) {
    const AudioDriverOps* driver = gAudioEngine.GetTrackOutputDriver(slot);
    if (driver != nullptr && gAudioEngine.AudioDriverDeviceType(driver) == deviceType) return true;
  }
  return false;
}

}  // namespace

OSErr GetPluginOutputRouting(const PluginInstance* instance, int32_t pin, uint8_t* channel, uint8_t* kind,
                             uint8_t* extra, bool checked) {
  if (pin < 0 || pin >= kPluginMaxPins) return kErrParam;
  *channel = instance->pinChannels[pin];
  *kind = instance->pinKinds[pin];
  *extra = instance->pinExtras[pin];
  // Changes only the reported kind, not the instance's stored routing, so an output whose driver
  // comes back plays there again.
  if (checked && (*kind == 0 || !OutputDriverExists(*kind))) *kind = kPinNotRouted;
  return noErr;
}

void ForEachPluginOutput(PluginInstance* instance, PluginOutputFn callback, void* context) {
  if (instance == nullptr) return;
  for (int32_t pin = 0; pin < instance->pinCount && pin < kPluginMaxPins; ++pin)
    callback(context, pin, instance->pinKinds[pin], instance->pinChannels[pin], instance->pinExtras[pin]);
}

int8_t AccessPluginSlotTables(PluginInstance* instance, int8_t value, int32_t position, uint8_t* companion,
                              bool set) {
  // An outside position reads as 0, just like a stored 0, and leaves companion unwritten.
  if (position < 0 || position >= kPluginSlotTableSize) return 0;
  if (set) {
    instance->slotTableA[position] = value;
    if (companion != nullptr) instance->slotTableB[position] = *companion;
  }
  if (companion != nullptr) *companion = instance->slotTableB[position];
  return instance->slotTableA[position];
}

bool AccessPluginMidiOutput(PluginInstance* instance, int32_t* port, int32_t* kind, int32_t* extra, bool set) {
  if (set) {
    // Only a change of kind is reported; a new port of the same kind returns false.
    const bool changed = instance->midiOutputKind != *kind;
    instance->midiOutputPort = *port;
    instance->midiOutputKind = *kind;
    instance->midiOutputExtra = *extra;
    return changed;
  }
  // An instance held only by snapshots is out of every rack: its output
  // reads as kind 5 on the low byte of its port.
  const bool lentOnly = instance->useCount == instance->lentCount;
  *port = lentOnly ? (instance->midiOutputPort & 0xFF) : instance->midiOutputPort;
  *kind = lentOnly ? 5 : instance->midiOutputKind;
  *extra = instance->midiOutputExtra;
  return false;
}

namespace {

constexpr int16_t kMiscNoneEntry = 23;  // "None"

// The output port record an assignment's text names, or null.
MidiPort* OutputPortNamed(ConstStringPtr text) {
  int16_t id = 0;
  // The name leads to an id and the id to a table index, and either lookup may fail.
  if (text[0] == 0 || !FindPortByName(text, &id)) return nullptr;
  bool found = false;
  const int32_t index = FindPortById(id, &found);
  return found ? PortTableEntry(index) : nullptr;
}

// What a port is shown as: its name, or "None" without a port.
void GetPortDisplayName(const MidiPort* port, StringPtr name) {
  if (port == nullptr) {
    GetMiscString(kMiscNoneEntry, name);
    return;
  }
  // Limits the length byte to the field's size, so a bad length cannot read past the name.
  const uint8_t length = std::min<uint8_t>(port->name[0], sizeof port->name - 1);
  name[0] = length;
  std::memcpy(name + 1, port->name + 1, length);
}

}  // namespace

// The buffer needs 256 bytes: up to 255 characters and the closing zero. With no port set it
// returns null and leaves an empty string.
char* ResolveMidiOutputTarget(char* buffer, PluginInstance* instance, bool useStored) {
  buffer[0] = 0;
  int32_t port = 0, kind = 0, extra = 0;
  AccessPluginMidiOutput(instance, &port, &kind, &extra, false);
  if (port == 0) return nullptr;
  const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  Str255 listName = {0};
  if (entry != nullptr) CopyPascalStringMax(entry->name, listName, int16_t(sizeof entry->name - 1));
  Str255 text = {0};
  const uint8_t noName[1] = {0};
  if (!useStored) {
    // The first pass, without a port name, yields the text that identifies the port; the record
    // found is stored for later useStored calls. The second pass builds the text again with the
    // port's display name.
    gWindows.GetOutputName(listName, port, text, kind, noName, -1, 0);
    instance->midiOutputTarget = OutputPortNamed(text);
  }
  Str255 shown;
  GetPortDisplayName(static_cast<const MidiPort*>(instance->midiOutputTarget), shown);
  gWindows.GetOutputName(listName, port, text, kind, shown, -1, 0);
  std::memcpy(buffer, text + 1, text[0]);
  buffer[text[0]] = 0;
  return buffer;
}
