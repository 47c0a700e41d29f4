// Entries of the audio file table linked to files a test wrote, as a song
// read back has them: an alias of the file, checked against it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audiofiles/audio_file_entries.h"
#include "core/alias_records.h"
#include "model/audio_records.h"
#include "tests/support/test_env.h"

// A new entry linked to the file at `path` and checked; its index.
inline int32_t LinkCheckedAudioFile(const std::string& path) {
  int32_t index = -1;
  EXPECT_EQ(AppendAudioFileEntry(&index), noErr);
  gAudioFileCount = index + 1;
  const FileSpec spec = SpecOfPath(path);
  Handle alias = 0;
  EXPECT_EQ(OpenFileWithShortPathRetry(&spec, &alias), noErr);
  AudioFileEntryAt(index)->alias = alias;
  bool changed = false;
  EXPECT_EQ(CheckAudioFileEntry(index, &changed), noErr);
  return index;
}
