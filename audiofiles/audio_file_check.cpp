// Re-opening the file of a stored audio file table entry when a document is
// read.
#include <cstdint>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/missing_files.h"
#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"

namespace {

constexpr int16_t kMiscCannotBeFound = 60;  // "it cannot be found"
constexpr int16_t kMiscAudioFile = 61;      // "Audio file"

// The entry takes the file when it has no format yet or the file's rate and
// bits equal its own; the file then stays open in the entry.
OSErr TakeFile(int32_t index, const FileSpec* spec) {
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

}  // namespace

OSErr CheckAudioFileEntry(int32_t index, bool* changed) {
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
  FileSpec spec = {};
  bool moved = false;
  OSErr status = ResolveAliasToSpec(entry->alias, &spec, &moved);
  if (status != noErr) {
    Handle alias = entry->alias;
    uint8_t answers = 0;
    Str255 kind;
    Str255 reason;
    status = AskForMissingFile(nullptr, &alias, GetMiscString(kMiscAudioFile, kind),
                               GetMiscString(kMiscCannotBeFound, reason), &answers);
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
