// The document's audio file table.
#include "model/audio_records.h"

#include "platform/memory.h"

Handle gAudioFiles = 0;
int32_t gAudioFileCount = 0;

AudioFileEntry* AudioFileEntryAt(int32_t index) {
  if (gAudioFiles == 0 || index < 0 || index >= gAudioFileCount) return nullptr;
  if (int64_t(index + 1) * kAudioFileEntrySize > TbHandleSize(gAudioFiles)) return nullptr;
  return static_cast<AudioFileEntry*>(TbHandleDeref(gAudioFiles)) + index;
}
