// The soft-synth port table: built and changed on the user-interface
// thread; the engine reaches a port's ring and instrument through its node.
#include "plugins/synth_ports.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_packet.h"
#include "midi/ports/port_table.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_service.h"
#include "plugins/unique_names.h"
#include "plugins/vst2.h"

// Keeps one locked block of port records, each tying a port number to the head of a rack and to
// the place of that rack: an aux, a main output or a track of a section. RebuildSynthPorts drops
// the table and fills it again from tracks, output channels and the metronome, in that order,
// through AssignSynthPort. Lookups walk the records from the start. SendToSynthPorts copies MIDI
// into the rings of matching visible ports, while code that resizes the table or swaps a ring
// holds a TableChange to keep senders out.
Handle gSynthPorts = 0;
int32_t gSynthPortCount = 0;
Handle gMetronomeChannelData = 0;

namespace {

// Live MIDI reaches the table from the MIDI threads while the user-
// interface thread may resize it or take a ring away: a sender counts
// itself in and sends only while no change is under way; a change waits
// until every sender that saw the old table has left.
std::atomic<int32_t> gRingSenders{0};
// Both atomics use the default sequentially consistent order. A sender raises its count and then
// reads this flag; a change raises the flag and then reads the count, so at least one of them sees
// the other. With weaker orders both could miss.
std::atomic<uint8_t> gTableChanging{0};

// Changes nest (the user-interface thread only).
int32_t gChangeDepth = 0;

class TableChange {
 public:
  TableChange() {
    // A nested change returns at once, because the outermost one has already waited for the
    // senders to leave.
    if (gChangeDepth++ > 0) return;
    // The flag goes up before the wait, so that senders arriving later back out and the count can
    // reach 0. A change must not start inside SendToSynthPorts on the same thread: it would wait
    // for its own count.
    gTableChanging.store(1);
    while (gRingSenders.load() != 0) std::this_thread::yield();
  }
  ~TableChange() {
    // Only the outermost change lets senders in again. RebuildSynthPorts, AssignSynthPort and
    // AppendPort nest three deep, and the table stays closed until the first of them returns.
    if (--gChangeDepth == 0) gTableChanging.store(0);
  }
  // A copy would lower the depth in its destructor without having raised it.
  TableChange(const TableChange&) = delete;
  TableChange& operator=(const TableChange&) = delete;
};

constexpr int32_t kPortSize = int32_t(sizeof(SynthPort));
constexpr int32_t kLongestPortName = 31;
constexpr int32_t kNoSubsectionRef = 64;
// Before this version a track port kept its section's slot in the use-count
// field and its section number was 0.
constexpr int32_t kSectionNumberVersion = 0x622;

AudioChannelData* ChannelDataOf(Handle data) {
  return data != 0 ? static_cast<AudioChannelData*>(TbHandleDeref(data)) : nullptr;
}

// Reads the rack field as a chain pointer without testing the flags; HoldsInstrumentRack tests
// them first, because a stored block in that field is no instance.
PluginInstance* RackHead(Handle data) {
  const AudioChannelData* d = ChannelDataOf(data);
  if (d == nullptr) return nullptr;
  uint64_t rack = 0;
  std::memcpy(&rack, reinterpret_cast<const uint8_t*>(d) + kAudioDataRack, sizeof rack);
  return reinterpret_cast<PluginInstance*>(uintptr_t(rack));
}

// A rack that plays MIDI: flag bit 3 and a chain whose head is live (a rack
// still stored as a block is no chain yet).
bool HoldsInstrumentRack(Handle data) {
  const AudioChannelData* d = ChannelDataOf(data);
  if (d == nullptr) return false;
  const uint8_t flags = reinterpret_cast<const uint8_t*>(d)[kAudioDataFlags];
  return (flags & kAudioDataAudioCapable) != 0 && (flags & kAudioDataRackBits) == 0 && RackHead(data) != nullptr;
}

// The name a new port shows: the rack's first instrument's, else "--".
void InstrumentName(PluginInstance* head, StringPtr name) {
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    // Either a VST 2 effect with the synth flag or a CLAP plug-in with note ports counts; effects
    // ahead of it in the chain are passed over.
    const bool instrument = (p->effect != nullptr && (p->effect->flags & effFlagsIsSynth) != 0) ||
                            (p->clapPlugin != nullptr && p->extNotePorts != nullptr);
    if (!instrument) continue;
    // A VST 2 instrument has no name of its own: its list entry names it.
    Str255 shown;
    GetPluginDisplayName(shown, p, kPluginNameListed);
    // An instrument with an empty name ends the search, even if another follows, and the port gets
    // "--".
    if (shown[0] == 0) break;
    // 31 characters and the length byte fill the 32-byte name of a port.
    name[0] = uint8_t(std::min<size_t>(shown[0], kLongestPortName));
    std::memcpy(name + 1, shown + 1, name[0]);
    return;
  }
  name[0] = 2;
  name[1] = name[2] = '-';
}

// Changes the name until no port shows it; a name that cannot be made
// longer stays as it is.
void MakePortNameUnique(StringPtr name) {
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    if (!PStringEqual(SynthPortAt(i)->name, name)) continue;
    // A changed name may now equal one already passed, so the walk starts over: the loop's
    // increment turns -1 into 0. When the name could not be changed the walk goes on, which lets
    // the loop end.
    if (MakeUniqueName(name)) i = -1;
  }
}

// The resize may move the records, so a SynthPort pointer taken before this call must be looked up
// again after it.
SynthPort* AppendPort() {
  const TableChange change;
  TbHandleUnlock(gSynthPorts);
  TbHandleResize(gSynthPorts, (gSynthPortCount + 1) * kPortSize);
  TbHandleLock(gSynthPorts);
  if (TbMemoryLastError() != noErr) return nullptr;
  // The count grows only after the resize succeeded, so a failure leaves the table describing its
  // old records. With 3 ports the new one gets index 3 and the count becomes 4.
  SynthPort* port = SynthPortAt(gSynthPortCount++);
  std::memset(static_cast<void*>(port), 0, sizeof *port);
  return port;
}

int32_t SmallestFreeNumber() {
  for (int32_t n = 1;; ++n) {
    // Mask 0 finds hidden ports too, so their numbers are not given out again: with 1, 2 and a
    // hidden 3 in the table the result is 4.
    if (FindSynthPortById(n, 0) == nullptr) return n;
  }
}

void FillPortFromChannel(SynthPort* port, Handle channelData, int32_t number, int32_t mixerChannel) {
  PluginInstance* head = RackHead(channelData);
  port->instance = head;
  port->kind = kSynthPortKind;
  port->useCount = 1;
  port->number = uint32_t(number);
  if (AudioChannelData* d = ChannelDataOf(channelData)) d->chainByte = uint8_t(number);
  // The number is kept in the port, the channel data and the rack's head. RebuildSynthPorts reads
  // it back from the head, which is how an output's rack asks for its old number.
  if (head != nullptr) head->synthPortId = uint8_t(number);
  if (mixerChannel >= 0) {
    // With 2 main outputs, mixer channel 1 gives auxIndex -1 and mainOutputPlus1 2, while channel
    // 3 gives auxIndex 1 and mainOutputPlus1 4. Both fields are set for an aux, so readers must
    // test auxIndex first.
    port->auxIndex = mixerChannel - gMainOutputCount;
    port->mainOutputPlus1 = uint8_t(mixerChannel + 1);
  } else {
    port->auxIndex = -1;
    port->mainOutputPlus1 = 0;
    // The place is taken from the current section and track, so the caller must have selected the
    // ones that own channelData.
    port->sectionNumber = int16_t(gCurrentSectionIndex);
    port->trackIndex = uint16_t(GetCurrentTrackIndex());
    port->subsectionRef = uint16_t(gCurrentSubsectionRef >= 0 ? gCurrentSubsectionRef : kNoSubsectionRef);
    port->subsectionTrack = uint8_t(gCurrentTrackNumber);
  }
}

// Port 254 shows the metronome's instrument under its own name unless the
// name already begins with 'M'.
void NameMetronomePort(SynthPort* port) {
  if (port->name[0] > 0 && port->name[1] == 'M') return;
  InstrumentName(RackHead(gMetronomeChannelData), port->name);
}

// Unhides and renames port 254 and gives it the instrument while the
// metronome has a channel, creates it when it is missing, and hides it
// while there is none.
void SettleMetronomePort() {
  SynthPort* port = FindSynthPortById(kMetronomeSynthPort, 0);
  if (gMetronomeChannelData == 0) {
    if (port != nullptr) port->flags |= kSynthPortHidden;
    return;
  }
  if (port != nullptr) {
    port->flags &= uint16_t(~kSynthPortHidden);
    NameMetronomePort(port);
    port->instance = RackHead(gMetronomeChannelData);
    return;
  }
  const int32_t section = gCurrentSectionIndex;
  const int32_t track = GetCurrentTrackIndex();
  int32_t number = kMetronomeSynthPort;
  AssignSynthPort(gMetronomeChannelData, &number, -1);
  // FillPortFromChannel has just tied the port to the current section. Section -1 unties it, and
  // GetSynthPortChannelData then answers with the metronome's own channel data.
  if (SynthPort* made = FindSynthPortById(kMetronomeSynthPort, kSynthPortHidden)) made->sectionNumber = -1;
  if (section < SectionSlotCount() && gSectionHandles[section] != 0) {
    SelectSectionByIndex(section);
    SetCurrentTrackIndex(track);
  }
}

void AssignTrackPort(void*) {
  const Handle data = gCurrentTrack->audioData;
  if (!HoldsInstrumentRack(data)) return;
  // A track without a port asks for 1. If a visible port already has that number, AssignSynthPort
  // picks the smallest free one, say 2, and the track stores what it was given.
  int32_t number = gCurrentTrack->outputPort != 0 ? gCurrentTrack->outputPort : 1;
  if (AssignSynthPort(data, &number, -1) == noErr && number > 0) gCurrentTrack->outputPort = uint8_t(number);
}

void AssignSectionPorts(void*) { ForEachTrack(AssignTrackPort, nullptr); }

void DisposeTable() {
  const TableChange change;
  if (gSynthPorts != 0) TbHandleDispose(gSynthPorts);
  gSynthPorts = 0;
  gSynthPortCount = 0;
}

// The byte of an old record's use count that named its section slot.
void TakeSectionFromSlot(SynthPort* port) {
  if (port->auxIndex >= 0 || port->sectionNumber != 0) return;
  const int32_t slot = port->useCount;
  // An old track port with section number 0 and use count 3 gets section 3, provided that slot
  // holds a section; otherwise it keeps 0.
  if (slot < SectionSlotCount() && gSectionHandles[slot] != 0) port->sectionNumber = int16_t(slot);
}

void DeliverToSynthPort(const MidiPacket* packet, uint8_t number) {
  PluginMidiEvent event{};
  event.type = kPluginMidiEventType;
  event.byteSize = sizeof(PluginMidiEvent);
  std::memcpy(event.midiData, packet->data, 3);
  SendToSynthPorts(&event, number);
}

}  // namespace

// The pointer is good only until the table is resized or disposed of.
SynthPort* SynthPortAt(int32_t index) {
  if (gSynthPorts == 0 || index < 0 || index >= gSynthPortCount) return nullptr;
  return static_cast<SynthPort*>(TbHandleDeref(gSynthPorts)) + index;
}

// *number goes in as a wish and comes out as the number given. A negative wish takes the smallest
// free number, a hidden port with that number is used again, a visible one sends the caller to the
// smallest free number, and an unknown number gets a new port of its own. Callers should use
// *number only after noErr.
OSErr AssignSynthPort(Handle channelData, int32_t* number, int32_t mixerChannel) {
  const TableChange change;
  if (gSynthPorts == 0) {
    // An empty block comes first because AppendPort can only resize an existing one.
    gSynthPorts = TbHandleNewZeroed(0);
    if (gSynthPorts == 0) return TbMemoryLastError() != noErr ? TbMemoryLastError() : kErrMemFull;
    TbHandleLock(gSynthPorts);
  }
  SynthPort* port = nullptr;
  if (*number >= 0) {
    SynthPort* existing = FindSynthPortById(*number, 0);
    if (existing != nullptr && (existing->flags & kSynthPortHidden) != 0) {
      port = existing;
      // A port that is used again keeps its ring and its name; only the metronome's name is looked
      // at anew.
      port->flags &= uint16_t(~kSynthPortHidden);
      if (*number == kMetronomeSynthPort) NameMetronomePort(port);
    } else if (existing != nullptr) {
      *number = -1;
    }
  }
  if (port == nullptr) {
    if (*number < 0) *number = SmallestFreeNumber();
    uint8_t name[32] = {};
    InstrumentName(RackHead(channelData), name);
    // Settled before the record joins the table, so the name is compared with other ports only.
    MakePortNameUnique(name);
    port = AppendPort();
    if (port == nullptr) return TbMemoryLastError() != noErr ? TbMemoryLastError() : kErrMemFull;
    std::memcpy(port->name, name, sizeof name);
  }
  FillPortFromChannel(port, channelData, *number, mixerChannel);
  if (mixerChannel >= 0) {
    if (PluginInstance* head = RackHead(channelData)) head->synthPortId = uint8_t(*number);
  }
  return noErr;
}

void RebuildSynthPorts() {
  const TableChange change;
  // New records start with a null ring, so a port takes no MIDI after a rebuild until
  // SetSynthPortRing has given it one.
  DisposeTable();
  // Tracks come first and so have first claim on the numbers; an output whose old number is
  // already taken by then gets another.
  ForEachSection(AssignSectionPorts, nullptr);
  const int32_t lastChannel = gMainOutputCount + gAuxChannelCount;
  for (int32_t channel = 0; channel < lastChannel; ++channel) {
    const OutputChannel* output = GetOutputRecord(channel);
    if (output == nullptr || !HoldsInstrumentRack(output->audioData)) continue;
    // A clone shares its original's rack and plays through its port.
    if ((ChannelDataOf(output->audioData)->flags & kAudioDataNotTrackSlot) == 0) continue;
    PluginInstance* head = RackHead(output->audioData);
    // HoldsInstrumentRack has made sure there is a head. Its 0 means that no number was given yet,
    // and -1 asks for the smallest free one.
    int32_t number = head->synthPortId != 0 ? head->synthPortId : -1;
    AssignSynthPort(output->audioData, &number, channel);
  }
  SettleMetronomePort();
}

void RebuildSynthPortsIfNeeded(int32_t force) {
  if (gQuitRequested) return;
  // A nonzero value narrows the work: the table is then rebuilt only if the metronome has a
  // channel and its port is missing, hidden or holds another instance than the rack's head. With 0
  // the rebuild always follows.
  if (force != 0) {
    const SynthPort* port = FindSynthPortById(kMetronomeSynthPort, kSynthPortHidden);
    const bool changed = gMetronomeChannelData != 0 && (port == nullptr || RackHead(gMetronomeChannelData) == nullptr ||
                                                         port->instance != RackHead(gMetronomeChannelData));
    if (!changed) return;
  }
  RebuildSynthPorts();
}

// The mask names flags that must be clear: 0 accepts hidden ports as well, kSynthPortHidden passes
// them over.
SynthPort* FindSynthPortById(int32_t number, uint32_t flagMask) {
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    if (int32_t(port->number) == number && (port->flags & flagMask) == 0) return port;
  }
  return nullptr;
}

// Compares only the instance stored in the port; GetPluginSynthPortId also finds those further
// down the chain.
SynthPort* FindSynthPortByInstance(const PluginInstance* instance) {
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    if (port->instance == instance && (port->flags & kSynthPortHidden) == 0) return port;
  }
  return nullptr;
}

uint32_t GetSynthPortInstance(uint8_t number) {
  const SynthPort* port = FindSynthPortById(number, kSynthPortHidden);
  return port != nullptr && port->instance != nullptr ? port->instance->instanceId : 0;
}

uint32_t GetSynthPortIdentity(uint8_t number) {
  const SynthPort* port = FindSynthPortById(number, kSynthPortHidden);
  const PluginInstance* synth = port != nullptr ? port->instance : nullptr;
  if (synth == nullptr) return 0;
  // A shell member is known by its member id; the list entry keeps the id
  // the plug-in reported (a CLAP plug-in's from its descriptor's id).
  if (const PluginListEntry* entry = PluginEntryAt(synth->listIndex); entry != nullptr && entry->uniqueId != 0)
    return entry->uniqueId;
  if (synth->shellId != 0) return uint32_t(synth->shellId);
  return synth->effect != nullptr ? uint32_t(synth->effect->uniqueID) : 0;
}

int32_t GetPluginSynthPortId(uint32_t instanceId) {
  // 0 stands for no instance, as in the result of GetSynthPortInstance.
  if (instanceId == 0) return -1;
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    const SynthPort* port = SynthPortAt(i);
    if ((port->flags & kSynthPortHidden) != 0) continue;
    for (const PluginInstance* p = port->instance; p != nullptr; p = p->next)
      if (p->instanceId == instanceId) return int32_t(port->number);
  }
  return -1;
}

// Expects an index of 0 or more: track ports store -1, so -1 would find the first visible one of
// them.
SynthPort* FindSynthPortByAux(int32_t auxIndex) {
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    if (port->auxIndex == auxIndex && (port->flags & kSynthPortHidden) == 0) return port;
  }
  return nullptr;
}

// Finds another visible port of the same name, or gives the number back. If port 3 is hidden and a
// visible port 5 shares its name, 3 becomes 5.
int32_t FindSynthPortIdByName(int32_t number) {
  const SynthPort* own = FindSynthPortById(number, 0);
  if (own == nullptr) return number;
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    const SynthPort* port = SynthPortAt(i);
    if (port != own && (port->flags & kSynthPortHidden) == 0 && PStringEqual(port->name, own->name))
      return int32_t(port->number);
  }
  return number;
}

SynthPort* GetCurrentTrackSynthPort() {
  if (!HasCurrentTrack()) return nullptr;
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, gCurrentTrack);
  // The type is tested because the number alone does not tell a soft-synth port from a port of
  // another device type.
  return type == kDeviceTypeSoftSynth ? FindSynthPortById(port, kSynthPortHidden) : nullptr;
}

PluginInstance* SynthPortInstrument(SynthPort* port) { return port != nullptr ? port->instance : nullptr; }

SynthPortTarget GetSynthPortTarget(const SynthPort* port) {
  SynthPortTarget target;
  // Tested before mainOutputPlus1, which an aux port has set too.
  if (port->auxIndex >= 0) {
    target.kind = kAssignAux;
    target.channel = port->auxIndex;
  } else if (port->mainOutputPlus1 != 0) {
    target.kind = kAssignTrackMainOutput;
    target.channel = port->mainOutputPlus1 - 1;
  } else {
    target.channel = port->trackIndex;
    target.section = port->sectionNumber;
  }
  return target;
}

Handle GetSynthPortChannelData(const SynthPort* port, Handle* section) {
  if (port == nullptr) return 0;
  const SynthPortTarget target = GetSynthPortTarget(port);
  if (target.kind == kAssignAux) {
    const OutputChannel* bus = GetOutputRecord(gMainOutputCount + target.channel);
    return target.channel < gAuxChannelCount && bus != nullptr ? bus->audioData : 0;
  }
  if (target.kind == kAssignTrackMainOutput) {
    const OutputChannel* output = GetOutputRecord(target.channel);
    return target.channel < gMainOutputCount && output != nullptr ? output->audioData : 0;
  }
  if (target.section < 0) return port->number == uint32_t(kMetronomeSynthPort) ? gMetronomeChannelData : 0;
  if (target.section >= SectionSlotCount()) return 0;
  const Handle block = gSectionHandles[target.section];
  if (block == 0) return 0;
  auto* s = static_cast<Section*>(TbHandleDeref(block));
  // The walk below steps from record to record without a bound of its own, so an index past the
  // last track must be turned away here.
  if (target.channel >= s->trackCount) return 0;
  Track* t = SectionFirstTrack(s);
  for (int32_t i = 0; i < target.channel; ++i) t = NextTrackRecord(t);
  // Written only when a track is found; the caller must set a value beforehand to tell the other
  // cases apart.
  if (section != nullptr) *section = block;
  return t->audioData;
}

// Tries the port's channel, then the track's own, then the current output's. *port is the track's
// port even when the data comes from one of the later choices.
Handle GetCurrentAudioChannelData(SynthPort** port, bool followPort) {
  SynthPort* own = GetCurrentTrackSynthPort();
  if (port != nullptr) *port = own;
  if (followPort && own != nullptr) {
    if (const Handle data = GetSynthPortChannelData(own, nullptr)) return data;
  }
  if (HasCurrentTrack() && gCurrentTrack->audioData != 0) return gCurrentTrack->audioData;
  const OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  return channel != nullptr ? channel->audioData : 0;
}

void SetMetronomePortSection(bool tie) {
  if (SynthPort* port = FindSynthPortById(kMetronomeSynthPort, 0)) {
    port->sectionNumber = int16_t(tie ? gCurrentSectionIndex : -1);
  }
}

int32_t BindInstanceToSynthPort(PluginInstance* instance, int32_t number) {
  const TableChange change;
  SynthPort* port = FindSynthPortById(number, 0);
  if (port == nullptr) return 0;
  // Bit 0 is forced on so that a found port never returns 0, which means no such port: flags of 4
  // come back as 5.
  const int32_t old = port->flags | 1;
  port->instance = instance;
  ++port->useCount;
  if (instance != nullptr) {
    port->flags &= uint16_t(~kSynthPortHidden);
  } else {
    port->flags |= kSynthPortHidden;
  }
  return old;
}

bool PostToSynthPortRing(SynthPort* port, const PluginMidiEvent* event) {
  // Pairs with the release store in SetSynthPortRing, so the ring's contents are visible along
  // with its pointer.
  SynthInputRing* ring = port != nullptr ? __atomic_load_n(&port->ring, __ATOMIC_ACQUIRE) : nullptr;
  if (ring == nullptr || ring->entries == nullptr) return false;
  // Whoever raises the count from 0 owns the ring; the others take their 1 back and try again.
  while (ring->lock.fetch_add(1, std::memory_order_acquire) != 0) {
    ring->lock.fetch_sub(1, std::memory_order_relaxed);
    std::this_thread::yield();
  }
  const uint32_t write = ring->writeIndex.load(std::memory_order_relaxed);
  const uint32_t next = (write + 1) % kSynthRingEntries;
  // One entry stays unused, since equal indexes mean an empty ring. A full ring loses the new
  // event and the result is false.
  const bool full = next == ring->readIndex.load(std::memory_order_acquire);
  if (!full) {
    PluginMidiEvent& entry = ring->entries[write];
    entry = PluginMidiEvent{};
    entry.type = kPluginMidiEventType;
    entry.byteSize = sizeof(PluginMidiEvent);
    entry.midiData[0] = event->midiData[0];
    entry.midiData[1] = event->midiData[1];
    // A third byte outside 0 to 127 becomes 0: 127 stays, 200 turns into 0. The cast keeps a
    // negative char from passing as small.
    entry.midiData[2] = uint8_t(event->midiData[2]) >= 128 ? 0 : event->midiData[2];
    entry.flags = event->flags & 2;
    // Stored after the entry is filled, so a reader that acquires the new index finds the whole
    // event.
    ring->writeIndex.store(next, std::memory_order_release);
  }
  // Subtracts instead of storing 0, because a waiting sender may have its own 1 in the count at
  // this moment.
  ring->lock.fetch_sub(1, std::memory_order_release);
  return !full;
}

void SendToSynthPorts(const PluginMidiEvent* event, int32_t number) {
  gRingSenders.fetch_add(1);
  // An event that arrives during a change is dropped, not held back.
  if (gTableChanging.load() == 0) {
    for (int32_t i = 0; i < gSynthPortCount; ++i) {
      SynthPort* port = SynthPortAt(i);
      if ((port->flags & kSynthPortHidden) != 0) continue;
      // Number 0 reaches every visible port with a nonzero number, the metronome's included; any
      // other number reaches the first visible port that has it.
      if (number != 0 ? int32_t(port->number) == number : port->number != 0) PostToSynthPortRing(port, event);
      if (number != 0 && int32_t(port->number) == number) break;
    }
  }
  gRingSenders.fetch_sub(1);
}

void SetSynthPortRing(SynthPort* port, SynthInputRing* ring) {
  // Waits for the senders counted in, so afterwards no SendToSynthPorts call still writes to the
  // old ring. A direct call of PostToSynthPortRing is not counted and gets no such wait.
  const TableChange change;
  __atomic_store_n(&port->ring, ring, __ATOMIC_RELEASE);
}

int32_t GetNthSynthPortId(int32_t n, bool withMetronome) {
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    const SynthPort* port = SynthPortAt(i);
    if ((port->flags & kSynthPortHidden) != 0) continue;
    if (port->number == uint32_t(kMetronomeSynthPort) && !withMetronome) continue;
    // n counts from 0 over the ports not passed over: with 1, a hidden 2 and 5, n = 1 gives 5.
    if (n-- == 0) return int32_t(port->number);
  }
  return -1;
}

int32_t CountSynthPorts(bool withMetronome) {
  int32_t count = 0;
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    const SynthPort* port = SynthPortAt(i);
    if (port->number == uint32_t(kMetronomeSynthPort) &&
        (!withMetronome || (port->flags & kSynthPortHidden) != 0 || gMetronomeChannelData == 0))
      continue;
    ++count;
  }
  return count;
}

void RefreshSynthPortCount() { gSynthPortCount = gSynthPorts != 0 ? TbHandleSize(gSynthPorts) / kPortSize : 0; }

// An unknown number leaves the name untouched, so the caller should fill it first.
StringPtr GetSynthPortName(int32_t number, StringPtr name) {
  const SynthPort* port = FindSynthPortById(number, 0);
  if (port == nullptr) return name;
  CopyPascalStringMax(port->name, name, kLongestPortName);
  if ((port->flags & kSynthPortHidden) != 0) BracketName(name);
  return name;
}

int32_t SetSynthPortsAutoBypass(int32_t auxIndex, bool force) {
  if (auxIndex < 0 || auxIndex >= gAuxChannelCount) return 0;
  OutputChannel* bus = GetOutputRecord(gMainOutputCount + auxIndex);
  if (bus == nullptr) return 0;
  const AudioChannelData* data = ChannelDataOf(bus->audioData);
  PluginInstance* head = RackHead(bus->audioData);
  // A clone plays its original's rack, which its original looks after.
  if (head == nullptr || (data->flags & kAudioDataNotTrackSlot) == 0) return 0;
  if (force) bus->flags |= kOutputAutoBypass;
  // Without automatic bypass nothing is changed and the head's present state is reported.
  if ((bus->flags & kOutputAutoBypass) == 0) return head->bypassed;
  const SynthPort* port = FindSynthPortByAux(auxIndex);
  struct Search {
    // An aux without a port searches for nothing, found stays false and its rack is bypassed.
    int32_t number;
    bool found;
  } search{port != nullptr ? int32_t(port->number) : -1, false};
  if (port != nullptr) {
    ForEachSongTrack(
        [](Track* track, void* context) {
          auto* s = static_cast<Search*>(context);
          int32_t number = 0, type = 0, channel = 0;
          GetTrackOutput(0, &number, &type, &channel, track);
          if (type == kDeviceTypeSoftSynth && number == s->number) s->found = true;
        },
        &search);
  }
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    // Touches only instances in the wrong state: with no track playing the port, an active one is
    // bypassed and a bypassed one is left alone.
    if ((p->bypassed != 0) != !search.found) SetPluginBypass(p, !search.found, kBypassMarkChanged);
  }
  return head->bypassed;
}

void HideUnusedSynthPorts() {
  const TableChange change;
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    // FixSynthPortsForOldDocument sets the counts to 0 and BindInstanceToSynthPort raises them, so
    // this hides the ports nothing was bound to in between.
    if (port->number != uint32_t(kMetronomeSynthPort) && port->useCount == 0) port->flags |= kSynthPortHidden;
  }
}

// Serves reading and writing alike. Single bytes and the name need no swap, and the run-time
// pointers are cleared by the callers.
void SwapSynthPortRecords(Handle block) {
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDerefSized(block, &size));
  if (bytes == nullptr) return;
  for (int32_t at = 0; at + kPortSize <= size; at += kPortSize) {
    for (size_t field : {offsetof(SynthPort, kind), offsetof(SynthPort, number), offsetof(SynthPort, auxIndex),
                         offsetof(SynthPort, unused56)})
      SwapField32(bytes + at, field);
    for (size_t field : {offsetof(SynthPort, flags), offsetof(SynthPort, trackIndex), offsetof(SynthPort, useCount),
                         offsetof(SynthPort, subsectionRef), offsetof(SynthPort, sectionNumber)})
      SwapField16(bytes + at, field);
  }
}

// Takes over the block on every path: it becomes the table or is disposed of, and the caller must
// not use it again. The previous table is gone even when reading fails.
OSErr ReadSynthPorts(Handle block, int32_t version) {
  const TableChange change;
  DisposeTable();
  const int32_t stored = StoredSynthPortSize(version);
  const int32_t size = block != 0 ? TbHandleSize(block) : 0;
  if (size % stored != 0) {
    if (block != 0) TbHandleDispose(block);
    SettleMetronomePort();
    return kErrRecordBadSize;
  }
  const int32_t count = size / stored;
  if (count > 0 && stored != kPortSize) {
    Handle widened = TbHandleNewZeroed(count * kPortSize);
    if (widened == 0) {
      TbHandleDispose(block);
      return kErrMemFull;
    }
    const auto* from = static_cast<const uint8_t*>(TbHandleDeref(block));
    auto* to = static_cast<uint8_t*>(TbHandleDeref(widened));
    // The words at 48 and 56 of an older record meant something else.
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* record = to + i * kPortSize;
      // The shorter old record fills the front of the new one, and the fields after it stay zero.
      std::memcpy(record, from + i * stored, size_t(stored));
      std::memset(record + offsetof(SynthPort, unused48), 0, sizeof(uint32_t));
      std::memset(record + offsetof(SynthPort, unused56), 0, sizeof(uint32_t));
    }
    TbHandleDispose(block);
    block = widened;
  }
  if (count > 0) {
    gSynthPorts = block;
    gSynthPortCount = count;
    TbHandleLock(gSynthPorts);
    SwapSynthPortRecords(gSynthPorts);
    for (int32_t i = 0; i < count; ++i) {
      SynthPort* port = SynthPortAt(i);
      // Pointers read from a document belong to another run; they must be null before a lookup or
      // a sender can follow them.
      port->ring = nullptr;
      port->instance = nullptr;
    }
  } else if (block != 0) {
    TbHandleDispose(block);
  }
  // Comes after the pointers are cleared, since it gives the metronome's port its live instance.
  SettleMetronomePort();
  return noErr;
}

Handle CopySynthPortsForDocument(OSErr* status) {
  *status = noErr;
  // No ports gives 0 with noErr, which the caller can tell from a failed copy by *status.
  if (gSynthPortCount == 0) return 0;
  Handle copy = 0;
  if (TbHandleFromBytes(SynthPortAt(0), &copy, gSynthPortCount * kPortSize) != noErr || copy == 0) {
    *status = TbMemoryLastError() != noErr ? TbMemoryLastError() : kErrMemFull;
    return 0;
  }
  // The run-time pointers mean nothing outside this run.
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(copy));
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    // Clears from ring to the end of the record, so a field that is to be saved must lie before
    // ring.
    std::memset(bytes + i * kPortSize + offsetof(SynthPort, ring), 0, kPortSize - offsetof(SynthPort, ring));
  }
  SwapSynthPortRecords(copy);
  return copy;
}

void FixSynthPortsForOldDocument(int32_t version) {
  const TableChange change;
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    // Must come before the count is cleared, because the old section slot is read from it.
    if (version < kSectionNumberVersion) TakeSectionFromSlot(port);
    port->useCount = 0;
  }
}

namespace {
// A port that a track of the current section plays: its track index names
// a track there, which the other kinds of port leave unused.
bool IsCurrentSectionTrackPort(const SynthPort* port) {
  const SynthPortTarget target = GetSynthPortTarget(port);
  return target.kind == kAssignTrack && target.section == gCurrentSectionIndex;
}
}  // namespace

void FixSynthPortTrackIndexes(int32_t deletedIndex) {
  const TableChange change;
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    // With track 2 deleted, a port of track 5 moves to 4 and one of track 1 stays. The section
    // that lost the track must still be the current one.
    if (IsCurrentSectionTrackPort(port) && port->trackIndex > deletedIndex) --port->trackIndex;
  }
}

int32_t GetSynthPortTrack(int32_t number) {
  const SynthPort* port = FindSynthPortById(number, 0);
  if (port == nullptr || !IsCurrentSectionTrackPort(port)) return -1;
  // A port left over from a deleted track names no track at all.
  return gCurrentSection != nullptr && port->trackIndex < gCurrentSection->trackCount ? port->trackIndex : -1;
}

void WireSynthPorts() {
  gPluginHost.DeliverToSynthPort = DeliverToSynthPort;
  gPluginHost.RebuildSynthPortsIfNeeded = RebuildSynthPortsIfNeeded;
  gPluginHost.RebuildSynthPorts = RebuildSynthPorts;
  gPluginHost.ShiftSynthPortTrackIndexes = FixSynthPortTrackIndexes;
  gPluginHost.FindSynthPortById = FindSynthPortById;
  gPluginHost.ReadSynthPorts = ReadSynthPorts;
  gPluginHost.CopySynthPortsForDocument = CopySynthPortsForDocument;
  gPluginHost.GetSynthPortInstance = GetSynthPortInstance;
  gPluginHost.GetSynthPortIdentity = GetSynthPortIdentity;
  gPluginHost.GetPluginSynthPortId = GetPluginSynthPortId;
}

void HideSynthPortsOfInstance(const PluginInstance* instance) {
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    SynthPort* port = SynthPortAt(i);
    // The walk does not stop at the first match, as more than one port may hold the instance.
    if (port->instance != instance) continue;
    port->flags |= kSynthPortHidden;
    // Dropped as well as hidden, because lookups with mask 0 still return hidden ports.
    port->instance = nullptr;
  }
}
