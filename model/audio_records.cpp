// The document's audio file table.
#include "model/audio_records.h"

#include "model/clipboard.h"
#include "platform/memory.h"

// Bounds-checked access to channel data and audio file entries, and the closing of those entries,
// singly or for the whole table; lookups answer null when the block is too short.
Handle gAudioFiles = 0;
int32_t gAudioFileCount = 0;

AudioChannelData* AudioChannelDataOf(Handle data) {
  if (data == 0 || TbHandleSize(data) < kAudioDataSize) return nullptr;
  return static_cast<AudioChannelData*>(TbHandleDeref(data));
}

AudioFileEntry* AudioFileEntryAt(int32_t index) {
  if (gAudioFiles == 0 || index < 0 || index >= gAudioFileCount) return nullptr;
  if (int64_t(index + 1) * kAudioFileEntrySize > TbHandleSize(gAudioFiles)) return nullptr;
  return static_cast<AudioFileEntry*>(TbHandleDeref(gAudioFiles)) + index;
}

void CloseAudioFileEntry(AudioFileEntry* entry) {
  // An entry of another kind keeps its file value, but its alias is still disposed.
  if (entry->kind == kEntryKindAudio && entry->file != kNoNativeFile) {
    NativeFileClose(entry->file);
    entry->file = kNoNativeFile;
  }
  if (entry->alias != 0) {
    TbHandleDispose(entry->alias);
    entry->alias = 0;
  }
}

void ClearAudioFileTable() {
  DropClipboardAudio();
  if (gAudioFiles != 0) {
    const int32_t held = TbHandleSize(gAudioFiles) / kAudioFileEntrySize;
    // CloseAudioFileEntry does not test for null, so the loop stops at the entries the block
    // really holds: with a count of 5 and 200 bytes, 200 / 64 gives 3.
    const int32_t count = gAudioFileCount < held ? gAudioFileCount : held;
    for (int32_t i = 0; i < count; ++i) CloseAudioFileEntry(AudioFileEntryAt(i));
    TbHandleDispose(gAudioFiles);
    gAudioFiles = 0;
  }
  gAudioFileCount = 0;
}
