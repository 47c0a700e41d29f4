// Entries of the document's audio file table: finding the entry of a file
// or a movie, registering the files a movie uses, pointing an entry at
// another file or dropping its file, and checking a stored entry's file when
// a document is read. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The entry whose alias resolves to `spec`, with *isNew 0. Entries flagged
// kEntryNoAliasMatch are passed over. Without a spec, a movie's entry of that
// owner (or of any owner, -1) matches. When nothing matches: *isNew 1 and the
// last entry without an alias (-1 when there is none). Resolutions are kept
// per entry while the alias layer reports no change, so a lookup reads the
// disk once for the entry it finds, not once per entry of the table.
int32_t FindOpenAudioFile(const FileSpec* spec, uint8_t* isNew, int64_t owner);

// Makes room for one more entry at the table's end, zero-filled with no open
// file and any owner; its index in *index. The table's count is not raised.
OSErr AppendAudioFileEntry(int32_t* index);

// Makes or reuses the entry of a file (or, without spec, of the movie) a
// movie uses and counts one more use. Flags bit 7 (kEntryMovie): no alias is
// made; a negative flags word always appends a new entry.
OSErr RegisterAudioFile(int64_t movie, const FileSpec* spec, float rate, int32_t* index, int32_t flags);
// Registers the movie's own file (spec) and, for a movie, the movie itself
// and every file its visual tracks refer to. The walk's result.
OSErr RegisterMovieAudioFiles(int64_t movie, const FileSpec* spec, int32_t* index, int32_t flags);

// The table's count; whether the entry belongs to a movie.
int32_t AudioFileEntryCount();
bool IsMovieAudioFileEntry(int32_t index);
// Points the entry at the file: its open file closed, a new alias, the
// broken-link flags cleared, then checked as a document's entry is.
OSErr PointAudioFileEntryAt(int32_t index, const FileSpec* spec);
// The entry's file is closed and its link marked broken; the alias stays.
void ClearAudioFileEntry(int32_t index);

// A stored entry's file after a document was read: resolved, opened for
// reading and taken when its rate and bits equal the entry's (or the entry
// has no rate yet); otherwise the link is marked broken (kEntryNoAliasMatch,
// and kEntryLinkMissing when the file is gone) and *changed set. 0 or the
// status of the failure. While a document is read (answers given), a file
// of the entry's name in the document's folder or the alternate search
// folder comes first, when it is the same audio (format and length): a
// song copied or moved with its files uses those beside it. A file that is
// gone is then looked for there by name whoever asks, and then asked for
// (AskForMissingFile, under the document's remembered *answers; none
// remembered when answers is null).
OSErr CheckAudioFileEntry(int32_t index, bool* changed, uint8_t* answers = nullptr);

// Snapshot of the sizes of the table's open files when the program goes to
// the background, compared when it comes back: message 113 when a file that
// its alias reports changed has another size. A snapshot that gave a
// warning is kept for the following activations.
void RememberAudioFileSizes();
void CheckAudioFileSizes();
