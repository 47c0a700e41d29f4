/*
 * Carries the song's movie between the audio file table and small files on disk, found again
 * through the alias a table entry holds. Both passes walk the table by index and fetch the entry
 * again after calls that may change the table. Reading resolves the alias, opens the movie and
 * marks the entry to be kept; saving looks at that mark, or the referenced one, and at the entry's
 * owner to tell what to write.
 */
#include "audiofiles/movie_reference_files.h"

#include <string>

#include "audiofiles/missing_files.h"
#include "audiofiles/sync_movie.h"
#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/file_stream.h"
#include "docs/media_folder.h"
#include "model/audio_records.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/movie_files.h"
#include "platform/status.h"
#include "platform/text.h"

namespace {

constexpr int16_t kMiscMovieDataFile = 57;     // "Movie data file"
constexpr int16_t kMiscCannotBeFoundText = 60;  // "it cannot be found"
constexpr auto kMovieReferenceExtension = PStringLiteral(".kmr");
// A movie entry marked so keeps no movie file.
constexpr uint16_t kEntryMovieNotSaved = kEntryMovieOwnFile;

bool IsMovieReference(const AudioFileEntry* entry) {
  return entry != nullptr && entry->kind == kEntryKindUnopened && (entry->flags & kEntryMovie) != 0;
}

// With its flags at 0 the entry no longer counts as a movie reference, so later walks pass over
// it; its kind is left alone.
void EmptyEntry(AudioFileEntry* entry) {
  if (entry->alias != 0) TbHandleDispose(entry->alias);
  entry->alias = 0;
  entry->flags = 0;
  entry->useCount = 0;
  entry->owner = kAnyOwner;
  entry->file = kNoNativeFile;
}

// The movie written into the file, which it replaces only once whole.
OSErr WriteMovieReference(TbMovie* movie, const FileSpec* spec) {
  int16_t fileRef = 0;
  if (OSErr status = TbMovieFileCreate(spec, kKestelCreator, 0, &fileRef); status != noErr) return status;
  // The status is held until the file is closed, so a failed write does not leave it open.
  const OSErr status = TbMovieResourceAdd(movie, fileRef, nullptr);
  TbMovieFileClose(fileRef);
  return status;
}

}  // namespace

void ResolveMovieReferences(const char* documentFolder) {
  // Shared by the questions of the whole walk: what one leaves here is handed to the next.
  uint8_t answers = 0;
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    if (!IsMovieReference(entry)) continue;
    // A stored entry holds no movie and no open file.
    entry->owner = kAnyOwner;
    entry->file = kNoNativeFile;
    if ((entry->flags & kEntryMovieNotSaved) != 0 || entry->alias == 0) {
      EmptyEntry(entry);
      continue;
    }
    FileSpec spec = {};
    bool changed = false;
    OSErr status = ResolveAliasToSpec(entry->alias, &spec, &changed);
    const bool asked = status != noErr;
    if (asked) {
      // The question works on a local copy of the handle, since it may put another alias or 0 in
      // its place; the result then goes into the entry fetched anew.
      Handle alias = entry->alias;
      Str255 kind;
      Str255 reason;
      status = AskForMissingFile(documentFolder != nullptr && documentFolder[0] != 0 ? documentFolder : nullptr, &alias,
                                 GetMiscString(kMiscMovieDataFile, kind), GetMiscString(kMiscCannotBeFoundText, reason),
                                 &answers);
      entry = AudioFileEntryAt(i);
      entry->alias = alias;
      if (status == noErr) status = ResolveAliasToSpec(alias, &spec, &changed);
      // Without an alias nothing could find the file later, so the entry is given up, with no
      // message.
      if (entry->alias == 0) {
        EmptyEntry(entry);
        continue;
      }
    }
    // Opened, the movie takes this entry again (it matches any owner).
    if (status == noErr) status = OpenSyncMovieFile(&spec);
    if (status == noErr) KeepSyncMovieInTable();
    entry = AudioFileEntryAt(i);
    if (status == noErr) {
      entry->flags |= kEntryKeepOpen;
    } else {
      // Kept as read: the song still names the file, which stays as it is.
      entry->flags |= kEntryKeepOpen;
      // Not owned by the song's movie, the entry is passed over when SaveMovieReferences writes,
      // so its alias stays.
      entry->owner = kAnyOwner;
      // A file the user was asked about and not given is not named again.
      if (!asked || status != kErrFileNotFound) ReportFileError(&spec, status);
    }
  }
}

OSErr SaveMovieReferences(const FileSpec* document) {
  OSErr first = noErr;
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    if (!IsMovieReference(entry) || (entry->flags & (kEntryKeepOpen | kEntryReferenced)) == 0) continue;
    if ((entry->flags & kEntryMovieNotSaved) != 0) {
      if (entry->alias != 0) TbHandleDispose(entry->alias);
      entry->alias = 0;
      entry->owner = kAnyOwner;
      continue;
    }
    // Only the song's current movie can be written; an entry with another owner keeps its alias
    // and file as they are.
    TbMovie* movie = entry->owner == SyncMovieValue() ? SyncMovieRecord() : nullptr;
    if (movie == nullptr) continue;
    FileSpec spec = {};
    bool changed = false;
    OSErr status = entry->alias != 0 ? ResolveAliasToSpec(entry->alias, &spec, &changed) : kErrFileNotFound;
    const bool newName = status != noErr;
    if (newName) {
      Str255 name;
      TbStringCopyCToPascal(document != nullptr ? SpecFileName(document).c_str() : "Movie", name);
      FileReply reply = {};
      if (MakeDerivedFileSpec(&reply, kMovieReferenceExtension.bytes, name, true) == 0) {
        if (first == noErr) first = kErrUserCanceled;
        continue;
      }
      spec = reply.spec;
      status = noErr;
    }
    status = WriteMovieReference(movie, &spec);
    entry = AudioFileEntryAt(i);
    if (status == noErr && newName) {
      // The alias is made once the file exists, and the old one is disposed only after that
      // worked: a failure here leaves the entry with the alias it had.
      Handle alias = 0;
      status = TbAliasNew(nullptr, &spec, &alias);
      if (status == noErr) {
        if (entry->alias != 0) TbHandleDispose(entry->alias);
        entry->alias = alias;
      }
    }
    if (status != noErr) {
      ReportFileError(&spec, status);
      if (first == noErr) first = status;
      continue;
    }
    entry->flags |= kEntryMovie;
  }
  return first;
}
