// What the program remembers about plug-ins from one run to the next: the
// cache file of 136-byte records in the shared settings folder (with its
// older generations, migration and backups), the plug-in categories, the
// recently used plug-ins and the plug-in manager's settings.
#pragma once
#include <cstdint>

#include "core/pascal_strings.h"
#include "platform/types.h"
#include "plugins/plugin_list.h"

struct FileSpec;

// Cache generations: the current file and the older ones migrated from.
constexpr int32_t kPluginCacheCurrent = 0, kPluginCacheGeneration75 = 75, kPluginCacheGeneration7 = 7,
                  kPluginCacheGeneration6 = 6;

// Strings of a cache record hold at most 31 characters.
constexpr uint8_t kPluginInfoTextMax = 31;

// Forgets what this run learnt of the cache (the permission failure and its
// message, the cache file location): the state of a new run.
void ResetPluginCacheState();
// The status of the last ReadPluginCacheFile: 0, a read failure or -108.
OSErr PluginCacheReadStatus();
// Whole records in the block, and record `index` of it (null outside).
int32_t PluginInfoCount(Handle records);
PluginInfo* PluginInfoAt(Handle records, int32_t index);
// Bounds what a file may hold beyond the record's meaning: strings cut to
// 31 characters, kinds the program does not know made "not recorded".
void BoundPluginInfoRecords(Handle records);

// The file of a generation's cache in the shared settings folder.
OSErr GetPluginCacheFileSpec(int32_t generation, FileSpec* spec);
// One cache file as a new block of 136-byte records, or 0; *found is set
// when the file's version word was 1 or 2.
Handle ReadPluginCacheFile(int32_t generation, FileSpec* spec, bool* found);
// The cache as a new block of records, following the migration order; an
// empty block when there is no cache at all; 0 with the status when the
// current file is there but does not read (or memory runs out), so that the
// caller works without a cache and writes none. Purge drops implausible
// records of the oldest form.
Handle LoadPluginCache(OSErr* status, bool purge);
// Index -1 writes the whole file (through a temporary file renamed over the
// old one); index >= 0 rewrites that one record. -50 when the block is
// null or cache writes are blocked for the rest of the run.
OSErr WritePluginCache(Handle records, int32_t index);
// Rotates the four backups and copies the current cache into the newest.
OSErr BackupPluginCache();
// The index of the record that matches the entry, or -1; copies the record
// out and gives the entry the record's category and option flags.
int32_t FindPluginInfoRecord(Handle records, PluginListEntry* entry, PluginInfo* record, StringPtr keyBuffer);
// Operation 'S' stores the entry into its record (appending one when none
// matches); any other fetches. With records 0 the cache file is read for
// the call and, for 'S', the one record rewritten. The record's index, or
// -1 (also for storing an entry without a name).
constexpr int32_t kPluginCacheStore = 'S', kPluginCacheGet = 'G';
int32_t FindOrStorePluginInfo(PluginListEntry* entry, int32_t operation, PluginInfo* record, Handle records);

// Categories.
// The category of a shell library, whose members are listed on their own.
inline constexpr auto kShellCategoryName = PStringLiteral("Shell");
void GetCategoryName(StringPtr out, int32_t category);
int32_t FindCategoryIndex(ConstStringPtr name);
void MatchCategoryFromText(PluginListEntry* entry, StringPtr scratch, ConstStringPtr text);
// The list's category for what a VST 2 plug-in answers effGetPlugCategory;
// 0 ("(Other)") for a plain effect and for an answer the list has no name for.
int32_t CategoryOfVstCategory(intptr_t vstCategory);
// The first of a CLAP plug-in's feature words (each ended by ';') that
// matches a category sets an entry's category that is still 0.
void MatchCategoryFromFeatures(PluginListEntry* entry, const char* features);

// The recently used plug-ins, most recent first.
struct RecentPluginEntry {
  uint32_t uniqueId;
  uint8_t kind;
  uint8_t stale;  // 0xFF when the plug-in is not in the current list
  uint8_t spare[2];
  int32_t listIndex;
};
static_assert(sizeof(RecentPluginEntry) == 12, "a recent entry is 12 bytes");
constexpr int32_t kRecentPluginCount = 40;
extern RecentPluginEntry gRecentPlugins[kRecentPluginCount];
// Moves the plug-in to the front of the list and saves the list (only
// while the manager's settings are valid).
void NoteRecentlyUsedPlugin(int32_t listIndex);
// Points every recent entry at its plug-in in the new list, or marks it
// stale.
void MatchRecentPluginsToList();

// The plug-in manager's settings, kept as a stored record of exactly 38
// bytes.
#pragma pack(push, 2)
struct PluginWindowSettings {
  int32_t valid;       // non-zero once loaded or saved
  int32_t sortColumn;  // 1024 + column index
  uint8_t sortDescending;
  uint8_t menuView;  // 1 to 4
  uint8_t spare[2];
  int16_t columnWidths[7];
  int16_t topRow;
  uint8_t reserved[10];
};
#pragma pack(pop)
static_assert(sizeof(PluginWindowSettings) == 38, "the manager's settings are 38 bytes");
extern PluginWindowSettings gPluginWindowSettings;
// Reads the settings and the recently used list from the preferences;
// records of any other size than their own are not taken.
void ReadPluginWindowSettings();
// Marks the settings valid with the list's top row and keeps them in the
// preferences; 0 or the write's status.
OSErr SavePluginWindowSettings(int16_t topRow);
