// Program names: the lists that name a destination's programs (per bank),
// how a track finds its list, and the user's default lists kept in the
// companion file "KestelProgramNames" of the shared application-data
// folder. The list itself (gProgramNameList) and its records are the
// model's (model/program_name_lists.h).
#pragma once
#include <cstdint>

#include "model/program_name_lists.h"
#include "platform/types.h"

constexpr uint16_t kProgramNamesFileVersion = 933;
constexpr OSType kProgramNamesFileType = FourCC("KPN ");
constexpr int32_t kStandardBankSelectSize = 30;

// The destination lookups are made for (port and device type) and its
// channel (0-15), set from the current track by GetTrackDestination.
extern uint8_t gProgramDestinationPort;
extern uint8_t gProgramDestinationType;
extern uint8_t gProgramChannel;
// The flags of the entry a channel lookup found last.
extern uint8_t gProgramListFlags;

// The current track's destination: its own, or its output's slot 0.
void GetTrackDestination();

// Takes the first free entry or appends one, for the channels of the mask
// and the current destination, named `name` ("Untitled" when empty), with a
// fresh list id and an empty names list. True on failure (the memory
// status in *status); the list is then unchanged.
bool AddProgramNameEntry(uint16_t channelMask, int32_t* outIndex, ConstStringPtr name, OSErr* status = nullptr);
// The entry's name (cut to 31 characters) and its check byte.
void SetProgramEntryName(ProgramNameEntry* entry, ConstStringPtr name);
// A names list of 128 empty names, to be filled in place; 0 without memory.
Handle NewProgramNamesList();
// Adds a list of every channel for a soft synth's programs (the current
// destination): the names list (which the entry then owns), the standard
// bank select of bank, the abbreviation the decimal text of
// abbreviationNumber (at most 5 characters), the origin kind and the
// synth's instance as its destination. The index, or -1 with *status the
// memory status (the names then stay the caller's).
int32_t AddSynthProgramList(Handle names, uint16_t bank, int32_t abbreviationNumber, uint8_t originKind,
                            uint32_t synthInstance, OSErr* status = nullptr);
// Frees every soft-synth (device type 20 or 21) entry of the origin kind,
// of the port unless port is 0.
void RemoveSynthEntries(uint8_t port, uint8_t originKind);
// The used entries of the current destination (with channelOnly, of its
// current channel too).
int32_t CountEntriesForDestination(bool channelOnly);
// The used entry of the current destination named `name` (at most 31
// characters compared); -1.
int32_t FindEntryByName(ConstStringPtr name);
// The first used entry with channels, of the device type and port; -1.
int32_t FindEntryByDevice(uint8_t deviceType, uint8_t port);
// The name of program `item` in the current entry's list into out, "--"
// when there is no current entry or the name is missing or empty.
StringPtr GetProgramNameItem(int32_t item, StringPtr out);
// Binds an entry that is not bound to the current destination: its port
// and device type, and its synth link or port id afresh.
void BindEntryToCurrentDestination(int32_t index);
// Plays the entry's bank-select events (the controllers it begins with)
// to the current destination and channel at once.
void SendBankSelect(int32_t index);
// The link to the program record of the soft synth on a synth port.
uint32_t GetSynthProgramRecord(uint8_t port);
// The bank-select events for bank (controller 0 the MSB, controller 32 the
// LSB, at tick 1 on channel 1) and the bank stored; the memory status.
OSErr SetStandardBankSelect(int32_t entryIndex, uint16_t bank);
// True when the events begin with controllers; the last controller 0 and
// 32 of that run give the MSB and LSB (0 when absent).
bool ParseBankSelect(Handle events, uint8_t* msb, uint8_t* lsb);
// True when the entry serves the destination.
bool EntryMatchesDestination(const ProgramNameEntry& entry, uint8_t port, uint8_t deviceType);
// Among the used entries of the current destination whose bank select
// parses to bank: the id `preferredId` when one has it, else the last one;
// 0 when none.
uint16_t FindEntryByBank(uint16_t bank, uint16_t preferredId);
// The used entry of the current destination and channel with the id; -1.
int32_t FindEntryById(uint16_t id);
// The first used entry (from `start`, wrapping once) of the current
// destination whose mask has the current channel; -1.
int32_t FindEntryForChannel(int32_t start);
// For the current track: a leading bank select picks the list with that
// bank (its events marked), the first program change becomes the track's
// program (marked when no other follows); the output channel keeps both.
void UpdateTrackProgramFromEvents();
// UpdateTrackProgramFromEvents for every track with events of every
// section; the current section and track are as they were afterwards.
void RefreshTrackProgramNames();

// The companion file: the spec, and the lists written or read whole.
OSErr GetProgramNamesFileSpec(FileSpec* out);
OSErr WriteProgramNamesFile();
OSErr ReadProgramNamesFile();
