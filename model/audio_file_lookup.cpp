// The audio file table stays empty until audio files can be opened, so no
// file is open and there is no free entry.
#include "model/audio_file_lookup.h"

int32_t FindOpenAudioFile(const FileSpec*, uint8_t* isNew, int32_t) {
  *isNew = 1;
  return -1;
}
