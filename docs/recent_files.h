// The most-recently-used file lists (documents, audio files, other opened
// files, jukebox files, MIDI files): each remembers its files by an alias
// record and a file spec, newest first, shows them as a submenu of the File
// menu and keeps them between runs as 'BMID' records of the preferences
// resource part (entry i as record base id + i).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/menu.h"

enum RecentListKind : int16_t {
  kRecentDocuments = 0,
  kRecentAudioFiles = 1,
  kRecentOpenedFiles = 2,
  kRecentJukebox = 3,
  kRecentMidiFiles = 4,
};
constexpr int16_t kRecentListCount = 5;

#pragma pack(push, 2)
struct RecentEntry {
  Handle fileReference;  // the alias record; 0 when not made yet
  FileSpec spec;         // an empty name: not resolved yet
  uint8_t unused[54];
};
#pragma pack(pop)
static_assert(sizeof(RecentEntry) == 320);
static_assert(offsetof(RecentEntry, spec) == 4);

struct RecentList {
  uint32_t capacity;
  uint32_t baseId;   // entry i: 'BMID' baseId + i, menu command baseId + 4 + i
  Handle entries;    // capacity entries, made on first use
  HMENU menu;        // the submenu the list was last shown in (its owner's)
  uint16_t resolved; // entries below it were resolved during a menu rebuild
};

// Menu items of a list's submenu, counted from 1 by their command's offset
// from the base id.
constexpr int16_t kRecentItemListCommand = 1;
constexpr int16_t kRecentItemClear = 3;
constexpr int16_t kRecentItemFirstEntry = 5;
constexpr int16_t kRecentMenuFirstEntryPosition = 4;
constexpr int16_t kClearRecentAlert = 539;  // "Clear?": Yes 2, No 1

// The list of the kind; null for another value.
RecentList* GetRecentList(int16_t list);
// Entry `index` of the list (null outside it or before the list exists).
RecentEntry* GetRecentEntry(int16_t list, int32_t index);

// Makes the file the first entry, moving it up when it is in the list
// already and otherwise dropping the oldest entry. The list takes over the
// given alias record (or makes one); without one it changes nothing.
void AddRecentFile(int16_t list, const FileSpec* spec, Handle fileReference);
// Drops entry `index` (its alias record disposed); the later ones move up.
void RemoveRecentEntry(int16_t list, int32_t index);
// The entry's path (length-prefixed, in `path` when given), resolving an
// unresolved entry from its alias record first; null when the entry has no
// name or cannot be resolved (*status says why).
ConstStringPtr GetRecentEntryPath(RecentEntry* entry, OSErr* status, StringPtr path, bool display);
// Resolves the entries a submenu shows, dropping those that cannot be
// resolved; entries past the first half second of resolving wait for a
// later rebuild. The count of entries to show, each named by its spec.
int32_t ResolveRecentEntries(int16_t list, bool display);
// The menu command of the list's entry `index`.
uint32_t RecentEntryCommandId(int16_t list, int32_t index);
// A choice in the submenu: item 1 runs the File menu's command of the list
// (Open..., Import Audio..., Import MIDI File...), item 3 clears the list
// (after asking), item n from 5 on opens entry n - 5 (an entry whose file is
// gone is dropped, with a beep). True when an entry was handed to the
// opener. The submenu's owner shows a cleared list again.
bool RecentMenuCommand(int16_t list, int16_t item);
// The alias records as 'BMID' records of the preferences (at quit; the
// entries then forget them), and back (at start-up, in the saved order).
void SaveRecentFiles(int16_t list);
void LoadRecentFiles(int16_t list);
// Empties the list (its alias records disposed and its block freed).
void ForgetRecentFiles(int16_t list);
