// What happens when a document's audio file cannot be found: the
// missing-file question (dialog 149) with its answers, and the search by
// name in the document's folder and the alternate search folder, which
// comes before the alias's own place: a song copied or moved with its files
// uses the files beside it.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

// The answers, the question's buttons (ui/missing_file_dialog.h shows it).
// Closing the dialog or Escape answers "Ignore", the answer that loses
// nothing; Enter keeps searching.
enum MissingFileItem : int32_t {
  kMissingKeepSearching = 1,
  kMissingIgnore = 2,
  kMissingUnlink = 3,
  kMissingIgnoreAll = 4,
  kMissingUnlinkAll = 5,
  kMissingSearchAll = 6,
};
// The answers remembered for the rest of one document's reading.
enum MissingFileAnswer : uint8_t {
  kMissingAsk = 0,
  kMissingIgnoreEvery = 1,
  kMissingUnlinkEvery = 2,
  kMissingSearchEvery = 3,
};

// The folder "Set..." chose for the rest of the run ("" while none): where
// missing files are looked for after the document's folder.
const std::string& AlternateSearchFolder();
void SetAlternateSearchFolder(const std::string& folder);

// The folder of the document being read or last saved, "" without one.
std::string DocumentFolderPath();

// The file of the alias's name (put into `name` when given, a Str255) that
// opens for reading in the folder, else in the alternate search folder;
// without either, with `fallback`, wherever the alias itself says. Found in
// a folder: *changed is set when that is another file than the alias
// names, and with `update` the alias is made to name it. -43 when nothing
// is found or there is no alias. The folder may be null or nameless.
OSErr FindFileInFolder(Handle alias, const FileSpec* folder, StringPtr name, FileSpec* found, bool* changed,
                       bool update, bool fallback);
// The file the alias names, looked for first (with `search`) by its name
// beside the document, then where the alias says, the alias then made to
// name the file found elsewhere when *changed is asked for (set then). -43
// without an alias or file.
OSErr ResolveAliasWithSearch(Handle alias, FileSpec* found, bool* changed, bool search);

// The missing-file question for the file of `*alias` (kind and reason say
// what it is and why it cannot be opened, as in "Cannot open Audio file
// '...' because it cannot be found."), under the answer remembered for the
// document being read (*answers, a MissingFileAnswer; null remembers
// nothing). "Keep Searching" looks for the file by name in searchFolder
// (the document's folder, or null) and the alternate folder; found, the
// alias is made to name it and the answer is 0. Otherwise -43: "Ignore"
// keeps the alias (the link is only broken), "Unlink" disposes it and
// clears *alias.
OSErr AskForMissingFile(const char* searchFolder, Handle* alias, ConstStringPtr kind, ConstStringPtr reason,
                        uint8_t* answers);
