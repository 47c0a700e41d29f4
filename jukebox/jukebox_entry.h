// One song or audio file of the jukebox's list: the 498-byte record that
// the list keeps in memory (native byte order) and that presets store
// (big-endian). Its layout is declared here once; SwapJukeboxEntry is the
// only routine that turns it between the two orders.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// How an entry is played.
enum JukeboxPlayerKind : uint8_t {
  kJukeboxPlayerNone = 0,
  kJukeboxPlayerMovie = 1,      // any file the media services open
  kJukeboxPlayerPlainAudio = 2, // AIFF, AIFC, WAVE, CAF of a sample format the program reads
  kJukeboxPlayerOgg = 3,
  kJukeboxPlayerMp3Movie = 4,
  kJukeboxPlayerWave = 5,
  kJukeboxPlayerFlac = 6,
  kJukeboxPlayerMediaReader = 7,
};

// Entry flag bits.
constexpr uint8_t kJukeboxEntrySelected = 0x01;
constexpr uint8_t kJukeboxEntryHidden = 0x02;    // hidden by the search filter
constexpr uint8_t kJukeboxEntryDisabled = 0x04;  // moved into the "Disabled" folder

constexpr int32_t kSecondsPerMinute = 60;

// Title, artist and album hold at most this many characters.
constexpr int32_t kJukeboxTagChars = 63;
using JukeboxTagText = uint8_t[kJukeboxTagChars + 1];  // length-prefixed

#pragma pack(push, 1)
struct JukeboxEntry {
  FileSpec file;           // 0: volume, folder and the full path
  uint8_t playerKind;      // 262: JukeboxPlayerKind
  uint8_t flags;           // 263
  uint8_t minutes;         // 264: whole minutes of the length
  uint8_t seconds;         // 265: 0..59; minutes and seconds 0: length unknown
  JukeboxTagText title;    // 266
  JukeboxTagText artist;   // 330
  JukeboxTagText album;    // 394
  int32_t year;            // 458: 0 when absent
  uint32_t modifiedLow;    // 462: last-write time, FILETIME
  uint32_t modifiedHigh;
  uint32_t createdLow;     // 470: creation time, FILETIME
  uint32_t createdHigh;
  int32_t size;            // 478: bytes; -1 from 4 GB on
  int32_t bitRate;         // 482: kbit/s, 0 when not found
  OSType fileType;         // 486
  Handle alias;            // 490: a run-time value, never trusted from a file
  uint32_t reserved;       // 494
};
#pragma pack(pop)
static_assert(sizeof(JukeboxEntry) == 498);
static_assert(offsetof(JukeboxEntry, playerKind) == 262);
static_assert(offsetof(JukeboxEntry, title) == 266);
static_assert(offsetof(JukeboxEntry, year) == 458);
static_assert(offsetof(JukeboxEntry, fileType) == 486);
static_assert(offsetof(JukeboxEntry, reserved) == 494);

// The entries of older presets end before the reserved word.
constexpr int32_t kJukeboxOldEntrySize = 494;

// Turns the entry's numbers between native and big-endian order (the same
// call goes both ways).
void SwapJukeboxEntry(JukeboxEntry* entry);

// The entry's length in whole seconds (0 when unknown).
int32_t JukeboxEntrySeconds(const JukeboxEntry& entry);
// The last-write and creation times as 64-bit FILETIME counts.
uint64_t JukeboxEntryModified(const JukeboxEntry& entry);
uint64_t JukeboxEntryCreated(const JukeboxEntry& entry);
