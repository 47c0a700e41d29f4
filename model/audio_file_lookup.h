// Finding an audio file in the song's audio file table.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The audio file table's entry for the file: its index with *isNew 0, or,
// when no entry has the file, the last entry without a file reference (-1
// when none) with *isNew 1.
int32_t FindOpenAudioFile(const FileSpec* spec, uint8_t* isNew, int32_t owner);
