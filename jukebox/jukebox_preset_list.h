// The jukebox's current preset or folder, the presets found in the folder
// "Jukebox Presets", the recently used jukebox folders, and loading either
// from the Preset Menu. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "jukebox/jukebox_list.h"
#include "platform/types.h"

// The folder of the saved presets, inside the program's preset folder.
constexpr auto kJukeboxPresetFolder = PStringLiteral("Jukebox Presets");
// How deep that folder is searched for presets.
constexpr int16_t kJukeboxPresetWalkDepth = 2;

// The current preset file, or the folder the list came from; an empty
// name when neither is known.
extern FileSpec gJukeboxPresetFile;
// Set while the list comes from a folder rather than a preset file:
// "Save Preset..." then asks for a name.
extern bool gJukeboxPresetUnsaved;
// The preset files found, in the order the Preset Menu shows them.
extern std::vector<FileSpec> gJukeboxPresets;

// The Preset Menu's items: the saved presets from kJukeboxFirstPresetItem
// on; the recent folders by their recent-list commands, which the menu
// item index n of LoadJukeboxPresetMenuItem reaches from
// kJukeboxRecentFolderIndex on.
constexpr int32_t kJukeboxFirstPresetItem = 11;
extern const int32_t kJukeboxRecentFolderIndex;
// At most this many presets are listed, so that their items stay below
// the recent folders' commands.
extern const int32_t kJukeboxMaxListedPresets;

// The folder "Jukebox Presets" (ending in '/').
OSErr JukeboxPresetFolderSpec(FileSpec* spec);
// Lists the preset files (type 'KJP ') of the folder and its sub-folders,
// sorted by name; a missing folder lists none.
void ListJukeboxPresets();
int32_t JukeboxPresetCount();
// The name the Preset Menu shows for a preset (the file name without its
// extension).
std::string JukeboxPresetMenuName(const FileSpec& preset);
// True when the current preset is a saved preset file (not a folder).
bool JukeboxNamedPresetCurrent();

// Marks the list changed since its preset was saved (or unchanged).
void MarkJukeboxListChanged(bool changed);
bool JukeboxListChanged();

// How a chosen folder fills the list.
enum class JukeboxFolderUse {
  kReplace,   // "Select Folder..." and a recent folder: the folder's files replace the list
  kAdd,       // "Add Files From Folder...": all its audio files are added
  kAddNewer,  // "Add New Files From Folder...": files at least as new as the newest listed, not listed yet
};
// Fills the list from the folder as the use says and, when the walk
// succeeded (or was stopped), adds the folder to the recent jukebox folders.
// A replacing use makes the folder the current source (the next "Save
// Preset..." asks for a name); adding marks the list changed. A replacing
// use releases the players first.
OSErr UseJukeboxFolder(const FileSpec* folder, JukeboxFolderUse use, JukeboxWalk* walk);

// The folder "Select Folder..." chose is remembered in the preferences
// (its alias, record kStoredJukeboxFolder "JB"). At start-up, with the
// option to scan it again, it becomes the current source and is scanned
// the first time the jukebox is shown; a folder that cannot be found
// leaves the list empty.
bool RememberedJukeboxFolderToScan();
// Takes the remembered folder as the current source, to be scanned (true),
// or false when there is none or it cannot be found.
bool FindRememberedJukeboxFolder();
// Scans the folder waiting to be scanned into the list: its status, noErr
// when none waits.
OSErr ScanRememberedJukeboxFolder(std::string* message);

// Item kJukeboxFirstPresetItem + index of the Preset Menu: a saved preset
// (index below the preset count) is loaded and becomes current; a recent
// folder (index from kJukeboxRecentFolderIndex on, or the preset count + 1
// + its place) replaces the list, and a folder that fails is dropped from
// the recent folders. Player 0 is released first unless the jukebox plays.
// A failure names the file in *message.
OSErr LoadJukeboxPresetMenuItem(int32_t index, std::string* message);
