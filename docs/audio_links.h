// The document's audio file table in its stored form, the links block: a
// block of 64-byte entries (flags at 2, use count 8, data offset 12, frames
// 24 and rate 28 big-endian, the other bytes as they are), then one block
// per entry whose alias word at 40 is not 0, holding that alias. Documents
// of version 0x648 and below stored 32-byte entries; up to 0x650 the alias
// word sat at 4. The open file, the recording mark, the alias handle and the
// owner are run-time values: cleared on reading, never written.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

// Entries between file and memory order (either direction).
void SwapAudioLinkRecords(void* entries, int32_t count);

// Replaces the audio file table with the document's links block, which the
// current file holds next: its entries with their aliases. Unless check is
// false each audio entry's file is then found and opened
// (gAudioFilesHooks.CheckAudioFileEntry); *changed tells whether a link had
// to change or broke, and the last check's failure other than a missing
// file is shown. A damaged block (not whole entries, more entries than a
// region can name) stops the read with kErrRecordBadSize; on any failure
// the table is left empty.
OSErr ReadAudioLinks(uint16_t version, bool* changed, bool check);

// Marks in *used (one flag per entry of the table) the entries that the
// regions of the track's two audio slots name.
struct Track;
void MarkEntriesOfTrack(const Track* track, std::vector<bool>* used);
// Tells the user, through the user-feedback reports, of each file among
// the marked entries that was missing when the song was read: its name,
// and that it cannot be opened because it was not found. A file that several
// entries name is named once. The number of files named.
int32_t ReportMissingAudioFiles(const std::vector<bool>& which);

// Whether a save stores a links block (the table has entries): the header's
// presence word for it.
bool HasAudioLinks();
// Writes the table as the links block, its aliases after it; nothing for an
// empty table. The writer's status.
OSErr WriteAudioLinks();
