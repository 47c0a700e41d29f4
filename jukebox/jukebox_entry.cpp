// The jukebox entry's byte order and the values derived from its fields.
#include "jukebox/jukebox_entry.h"

#include "platform/bytes.h"

namespace {

// The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 2 give 0x100000002.
uint64_t FileTimeOf(uint32_t low, uint32_t high) { return uint64_t(high) << 32 | low; }

}  // namespace

// Bytes, length-prefixed texts, the alias and the reserved word are left as they stand. A new
// multi-byte number in the record needs its line here, or presets would hold it in native order.
void SwapJukeboxEntry(JukeboxEntry* entry) {
  entry->file.volume = int16_t(Swap16(uint16_t(entry->file.volume)));
  entry->file.folder = int32_t(Swap32(uint32_t(entry->file.folder)));
  entry->year = int32_t(Swap32(uint32_t(entry->year)));
  entry->modifiedLow = Swap32(entry->modifiedLow);
  entry->modifiedHigh = Swap32(entry->modifiedHigh);
  entry->createdLow = Swap32(entry->createdLow);
  entry->createdHigh = Swap32(entry->createdHigh);
  entry->size = int32_t(Swap32(uint32_t(entry->size)));
  entry->bitRate = int32_t(Swap32(uint32_t(entry->bitRate)));
  entry->fileType = Swap32(entry->fileType);
}

// 3 minutes 25 seconds give 3 * 60 + 25 = 205.
int32_t JukeboxEntrySeconds(const JukeboxEntry& entry) {
  return int32_t(entry.minutes) * kSecondsPerMinute + entry.seconds;
}

uint64_t JukeboxEntryModified(const JukeboxEntry& entry) {
  return FileTimeOf(entry.modifiedLow, entry.modifiedHigh);
}

uint64_t JukeboxEntryCreated(const JukeboxEntry& entry) { return FileTimeOf(entry.createdLow, entry.createdHigh); }
