// A remote-control list on its way to and from files: the preset and
// preferences file form (a version word, then one length-prefixed block of
// entries in file order) and the song document's block (the entries alone,
// whose width depends on the document's version). Every length is checked
// against the bytes that hold it; nothing here touches the shared lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// The preset and preferences file's version word: written as the last one,
// the two before it read (the first of them with short entries).
constexpr uint16_t kRemoteFileVersion = 258;
constexpr uint16_t kRemoteFileShortEntries = 256;
constexpr uint16_t kRemoteFileOldest = 256;
// The file's head: the version word, then the block's length.
constexpr size_t kRemoteFileVersionAt = 0;
constexpr size_t kRemoteFileLengthAt = 2;
constexpr size_t kRemoteFileEntriesAt = 6;
// The widths of older entries.
constexpr int32_t kRemoteShortEntrySize = 16;
constexpr int32_t kRemoteTinyEntrySize = 10;
// Song document versions: tiny entries before the first, short ones before
// the second, and the upgrade pass before the third.
constexpr uint16_t kDocumentRemoteShortFrom = 1392;
constexpr uint16_t kDocumentRemoteWholeFrom = 1409;
constexpr uint16_t kDocumentRemoteUpgradedFrom = 1600;

// The whole file for a list in memory order.
std::vector<uint8_t> RemoteListFileBytes(const uint8_t* entries, int32_t bytes);
// The entries of a file, in memory order, widened and upgraded as their
// version asks. A status, and in *why what is wrong, when the file is not
// one: too short, a newer version, a block longer than the file or not of
// whole entries.
OSErr ParseRemoteListFile(const uint8_t* bytes, size_t size, std::vector<uint8_t>* entries, std::string* why);

// The document's block (the entries in file order) for a list in memory
// order, and back. A block that is not of whole entries of its version's
// width is refused with kErrRecordBadSize.
std::vector<uint8_t> DocumentRemoteBlock(const uint8_t* entries, int32_t bytes);
OSErr ParseDocumentRemoteBlock(const uint8_t* bytes, size_t size, uint16_t version, std::vector<uint8_t>* entries);

// Entries of an older width, in file order, each widened to a whole entry
// with the rest zero.
std::vector<uint8_t> WidenRemoteEntries(const uint8_t* bytes, size_t count, int32_t width);
// The upgrade of entries stored before the ranges had their own fields: an
// input entry without an input range takes its ranges from the bytes that
// held them, then the defaults of its kind.
void UpgradeOldRemoteEntries(uint8_t* entries, int32_t bytes);

// Replaces a shared list with `entries` (memory order), or appends them to
// it: kErrRunAgain when the matchers kept the lists, kErrMemFull when it
// could not grow; the list is unchanged then.
OSErr InstallRemoteList(int32_t list, const std::vector<uint8_t>& entries, bool append);
// A copy of a shared list.
std::vector<uint8_t> CopyRemoteList(int32_t list);

// The arpeggiators' list where it follows the arpeggiator records (of a
// document or a preset): its entries in file order appended to *out, and
// `bytes` of entries in file order (whole entries; a tail is dropped) made
// the list. kErrRunAgain while the matchers kept the lists: nothing
// changed then.
OSErr AppendArpRemoteList(std::vector<uint8_t>* out);
OSErr ReadArpRemoteList(const uint8_t* bytes, int32_t size);
