// Emptying the document's audio file table: every audio entry's open file
// is closed and every alias disposed; a file that a record channel holds
// (an entry made without opening its file) is the channel's to close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "model/audio_records.h"
#include "platform/memory.h"

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(AudioFileTable, ClearingClosesAudioFilesAndDisposesAliases) {
  gAudioFiles = TbHandleNewZeroed(3 * kAudioFileEntrySize);
  gAudioFileCount = 3;
  const int audio = open("/dev/null", O_RDONLY);
  const int recorded = open("/dev/null", O_RDONLY);
  Handle aliases[3] = {TbHandleNewZeroed(8), TbHandleNewZeroed(8), 0};
  AudioFileEntryAt(0)->file = audio;
  AudioFileEntryAt(0)->alias = aliases[0];
  AudioFileEntryAt(1)->kind = kEntryKindUnopened;
  AudioFileEntryAt(1)->file = recorded;
  AudioFileEntryAt(1)->alias = aliases[1];
  AudioFileEntryAt(2)->file = kNoNativeFile;

  CloseAudioFileEntry(AudioFileEntryAt(0));
  EXPECT_FALSE(IsOpen(audio));
  EXPECT_EQ(int32_t{AudioFileEntryAt(0)->file}, kNoNativeFile);
  EXPECT_EQ(Handle{AudioFileEntryAt(0)->alias}, 0u);
  EXPECT_FALSE(TbHandleIsValid(aliases[0]));
  CloseAudioFileEntry(AudioFileEntryAt(0));  // twice is harmless

  ClearAudioFileTable();
  EXPECT_EQ(gAudioFiles, 0u);
  EXPECT_EQ(gAudioFileCount, 0);
  EXPECT_FALSE(TbHandleIsValid(aliases[1]));
  EXPECT_TRUE(IsOpen(recorded));
  close(recorded);
  ClearAudioFileTable();  // an empty table stays empty
  EXPECT_EQ(gAudioFileCount, 0);
}

TEST(AudioFileTable, ACountPastTheBlockReachesOnlyWhatTheBlockHolds) {
  gAudioFiles = TbHandleNewZeroed(kAudioFileEntrySize);
  gAudioFileCount = 5;
  ASSERT_NE(AudioFileEntryAt(0), nullptr);
  AudioFileEntryAt(0)->file = kNoNativeFile;
  EXPECT_EQ(AudioFileEntryAt(1), nullptr);
  EXPECT_EQ(AudioFileEntryAt(-1), nullptr);
  ClearAudioFileTable();
  EXPECT_EQ(gAudioFileCount, 0);
}

}  // namespace
