// The program-name list (gProgramNameList): one block of 128-byte entries,
// each naming the programs of one destination and set of channels. An entry
// is in use while its names handle is not 0. Freeing entries and lists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// The song's program-name lists; 0 while there are none.
extern Handle gProgramNameList;
constexpr int32_t kProgramEntrySize = 128;
constexpr int32_t kProgramNameLength = 31;
constexpr int32_t kProgramAbbreviationLength = 5;
constexpr int32_t kProgramNamesPerList = 128;

#pragma pack(push, 1)
struct ProgramNameEntry {
  uint32_t zero0;
  uint16_t channelMask;   // 4: bit n, MIDI channel n + 1
  uint8_t port;           // 6: port-table index or soft-synth port
  uint8_t deviceType;     // 7
  uint16_t zero8;
  uint16_t bank;          // 10: MSB x 128 + LSB
  uint8_t name[32];       // 12: length-prefixed, at most 31
  uint8_t flags;          // 44
  uint8_t nameCheck;      // 45: 8-bit sum of the length byte and characters
  uint8_t unused46[4];
  uint16_t listId;        // 50
  uint8_t abbreviation[6];  // 52: length-prefixed, at most 5
  uint8_t unused58;
  uint8_t bound;          // 59
  uint8_t unused60[3];
  uint8_t originKind;     // 63
  uint8_t favorites[16];  // 64: the favourite controllers, bit n AND 7 of byte n >> 3
  uint8_t unused80[4];
  uint32_t synthLink;     // 84: run time
  uint8_t unused88[4];
  Handle names;           // 92: string list of 128 names
  uint8_t unused96[4];
  Handle bankSelect;      // 100: event list, or 0
  uint8_t unused104[4];
  Handle controllerNames; // 108: string list, or 0
  uint8_t unused112[4];
  uint32_t destinationId; // 116: port id or synth instance
  uint8_t unused120[8];
};
#pragma pack(pop)
static_assert(sizeof(ProgramNameEntry) == kProgramEntrySize);
static_assert(offsetof(ProgramNameEntry, name) == 12);
static_assert(offsetof(ProgramNameEntry, listId) == 50);
static_assert(offsetof(ProgramNameEntry, favorites) == 64);
static_assert(offsetof(ProgramNameEntry, names) == 92);
static_assert(offsetof(ProgramNameEntry, bankSelect) == 100);
static_assert(offsetof(ProgramNameEntry, controllerNames) == 108);
static_assert(offsetof(ProgramNameEntry, destinationId) == 116);

// Flag bits of an entry: its names sorted in popups, the dialog's scratch
// mark, and program numbers shown from 1.
constexpr uint8_t kProgramFlagSortByName = 0x01, kProgramFlagMarked = 0x02, kProgramFlagNumbersFromOne = 0x04;

// The handles an entry owns, in their stored order.
inline constexpr Handle ProgramNameEntry::*kProgramEntryHandles[] = {
    &ProgramNameEntry::names, &ProgramNameEntry::bankSelect, &ProgramNameEntry::controllerNames};

// Origin kinds of the lists made for a soft synth.
constexpr uint8_t kOriginSynthOwn = 'A', kOriginSynthMade = 'M', kOriginGeneral = 'G';

// The entries of a list block (null for 0) and how many it holds.
ProgramNameEntry* ProgramEntries(Handle list);
int32_t ProgramEntryCount(Handle list);
// The entry of gProgramNameList that the program-name dialogs work on, by
// index (-1 none): entries move with their block, so none is held by
// address.
extern int32_t gCurrentProgramEntry;
void SetCurrentProgramEntry(int32_t index);
// Disposes the entry's handles and zero-fills it; it is no longer the
// current entry.
void FreeProgramNameEntry(ProgramNameEntry* entry);
// Frees every entry, and the block with dispose (else it is emptied).
void FreeProgramNameList(Handle* list, bool dispose);
// A deep copy of gProgramNameList (each entry's handles cloned) into *out;
// on a memory error the partial copy is freed, *out is 0 and the status
// returned.
OSErr CloneProgramNameList(Handle* out);
// The entries with a name or an abbreviation.
int32_t CountNamedEntries();
// An id that no entry in use carries: `id` when not 0, else one made from
// the entry's name (a random one for an empty name), then the next free one
// above it, wrapping.
uint16_t UniqueProgramListId(const ProgramNameEntry& entry, uint16_t id);
