// Entries are addressed by index, never by a pointer kept across a call
// that may grow the list block. Every walk of an event list or of a list
// block is bounded by the block.
#include "midi/files/program_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/program_folders.h"
#include "docs/document_save_file.h"
#include "docs/file_stream.h"
#include "docs/program_name_blocks.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/program_name_lists.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "platform/bytes.h"
#include "platform/memory.h"

// Keeps lists of program names per destination and ties tracks to them by bank.
// GetTrackDestination loads the destination globals, and the matching lookups, new entries and
// bank sends then read them, so they must be set for the right track first. A track's leading bank
// select is reduced to a bank number and compared with the bank number parsed from each matching
// entry's own events; the winner's list id is stored in the track. The lists can also be written
// to a shared file and read back.
uint8_t gProgramDestinationPort = 0;
uint8_t gProgramDestinationType = 0;
uint8_t gProgramChannel = 0;
uint8_t gProgramListFlags = 0;

namespace {

constexpr uint8_t kDefaultListName[] = "\x08Untitled";
// Must not be 0: the walks over bank-select events take a time of 0 as the end.
constexpr int32_t kBankSelectTick = 1;
constexpr uint8_t kEventMarkBankSelect = 0x04;
constexpr uint8_t kEventMarkOnlyProgram = 0x08;
constexpr int32_t kNamesListSize = 2 + kProgramNamesPerList;  // count, then 128 empty names
constexpr const char kProgramNamesFileName[] = "/KestelProgramNames";
constexpr uint8_t kMidiPortTypes[] = {6, 18, 22};
constexpr uint16_t kAllChannels = 0xFFFF;
constexpr uint8_t kNoProgramName[] = "\x02--";

bool IsMidiPortType(uint8_t type) {
  for (uint8_t midi : kMidiPortTypes)
    if (type == midi) return true;
  return false;
}

ProgramNameEntry* EntryAt(int32_t index) { return ProgramEntries(gProgramNameList) + index; }

// The names handle doubles as the in-use mark, so an entry without one is a free slot that
// AddProgramNameEntry may take.
bool InUse(const ProgramNameEntry& entry) { return entry.names != 0; }

// Bit n of the mask stands for channel n, counted from 0: channel 9 tests 0x0200.
bool ServesCurrentChannel(const ProgramNameEntry& entry) {
  return (entry.channelMask >> (gProgramChannel & 15)) & 1;
}

bool MatchesCurrent(const ProgramNameEntry& entry) {
  return InUse(entry) && EntryMatchesDestination(entry, gProgramDestinationPort, gProgramDestinationType);
}

Handle NewEmptyNames() {
  const Handle names = TbHandleNewZeroed(kNamesListSize);
  if (names != 0) StoreField<uint16_t>(TbHandleDeref(names), 0, kProgramNamesPerList);
  return names;
}

int16_t PortIdOf(uint8_t port) {
  int16_t id = 0;
  uint16_t mask = 0;
  GetPortIdAndChannelMask(port, &id, &mask);
  return id;
}

// Null for a track without multi-output or with no outputs, so callers must test it. The high byte
// of the first output word selects the record.
OutputChannel* CurrentTrackOutput() {
  if ((gCurrentTrack->playFlags & kTrackMultiOutput) == 0 || gCurrentTrack->outputCount == 0) return nullptr;
  return GetOutputRecord(gCurrentTrack->outputs[0] >> 8);
}

}  // namespace

void GetTrackDestination() {
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, nullptr);
  gProgramDestinationPort = uint8_t(port);
  gProgramDestinationType = uint8_t(type);
  gProgramChannel = uint8_t(channel & 15);
}

// The source must not lie inside entry->name, which is cleared before the copy. Clearing first
// leaves zeros after a short name instead of the tail of a longer one.
void SetProgramEntryName(ProgramNameEntry* entry, ConstStringPtr name) {
  const uint8_t length = name[0] > kProgramNameLength ? kProgramNameLength : name[0];
  std::memset(entry->name, 0, sizeof entry->name);
  entry->name[0] = length;
  std::memcpy(entry->name + 1, name + 1, length);
  uint8_t sum = 0;
  // The sum covers the length byte and wraps at 256: "AB" gives 2 + 65 + 66 = 133.
  for (int32_t i = 0; i <= length; ++i) sum = uint8_t(sum + entry->name[i]);
  entry->nameCheck = sum;
}

bool AddProgramNameEntry(uint16_t channelMask, int32_t* outIndex, ConstStringPtr name, OSErr* status) {
  OSErr ignored = noErr;
  if (status == nullptr) status = &ignored;
  int32_t index = 0;
  // With no free slot the index ends equal to count, which is what selects the append below.
  const int32_t count = ProgramEntryCount(gProgramNameList);
  while (index < count && InUse(*EntryAt(index))) ++index;
  // Allocated before the list is grown, so that running out of memory here leaves the list as it
  // was.
  const Handle names = NewEmptyNames();
  if (names == 0) {
    *status = kErrMemFull;
    return true;
  }
  // Only the append path resizes; a reused slot keeps the block as it is. If growing fails, the
  // new names handle has no owner yet and is disposed here.
  if (index == count) {
    if (gProgramNameList == 0) gProgramNameList = TbHandleNewZeroed(0);
    if (gProgramNameList != 0) TbHandleResize(gProgramNameList, (count + 1) * kProgramEntrySize);
    if (gProgramNameList == 0 || TbMemoryLastError() != noErr) {
      TbHandleDispose(names);
      *status = kErrMemFull;
      return true;
    }
  }
  // Taken only after the resize, which may move the block and leave an earlier pointer dangling.
  ProgramNameEntry* entry = EntryAt(index);
  // A reused slot can hold old fields. Zeroing bankSelect matters most, since
  // SetStandardBankSelect disposes whatever non-zero handle it finds there.
  std::memset(entry, 0, sizeof *entry);
  entry->channelMask = channelMask;
  entry->port = gProgramDestinationPort;
  entry->deviceType = gProgramDestinationType;
  SetProgramEntryName(entry, name != nullptr && name[0] != 0 ? name : kDefaultListName);
  // The port id is widened with its sign: -2 is stored as 0xFFFFFFFE, and EntryMatchesDestination
  // narrows it back to -2.
  if (IsMidiPortType(entry->deviceType)) entry->destinationId = uint32_t(int32_t(PortIdOf(entry->port)));
  if (entry->deviceType == kDeviceTypeSoftSynth) entry->synthLink = GetSynthProgramRecord(entry->port);
  entry->bound = 1;
  entry->names = names;
  entry->listId = UniqueProgramListId(*entry, 0);
  *outIndex = index;
  *status = noErr;
  return false;
}

OSErr SetStandardBankSelect(int32_t entryIndex, uint16_t bank) {
  const Handle events = TbHandleNewZeroed(kStandardBankSelectSize);
  if (events == 0) return kErrMemFull;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(events));
  // The bank is split into two seven-bit halves: 300 gives MSB 2 and LSB 44, and 2 * 128 + 44 is
  // 300 again. Banks above 16383 do not fit this form.
  const ShortEvent msb{kBankSelectTick, 0, kEventKindController, kControllerBankMsb, uint8_t(bank >> 7)};
  const ShortEvent lsb{kBankSelectTick, 0, kEventKindController, kControllerBankLsb, uint8_t(bank & 0x7F)};
  std::memcpy(bytes, &msb, sizeof msb);
  std::memcpy(bytes + kShortEventSize, &lsb, sizeof lsb);
  ProgramNameEntry* entry = EntryAt(entryIndex);
  // The old events go only once their replacement is complete, so a failed allocation leaves the
  // entry's previous bank select in force.
  if (entry->bankSelect != 0) TbHandleDispose(entry->bankSelect);
  entry->bankSelect = events;
  entry->bank = bank;
  return noErr;
}

// Events are read at a fixed short-event stride. Controllers other than 0 and 32 also make the
// result true: a run holding only controller 7 reports bank 0.
bool ParseBankSelect(Handle events, uint8_t* msb, uint8_t* lsb) {
  *msb = *lsb = 0;
  if (events == 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(events));
  const int32_t size = TbHandleSize(events);
  bool any = false;
  // The bound keeps room for the end record, so its bytes are not read as an event.
  for (int32_t at = 0; at + kShortEventSize <= size - kEventEndRecordSize; at += kShortEventSize) {
    ShortEvent e;
    std::memcpy(&e, bytes + at, sizeof e);
    if (e.time == 0 || (e.status & 0xF0) != kEventKindController) break;
    any = true;
    if (e.data1 == kControllerBankMsb) *msb = e.data2;
    if (e.data1 == kControllerBankLsb) *lsb = e.data2;
  }
  return any;
}

bool EntryMatchesDestination(const ProgramNameEntry& entry, uint8_t port, uint8_t deviceType) {
  // These types are matched by port id, not port number, so an entry follows its port when the
  // port's number changes.
  if (deviceType == 6 || deviceType == 22) return int16_t(entry.destinationId) == PortIdOf(port);
  if (deviceType == kDeviceTypeSoftSynth) {
    // Entries of these origins belong to one synth instance; other soft-synth entries match
    // through the program record they share.
    if (entry.originKind == kOriginSynthMade || entry.originKind == kOriginSynthOwn)
      return entry.destinationId == gPluginHost.GetSynthPortInstance(port);
    return entry.synthLink == GetSynthProgramRecord(port);
  }
  return entry.port == port && entry.deviceType == deviceType;
}

// Same layout as NewEmptyNames: a 16-bit count and 128 zero length bytes, 130 bytes in all.
Handle NewProgramNamesList() {
  // The item count, then one empty name (its length byte) per program.
  std::vector<uint8_t> empty(2 + size_t(kProgramNamesPerList), 0);
  const uint16_t items = kProgramNamesPerList;
  std::memcpy(empty.data(), &items, sizeof items);
  Handle names = 0;
  if (TbHandleFromBytes(empty.data(), &names, int32_t(empty.size())) != noErr) return 0;
  return names;
}

int32_t AddSynthProgramList(Handle names, uint16_t bank, int32_t abbreviationNumber, uint8_t originKind,
                            uint32_t synthInstance, OSErr* status) {
  OSErr ignored = noErr;
  if (status == nullptr) status = &ignored;
  int32_t index = -1;
  if (AddProgramNameEntry(kAllChannels, &index, nullptr, status)) return -1;
  if ((*status = SetStandardBankSelect(index, bank)) != noErr) {
    // The caller's names are not attached yet, so freeing the entry releases only its own blank
    // list and the caller still owns the handle passed in.
    FreeProgramNameEntry(EntryAt(index));
    return -1;
  }
  ProgramNameEntry* entry = EntryAt(index);
  // The blank list made by AddProgramNameEntry is replaced here; without the dispose it would
  // leak. From the next line on the entry owns the caller's handle.
  TbHandleDispose(entry->names);
  entry->names = names;
  char digits[16];
  const int32_t length = std::snprintf(digits, sizeof digits, "%d", abbreviationNumber);
  // snprintf returns the full length, so it is cut to the field: with five characters, 123456
  // becomes "12345".
  entry->abbreviation[0] = uint8_t(std::min(length, kProgramAbbreviationLength));
  std::memcpy(entry->abbreviation + 1, digits, entry->abbreviation[0]);
  entry->originKind = originKind;
  // For the synth-made and synth-own origins this is the value EntryMatchesDestination compares
  // with the port's instance.
  entry->destinationId = synthInstance;
  return index;
}

void RemoveSynthEntries(uint8_t port, uint8_t originKind) {
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    ProgramNameEntry* entry = EntryAt(i);
    const bool synth = entry->deviceType == kDeviceTypeSoftSynth || entry->deviceType == kDeviceTypeRewire;
    if (InUse(*entry) && synth && entry->originKind == originKind && (port == 0 || entry->port == port))
      FreeProgramNameEntry(entry);
  }
}

int32_t CountEntriesForDestination(bool channelOnly) {
  int32_t count = 0;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i)
    if (MatchesCurrent(*EntryAt(i)) && (!channelOnly || ServesCurrentChannel(*EntryAt(i)))) ++count;
  return count;
}

int32_t FindEntryByName(ConstStringPtr name) {
  // Cut like SetProgramEntryName cuts, so a 40-character name still finds the entry stored under
  // its first 31. The comparison is exact, including case.
  const uint8_t length = std::min<uint8_t>(name[0], kProgramNameLength);
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& entry = *EntryAt(i);
    if (MatchesCurrent(entry) && entry.name[0] == length && std::memcmp(entry.name + 1, name + 1, length) == 0)
      return i;
  }
  return -1;
}

// Compares the stored type and port directly, without the destination globals or the port-id and
// synth-link rules of EntryMatchesDestination.
int32_t FindEntryByDevice(uint8_t deviceType, uint8_t port) {
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& entry = *EntryAt(i);
    if (InUse(entry) && entry.channelMask != 0 && entry.deviceType == deviceType && entry.port == port) return i;
  }
  return -1;
}

StringPtr GetProgramNameItem(int32_t item, StringPtr out) {
  // Emptied first, so that an index out of range ends in the same "--" fallback as an empty name.
  out[0] = 0;
  if (gCurrentProgramEntry >= 0 && gCurrentProgramEntry < ProgramEntryCount(gProgramNameList))
    GetPStringListItem(EntryAt(gCurrentProgramEntry)->names, out, item);
  // Copies four bytes, the terminating zero included, so out must have room for them even though
  // the name is two characters long.
  if (out[0] == 0) std::memcpy(out, kNoProgramName, sizeof kNoProgramName);
  return out;
}

uint32_t GetSynthProgramRecord(uint8_t port) { return gPluginHost.GetSynthProgramRecord(port); }

void BindEntryToCurrentDestination(int32_t index) {
  if (index < 0 || index >= ProgramEntryCount(gProgramNameList)) return;
  ProgramNameEntry* entry = EntryAt(index);
  // An entry already bound keeps its destination, so repeated calls change nothing.
  if (entry->bound != 0) return;
  entry->port = gProgramDestinationPort;
  entry->deviceType = gProgramDestinationType;
  if (entry->deviceType == kDeviceTypeSoftSynth) entry->synthLink = GetSynthProgramRecord(entry->port);
  if (IsMidiPortType(entry->deviceType)) entry->destinationId = uint32_t(int32_t(PortIdOf(entry->port)));
  entry->bound = 1;
}

void SendBankSelect(int32_t index) {
  if (index < 0 || index >= ProgramEntryCount(gProgramNameList)) return;
  const Handle events = EntryAt(index)->bankSelect;
  if (events == 0) return;
  const MidiSendRoutine send = SendRoutineOfDeviceType(gProgramDestinationType);
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(events));
  const int32_t size = TbHandleSize(events);
  for (int32_t at = 0; at + kShortEventSize <= size; at += kShortEventSize) {
    ShortEvent e;
    std::memcpy(&e, bytes + at, sizeof e);
    // Time 0 or the first event that is not a controller ends the sending.
    if (e.time == 0 || (e.status & 0xF0) != kEventKindController) break;
    // The stored events' channel is dropped and the current one put in: with gProgramChannel 9 the
    // low four bits of the status are 9.
    SendThreeByteMessage(send, gProgramDestinationPort, uint8_t(kEventKindController | (gProgramChannel & 15)),
                         e.data1, e.data2);
  }
}

// With ids 5 and 9 both on the bank, preferring 5 returns 5, while preferring 7 returns 9, the
// last match. The result 0 means none, so callers must not take it as an id.
uint16_t FindEntryByBank(uint16_t bank, uint16_t preferredId) {
  uint16_t found = 0;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& entry = *EntryAt(i);
    uint8_t msb = 0, lsb = 0;
    if (!MatchesCurrent(entry) || !ParseBankSelect(entry.bankSelect, &msb, &lsb)) continue;
    if (msb * 128 + lsb != bank) continue;
    if (entry.listId == preferredId) return preferredId;
    found = entry.listId;
  }
  return found;
}

int32_t FindEntryById(uint16_t id) {
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& entry = *EntryAt(i);
    if (entry.listId == id && MatchesCurrent(entry) && ServesCurrentChannel(entry)) return i;
  }
  return -1;
}

// Start must not be negative. With four entries and start 3 the order is 3, 0, 1, 2; an empty list
// skips the loop and with it the division by zero. A miss leaves gProgramListFlags as it was.
int32_t FindEntryForChannel(int32_t start) {
  const int32_t count = ProgramEntryCount(gProgramNameList);
  for (int32_t n = 0; n < count; ++n) {
    const int32_t i = (start + n) % count;
    const ProgramNameEntry& entry = *EntryAt(i);
    if (!MatchesCurrent(entry) || !ServesCurrentChannel(entry)) continue;
    gProgramListFlags = entry.flags;
    return i;
  }
  return -1;
}

void UpdateTrackProgramFromEvents() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  // Must precede FindEntryByBank, which matches entries against the globals set here.
  GetTrackDestination();
  OutputChannel* output = CurrentTrackOutput();
  // The leading run of controllers: a bank select when it sets 0 or 32.
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  uint8_t msb = 0, lsb = 0;
  bool bankSelect = false;
  TrackEvent* afterRun = e;
  while (EventHeadInBlock(afterRun, block.end) && afterRun->time != 0 &&
         (afterRun->status & 0xF0) == kEventKindController) {
    const int32_t length = CheckedEventLength(afterRun, block.end);
    // An event with no valid length abandons the update before the track, its output or the event
    // marks have changed.
    if (length == 0) return;
    const auto* c = reinterpret_cast<const ShortEvent*>(afterRun);
    if (c->data1 == kControllerBankMsb || c->data1 == kControllerBankLsb) bankSelect = true;
    if (c->data1 == kControllerBankMsb) msb = c->data2;
    if (c->data1 == kControllerBankLsb) lsb = c->data2;
    afterRun = EventAfter(afterRun, length);
  }
  if (bankSelect) {
    // A half that the run does not set counts as 0: controller 0 with value 2 alone gives bank
    // 256.
    const auto bank = uint16_t(msb * 128 + lsb);
    // The track's present list is preferred, so lists sharing a bank do not make the track switch
    // needlessly. Without a match the track keeps its list and the events stay unmarked.
    if (const uint16_t id = FindEntryByBank(bank, gCurrentTrack->programNamesCode); id != 0) {
      // Marks the whole run, other controllers included. The first walk has already checked the
      // lengths up to afterRun, so this one stops exactly there.
      for (TrackEvent* c = e; c != afterRun; c = EventAfter(c, CheckedEventLength(c, block.end)))
        c->flags |= kEventMarkBankSelect;
      gCurrentTrack->programNamesCode = id;
      if (output != nullptr) {
        output->bankWord = bank;
        output->programListId = id;
      }
    }
  }
  TrackEvent* program = nullptr;
  bool another = false;
  // Starts again from the first event and stops at the second program change, since only the first
  // one's number and whether another exists are needed.
  for (TrackEvent* p = e; EventHeadInBlock(p, block.end) && p->time != 0;) {
    const int32_t length = CheckedEventLength(p, block.end);
    // Ends the search only; a program change found before this point is still applied below.
    if (length == 0) break;
    if ((p->status & 0xF0) == kEventKindProgram) {
      if (program != nullptr) {
        another = true;
        break;
      }
      program = p;
    }
    p = EventAfter(p, length);
  }
  if (program == nullptr) return;
  const uint8_t number = reinterpret_cast<const ShortEvent*>(program)->data1;
  gCurrentTrack->listProgram = number;
  if (output != nullptr) {
    output->startProgram = number;
    output->shownProgram = number;
  }
  if (!another) program->flags |= kEventMarkOnlyProgram;
}

// The inner update takes no track argument and works on the current one. It also overwrites the
// destination globals, so call GetTrackDestination again before relying on them.
void RefreshTrackProgramNames() {
  ForEachSection([](void*) { ForEachTrackWithEvents([](void*) { UpdateTrackProgramFromEvents(); }, nullptr); },
                 nullptr);
}

OSErr GetProgramNamesFileSpec(FileSpec* out) {
  return GetCompanyFolderSpec(out, kProgramNamesFileName, kCsidlCommonAppData);
}

OSErr WriteProgramNamesFile() {
  FileSpec spec;
  if (OSErr status = GetProgramNamesFileSpec(&spec); status != noErr) return status;
  return WriteFileWhole(&spec, kProgramNamesFileType, [] {
    uint8_t version[2];
    // Stored high byte first: 933 is written as 03 A5.
    WriteBE16(version, kProgramNamesFileVersion);
    WriteCurrentFile(version, sizeof version);
    WriteProgramNameBlocks();
  });
}

OSErr ReadProgramNamesFile() {
  FileSpec spec;
  if (OSErr status = GetProgramNamesFileSpec(&spec); status != noErr) return status;
  NativeFile file = kNoNativeFile;
  if (OSErr status = OpenFileSpec(&spec, kOpenRead, &file); status != noErr) return status;
  const NativeFile previous = gCurrentFile;
  gCurrentFile = file;
  // Cleared so that an error left by earlier file work is not mistaken for a failure of this read.
  gFileError = noErr;
  uint8_t version[2];
  // Moves past the two version bytes to where the blocks begin; if this fails, the blocks are not
  // read.
  ReadCurrentFile(version, sizeof version);
  OSErr status = gFileError;
  if (status == noErr) status = ReadProgramNameBlocks();
  CloseFile(file);
  // The previous current file is put back after success and failure alike. The outcome travels in
  // status, so the shared error can be cleared for the next user.
  gCurrentFile = previous;
  gFileError = noErr;
  return status;
}
