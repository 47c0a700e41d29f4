// The jukebox's list: its entries, the play order that the list view shows
// and that playback follows, and the committed order a search rebuilds
// from. Invariant: both orders always hold every entry index exactly once,
// the entries the search leaves visible first. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "jukebox/jukebox_entry.h"
#include "platform/types.h"

class MediaSoundReader;

// Orders hold 16-bit indexes, so the list holds at most this many entries.
constexpr int32_t kJukeboxMaxEntries = 32767;
constexpr int32_t kJukeboxColumnCount = 12;
constexpr int32_t kJukeboxNoPosition = -1;

// Sort columns (0: the list's own order).
enum JukeboxColumn : int32_t {
  kJukeboxColumnNone = 0,
  kJukeboxColumnTitle = 1,
  kJukeboxColumnArtist = 2,
  kJukeboxColumnLength = 3,
  kJukeboxColumnAlbum = 4,
  kJukeboxColumnCreated = 5,
  kJukeboxColumnModified = 6,
  kJukeboxColumnYear = 7,
  kJukeboxColumnSize = 8,
  kJukeboxColumnBitRate = 9,
  kJukeboxColumnFileType = 10,
};
constexpr int32_t kJukeboxLastSortColumn = kJukeboxColumnFileType;

// The jukebox's bits of the settings' two option bytes (gJukeboxFlags, the
// first byte's bits 0 to 3 and the second's bit 4 are also set on the
// preferences' jukebox page).
constexpr uint8_t kJukeboxOwnReaders = 0x01;        // first byte: read files with the program's readers
constexpr uint8_t kJukeboxAutoSizeColumns = 0x02;   // first byte
constexpr uint8_t kJukeboxReshuffleOnWrap = 0x04;   // first byte
constexpr uint8_t kJukeboxRescanFolder = 0x08;      // first byte: re-scan the remembered folder at start-up
constexpr uint8_t kJukeboxReverseSort = 0x10;       // first byte
constexpr uint8_t kJukeboxListChanged = 0x40;       // first byte: changed since the preset was saved
constexpr uint8_t kJukeboxOverallLoop = 0x80;       // first byte
constexpr uint8_t kJukeboxPreferencesLoaded = 0x01; // second byte: written again at quit
constexpr uint8_t kJukeboxHighlightPlaying = 0x02;  // second byte

extern std::vector<JukeboxEntry> gJukeboxEntries;
extern int32_t gJukeboxVisibleCount;
extern std::vector<int16_t> gJukeboxOrder;
extern std::vector<int16_t> gJukeboxCommittedOrder;
extern int32_t gJukeboxPosition;    // index into the order, kJukeboxNoPosition when none
extern int32_t gJukeboxSortColumn;  // JukeboxColumn
extern bool gJukeboxShuffle;
extern int32_t gJukeboxColumnWidths[kJukeboxColumnCount];

int32_t JukeboxEntryCount();

// What a folder walk or a drop that adds files keeps: the running total
// of the lengths (seconds) that the time display shows while it adds, and
// how many files it added.
struct JukeboxWalk {
  int64_t totalSeconds;
  int32_t fileCount;
  int32_t insertPosition;  // where the next file goes in the play order; -1 at the end
};

// Adds one file: the entry goes to the end of the list, its index to both
// orders at insertPosition (-1: the end). `seconds` and `bitRate` are what
// the caller already knows (0: unknown); with readAudioInfo the file's
// header gives format, length and bit rate; with `movie` (an open reader of
// the media services) the entry plays through them. A file the readers do
// not take (compressed, not found, cut short) adds nothing and answers its
// status. kErrMemFull when the list is full.
OSErr AddJukeboxEntry(const FileSpec* spec, OSType fileType, double seconds, bool readAudioInfo, JukeboxWalk* walk,
                      int32_t bitRate, int32_t insertPosition, const MediaSoundReader* movie);

void RemoveJukeboxEntry(int32_t entryIndex);
void RemoveSelectedJukeboxEntries();
void ClearJukeboxList();

void BuildJukeboxPlayOrder();
void CommitJukeboxOrder();
void ShuffleJukeboxOrder();
// Sorts the visible positions by gJukeboxSortColumn (and Reverse Sort
// Order); with Shuffle on, shuffles instead unless keepShuffle. The current
// position follows its entry.
void SortJukeboxList(bool keepShuffle);
void ReverseJukeboxOrder();
// <0, 0 or >0: the entries by the sort column, ties by index.
int32_t CompareJukeboxEntries(int32_t a, int32_t b);
// True when the order holds every entry once, the visible ones first;
// otherwise it is rebuilt from the entries' flags and false is returned.
bool ValidateJukeboxPlayOrder();

// The entry at a play position, or -1 outside the order.
int32_t JukeboxOrderToEntry(int32_t position);
int32_t FindJukeboxOrderPosition(int32_t entryIndex, const std::vector<int16_t>& order);

// Shows only the entries whose title, artist or album hold every word of
// the text (blank-separated, case ignored); an empty text shows all. Hidden
// entries lose their selection; the order is rebuilt from the committed
// order, visible entries first, and the position follows its entry.
void SearchJukeboxList(const std::string& text);

// Moves the selected entries, in list order, to the play position
// `insertPosition` (kJukeboxPlayNext: right after the current entry),
// keeping their relative order, in both orders.
constexpr int32_t kJukeboxPlayNext = -2;
void MoveSelectedJukeboxEntries(int32_t insertPosition);

// Moves each selected entry's file into a folder "Disabled" beside it
// (made when missing; a folder walk passes over it) and removes the entry.
// A file of the same name already there is never replaced: the move stops
// at the first entry that fails, with its status, and that entry stays.
OSErr DisableSelectedJukeboxEntries();

// Moves each selected entry's file into the desktop's trash (from which it
// can be put back) and removes the entry; stops at the first file the trash
// does not take, with its status, and that entry stays.
OSErr DeleteSelectedJukeboxEntries();

// The sum of the visible entries' lengths in whole seconds.
int64_t JukeboxTotalSeconds();
// "n of m": the current position (from 1) of the visible count.
std::string JukeboxPositionText();
