// Re-opening the file of a stored audio file table entry when a document is
// read.
#include <cstdint>
#include <string>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/missing_files.h"
#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

constexpr int16_t kMiscCannotBeFound = 60;  // "it cannot be found"
constexpr int16_t kMiscAudioFile = 61;      // "Audio file"

// The entry takes the file when it has no format yet or the file's rate and
// bits equal its own (and, with sameLength, its frames); the file then stays
// open in the entry.
OSErr TakeFile(int32_t index, const FileSpec* spec, bool sameLength = false) {
  NativeFile file = kNoNativeFile;
  if (OSErr status = OpenFileSpec(spec, kOpenRead, &file); status != noErr) return status;
  SoundDescription format = {};
  int64_t frames = 0;
  int64_t dataOffset = 0;
  float rate = 0;
  OSErr status = OpenAudioForRead(file, &format, &frames, &dataOffset, &rate);
  AudioFileEntry* entry = AudioFileEntryAt(index);
  if (status == noErr && (frames > int64_t(UINT32_MAX) || dataOffset > int64_t(UINT32_MAX))) {
    status = kErrFileNotFound;
  }
  if (status == noErr && entry->rate != 0 && (entry->rate != rate || entry->bits != uint8_t(format.bits))) {
    status = kErrFileNotFound;
  }
  if (status == noErr && sameLength && (entry->rate == 0 || entry->frames != uint32_t(frames))) status = kErrParam;
  if (status != noErr) {
    CloseFile(file);
    return status;
  }
  entry->dataOffset = uint32_t(dataOffset);
  entry->frames = uint32_t(frames);
  entry->rate = rate;
  entry->bits = uint8_t(format.bits);
  entry->channels = uint8_t(format.channels);
  entry->file = file;
  return noErr;
}

// A file of the entry's name beside the document or in the alternate
// folder, where the alias does not say, is only the entry's file when it
// has the same format and length; the alias then names it. False when
// there is none, or it is not the same audio (the alias's own place is
// then tried: a file of the same name need not be this one).
bool TakeFileFoundByName(int32_t index, const std::string& folder, bool* changed) {
  const Handle alias = AudioFileEntryAt(index)->alias;
  FileSpec where{};
  if (!folder.empty() && TbPathToFileSpec(folder.c_str(), &where) != noErr) return false;
  FileSpec found{};
  bool elsewhere = false;
  if (FindFileInFolder(alias, &where, nullptr, &found, &elsewhere, false, false) != noErr) return false;
  if (!elsewhere) return TakeFile(index, &found) == noErr;
  if (TakeFile(index, &found, true) != noErr) return false;
  UpdateAliasRecord(AudioFileEntryAt(index)->alias, &found, changed);
  *changed = true;
  return true;
}

}  // namespace

OSErr CheckAudioFileEntry(int32_t index, bool* changed, uint8_t* answers) {
  AudioFileEntry* entry = AudioFileEntryAt(index);
  if (entry == nullptr) return kErrParam;
  // A stored table never holds an open file (the links reader clears it);
  // one held open here is ours and is checked anew.
  if (entry->file != kNoNativeFile) CloseFile(entry->file);
  entry->file = kNoNativeFile;
  if (entry->alias == 0) return noErr;
  // Only the link's state starts afresh: a WAVE file or a temporary one
  // stays what it was when the song was saved.
  entry->flags &= uint16_t(~(kEntryLinkMissing | kEntryNoAliasMatch | kEntryLinkChanged | kEntryReferenced));
  const std::string folder = DocumentFolderPath();
  const bool searchEvery = answers != nullptr && *answers == kMissingSearchEvery;
  // Only a document's own links look beside it first: a file the user
  // pointed the entry at is the one wanted.
  const bool reading = answers != nullptr;
  if (reading && !searchEvery && TakeFileFoundByName(index, folder, changed)) return noErr;
  entry = AudioFileEntryAt(index);
  FileSpec spec = {};
  bool moved = false;
  OSErr status = ResolveAliasToSpec(entry->alias, &spec, &moved);
  if (status == kErrParam) {
    // The song's record of the link is damaged: there is no file to look
    // for or to name, so the song is named, once, and the link stays broken.
    entry->flags |= kEntryLinkMissing | kEntryNoAliasMatch;
    *changed = true;
    ReportFileError(&gDocumentSpec, kErrRecordBadSize);
    return kErrFileNotFound;
  }
  if (status != noErr && !reading && !searchEvery && TakeFileFoundByName(index, folder, changed)) return noErr;
  if (status != noErr) {
    Handle alias = entry->alias;
    Str255 kind;
    Str255 reason;
    status = AskForMissingFile(folder.empty() ? nullptr : folder.c_str(), &alias,
                               GetMiscString(kMiscAudioFile, kind), GetMiscString(kMiscCannotBeFound, reason),
                               answers);
    entry = AudioFileEntryAt(index);
    entry->alias = alias;
    if (status == noErr) status = ResolveAliasToSpec(alias, &spec, &moved);
    if (status != noErr) {
      entry->flags |= kEntryLinkMissing | kEntryNoAliasMatch;
      *changed = true;
      return status;
    }
  }
  status = TakeFile(index, &spec);
  if (status != noErr) {
    AudioFileEntryAt(index)->flags |= kEntryNoAliasMatch;
    *changed = true;
  }
  return status;
}
