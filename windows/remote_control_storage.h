// Where the remote-control lists are kept: the program's list in its
// preferences file, the document's in the song, any list in a preset file
// of its own. A file that cannot be read leaves the list as it was and is
// reported naming the file. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// The preferences file's name in the settings folder, and the preset
// folder's.
constexpr const char kRemotePreferencesName[] = " RC Preferences";
constexpr const char kRemotePresetFolderName[] = "Remote Control Presets";
// A preset file's type.
constexpr OSType kRemotePresetFileType = FourCC("KRC ");
// The longest preset name the window shows.
constexpr size_t kRemotePresetNameLimit = 32;
// The name of the preset last loaded into or saved from a list.
extern std::string gRemotePresetName;

// Reads a preset or preferences file into the list (0-2): its entries
// replace the list, or with `append` follow its own; without `keepName`
// the file's name becomes the shown preset name. A failure is shown naming
// the file, and the list keeps its entries.
OSErr ReadRemoteControlFile(int32_t list, const std::string& path, bool keepName, bool append);
// Writes the list to the file in the current version, replacing a file
// that is there only once the whole new one is written.
OSErr WriteRemoteControlFile(int32_t list, const std::string& path);
// The preferences file's path.
std::string RemotePreferencesPath();
// Reads (at start-up) or writes (at quit) the program's list from or to the
// preferences file: a missing file at start-up leaves the list empty; an
// instance that does not own the preferences writes nothing.
void LoadRemotePreferences(bool read);
// The same by a flag: 1 reads, 0 writes.
void RemoteControlPreferences(int16_t read);

// The preset folder's path (ending in '/'), "" when it has none; and the
// names of the preset files in it, sorted, each with its path.
std::string RemotePresetFolderPath();
struct RemotePresetFile {
  std::string name;
  std::string path;
};
std::vector<RemotePresetFile> RemotePresetFiles();
// Chooses a file in the preset folder (proposing the shown preset's name)
// and writes the shown list there; the file's name becomes the shown
// preset name. 0, or why nothing was written (a cancel included).
OSErr SaveRemotePresetAs(int32_t list);

// The document's block for the writer, and the list taken from a document
// read (a null block empties it).
OSErr WriteDocumentRemoteList(Handle* out);
OSErr ReadDocumentRemoteList(Handle* block, uint16_t version);
