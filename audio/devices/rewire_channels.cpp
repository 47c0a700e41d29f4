// The current device's event channels numbered as program MIDI channels:
// tracks play into a ReWire channel by that number, so a channel keeps its
// number across rebuilds while its bus, channel and name stay the same.
#include <array>
#include <cstring>

#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "core/pascal_strings.h"
#include "midi/ports/output_names.h"
#include "midi/ports/port_table.h"

RewireChannelDisplay gRewireChannelDisplay{};

namespace {

// Writes a Pascal string, a length byte and then the characters: "Bass" becomes 4 and four
// letters. The bounded length also copes with a name that fills its field without a terminator.
void CopyChannelName(const ReWireEventChannelInfo& info, uint8_t* name) {
  const size_t length = strnlen(info.name, sizeof info.name);
  name[0] = uint8_t(length);
  std::memcpy(name + 1, info.name, length);
}

// The comparison starts at the length byte, so "Bass" and "Bass 2" differ at once. Old entries
// that never got a number are passed over, as they have none to hand on.
const ReWireChannelEntry* PreviousEntry(const std::vector<ReWireChannelEntry>& previous, const ReWireChannelEntry& entry) {
  for (const ReWireChannelEntry& old : previous) {
    if (old.programChannel >= 0 && old.bus == entry.bus && old.channel == entry.channel &&
        std::memcmp(old.name, entry.name, size_t(entry.name[0]) + 1) == 0) {
      return &old;
    }
  }
  return nullptr;
}

void MapProgramChannel(const ReWireChannelEntry& entry) {
  gReWireMixer.busOfProgramChannel[size_t(entry.programChannel)] = uint16_t(entry.bus);
  gReWireMixer.channelOfProgramChannel[size_t(entry.programChannel)] = uint16_t(entry.channel);
}

}  // namespace

// Gives the number of used buses for the current device. 0 can mean a failure, which leaves the
// old table in place, or a table built for another device.
int32_t BuildReWireChannelTable(int16_t device) {
  ReWireMixerState& mixer = gReWireMixer;
  if (!mixer.open || device < 0 || size_t(device) >= mixer.handles.size()) return 0;
  const ReWireEntries& entries = mixer.library.entries;
  ReWireDeviceHandle handle = mixer.handles[size_t(device)];
  ReWireEventInfo eventInfo{};
  eventInfo.structSize = sizeof(ReWireEventInfo);
  if (entries.getEventInfo(handle, &eventInfo) != kReWireOk) return 0;
  // Numbering starts at 0 only without a valid table; a rebuild counts on, so newcomers first get
  // numbers not yet counted out.
  if (!mixer.haveChannelTable) mixer.channelCounter = 0;
  std::vector<ReWireChannelEntry> table;
  int32_t usedBuses = 0;
  for (int32_t bus = 0; bus <= kReWireLastListedBus; ++bus) {
    if (!ReWireBitSet(eventInfo.usedBuses, bus)) continue;
    ++usedBuses;
    ReWireEventBusInfo busInfo{};
    busInfo.structSize = sizeof(ReWireEventBusInfo);
    if (entries.getEventBusInfo(handle, uint16_t(bus), &busInfo) != kReWireOk) continue;
    for (int32_t channel = 0; channel < kReWireBusChannels; ++channel) {
      if (!ReWireBitSet(busInfo.usedChannels, channel)) continue;
      ReWireEventChannelInfo channelInfo{};
      channelInfo.structSize = sizeof(ReWireEventChannelInfo);
      if (entries.getEventChannelInfo(handle, uint16_t(bus), uint16_t(channel), &channelInfo) != kReWireOk) continue;
      ReWireChannelEntry entry{};
      entry.bus = bus;
      entry.channel = channel;
      entry.programChannel = -1;
      CopyChannelName(channelInfo, entry.name);
      // Unnamed channels are skipped before numbering, so they use up no program channel.
      if ((gReWireOptions & kReWireOptionAllChannels) == 0 && entry.name[0] == 0) continue;
      if (const ReWireChannelEntry* old = PreviousEntry(mixer.channels, entry)) {
        entry.programChannel = old->programChannel;
        entry.assigned = 1;  // kept
      } else if (mixer.channelCounter < kReWireProgramChannels) {
        entry.programChannel = mixer.channelCounter++;
      }
      table.push_back(entry);
    }
  }
  // A number kept from the previous table wins over the same number counted
  // on for a newcomer, which then takes the lowest free one below.
  std::array<bool, kReWireProgramChannels> held{};
  // Kept entries claim their numbers in the first pass, newcomers in the second. If a kept entry
  // holds 0 and the counter also gave 0 to a newcomer, the newcomer is reset to -1 and the loop
  // below gives it 1, if that is free.
  for (const bool kept : {true, false}) {
    for (ReWireChannelEntry& entry : table) {
      if (entry.programChannel < 0 || (entry.assigned != 0) != kept) continue;
      if (held[size_t(entry.programChannel)]) {
        entry.programChannel = -1;
        entry.assigned = 0;
        continue;
      }
      held[size_t(entry.programChannel)] = true;
      entry.assigned = 1;
      MapProgramChannel(entry);
    }
  }
  // With 0, 1 and 3 held, the next entry gets 2. Once all numbers are held, an entry stays in the
  // table with -1 and is not mapped.
  for (ReWireChannelEntry& entry : table) {
    if (entry.programChannel >= 0) continue;
    for (int16_t number = 0; number < kReWireProgramChannels; ++number) {
      if (held[size_t(number)]) continue;
      held[size_t(number)] = true;
      entry.programChannel = number;
      entry.assigned = 1;
      MapProgramChannel(entry);
      break;
    }
  }
  // Replaced only now, because PreviousEntry searches the old table while the new one is being
  // filled.
  mixer.channels = std::move(table);
  mixer.haveChannelTable = true;
  return device == gReWireDevice ? usedBuses : 0;
}

int32_t ReWireChannelCount() {
  return gReWireMixer.haveChannelTable ? int32_t(gReWireMixer.channels.size()) : 0;
}

void GetReWireChannelName(int32_t programChannel, uint8_t* name) {
  const ReWireChannelEntry* found = nullptr;
  if (gReWireMixer.open) {
    for (const ReWireChannelEntry& entry : gReWireMixer.channels) {
      if (entry.programChannel == programChannel) found = &entry;
    }
  }
  // Covers a closed mixer as well as a number that no channel holds; the caller gets the general
  // ReWire label instead of an empty name.
  if (found == nullptr) {
    CopyPascalString(GetMixerLabel(kReWireMixerLabel), name);
    return;
  }
  // Names are UTF-8, which is this system's code page: the bytes stand.
  CopyPascalString(found->name, name);
  if (gReWireDevice < 0) BracketName(name);
}

// Turns a row of the table into its program channel: in a table numbered 0, 1, 5, row 2 gives 5.
// Without a table, or outside it, `n` comes back unchanged.
int32_t GetReWireChannelIndex(int32_t n) {
  const ReWireMixerState& mixer = gReWireMixer;
  if (!mixer.haveChannelTable || n < 0 || size_t(n) >= mixer.channels.size()) return n;
  return mixer.channels[size_t(n)].programChannel;
}
