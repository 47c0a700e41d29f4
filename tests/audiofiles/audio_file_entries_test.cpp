// The audio file table's lookups and registrations, the re-opening of a
// stored entry's file, and the background check of the files' sizes. The
// files are small WAVE files the tests write into a fresh folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/missing_files.h"
#include "core/alias_records.h"
#include "core/standin_user_feedback.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "platform/alias.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/support/classic_alias.h"
#include "tests/support/test_env.h"

namespace {

// A classic alias record as old songs carry them.
Handle ClassicAlias(const std::vector<ClassicAliasEntryText>& entries) {
  const std::vector<uint8_t> record = ClassicRecord(entries);
  Handle h = 0;
  EXPECT_EQ(TbHandleFromBytes(record.data(), &h, int32_t(record.size())), noErr);
  return h;
}

class AudioFileEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("entries");
    ClearKeptFeedback();
  }

  void TearDown() override { ClearAudioFileTable(); }

  std::string MakeWave(const std::string& name, uint32_t frames = 100, uint16_t channels = 1,
                       uint32_t rate = 44100) {
    const std::string path = folder_ + "/" + name;
    WriteFileBytes(path, WaveBytes(frames, channels, rate, 16));
    return path;
  }

  // An entry at the table's end; with a path, its alias names the file.
  AudioFileEntry* AddEntry(const std::string& path, uint16_t flags = 0) {
    int32_t index = -1;
    EXPECT_EQ(AppendAudioFileEntry(&index), noErr);
    gAudioFileCount = index + 1;
    AudioFileEntry* e = AudioFileEntryAt(index);
    e->flags = flags;
    if (!path.empty()) {
      const FileSpec spec = SpecOfPath(path);
      Handle alias = 0;
      EXPECT_EQ(OpenFileWithShortPathRetry(&spec, &alias), noErr);
      AudioFileEntryAt(index)->alias = alias;
    }
    return AudioFileEntryAt(index);
  }

  std::string folder_;
};

TEST_F(AudioFileEntries, LookupPassesOverEntriesNeverMatchedByFile) {
  const std::string path = MakeWave("a.wav");
  AddEntry(path, kEntryNoAliasMatch);
  AddEntry(path);
  const FileSpec spec = SpecOfPath(path);
  uint8_t isNew = 9;
  EXPECT_EQ(FindOpenAudioFile(&spec, &isNew, kAnyOwner), 1);
  EXPECT_EQ(isNew, 0);
}

TEST_F(AudioFileEntries, WithoutAMatchTheLastFreeEntryIsOffered) {
  AddEntry(MakeWave("0.wav"));
  AddEntry(MakeWave("1.wav"));
  AddEntry("");
  AddEntry(MakeWave("3.wav"));
  AddEntry(MakeWave("4.wav"));
  AddEntry("");
  AddEntry(MakeWave("6.wav"));
  const FileSpec other = SpecOfPath(MakeWave("other.wav"));
  uint8_t isNew = 0;
  EXPECT_EQ(FindOpenAudioFile(&other, &isNew, kAnyOwner), 5);
  EXPECT_EQ(isNew, 1);
}

TEST_F(AudioFileEntries, AMovieEntryMatchesItsOwnerWhenNoFileIsGiven) {
  AudioFileEntry* movie = AddEntry("", kEntryMovie);
  movie->kind = kEntryKindUnopened;
  movie->owner = 77;
  uint8_t isNew = 0;
  EXPECT_EQ(FindOpenAudioFile(nullptr, &isNew, 77), 0);
  EXPECT_EQ(isNew, 0);
  EXPECT_EQ(FindOpenAudioFile(nullptr, &isNew, 78), 0);
  EXPECT_EQ(isNew, 1) << "another movie's entry is only offered as a free one";
  AudioFileEntryAt(0)->recording = 1;
  EXPECT_EQ(FindOpenAudioFile(nullptr, &isNew, 77), 0);
  EXPECT_EQ(isNew, 1) << "an entry being recorded is never a movie's";
}

// A kept resolution must not outlive the file it names: a file deleted
// since is passed over, and an entry pointed at another file is found there.
TEST_F(AudioFileEntries, KeptResolutionsFollowTheDiskAndTheAliasLayer) {
  const std::string first = MakeWave("first.wav");
  const std::string second = MakeWave("second.wav");
  AddEntry(first);
  const FileSpec firstSpec = SpecOfPath(first);
  const FileSpec secondSpec = SpecOfPath(second);
  uint8_t isNew = 0;
  ASSERT_EQ(FindOpenAudioFile(&firstSpec, &isNew, kAnyOwner), 0);
  ASSERT_EQ(isNew, 0);

  ASSERT_EQ(PointAudioFileEntryAt(0, &secondSpec), noErr);
  EXPECT_EQ(FindOpenAudioFile(&secondSpec, &isNew, kAnyOwner), 0);
  EXPECT_EQ(isNew, 0);
  FindOpenAudioFile(&firstSpec, &isNew, kAnyOwner);
  EXPECT_EQ(isNew, 1);

  ASSERT_EQ(TbFileDelete(&secondSpec), noErr);
  FindOpenAudioFile(&secondSpec, &isNew, kAnyOwner);
  EXPECT_EQ(isNew, 1);
}

TEST_F(AudioFileEntries, RegisteringAMovieFileTwiceCountsTwoUses) {
  const FileSpec spec = SpecOfPath(MakeWave("movie.mov"));
  int32_t index = -1;
  ASSERT_EQ(RegisterMovieAudioFiles(0, &spec, &index, 0), noErr);
  ASSERT_EQ(index, 0);
  ASSERT_EQ(RegisterMovieAudioFiles(0, &spec, &index, 0), noErr);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(gAudioFileCount, 1);
  const AudioFileEntry* e = AudioFileEntryAt(0);
  EXPECT_EQ(e->useCount, 2u);
  EXPECT_EQ(e->kind, kEntryKindUnopened);
  EXPECT_EQ(e->flags, kEntryMovieOwnFile);
  EXPECT_EQ(e->rate, 1.0f);
  EXPECT_NE(e->alias, 0u);
  EXPECT_FALSE(IsMovieAudioFileEntry(0) && e->kind == kEntryKindAudio);

  // A new file takes a free entry, unless a negative flags word asks for
  // one at the table's end.
  AddEntry("");
  const FileSpec other = SpecOfPath(MakeWave("other.mov"));
  ASSERT_EQ(RegisterAudioFile(0, &other, 1.0f, &index, int32_t(0x80000000)), noErr);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(gAudioFileCount, 3);
  const FileSpec third = SpecOfPath(MakeWave("third.mov"));
  ASSERT_EQ(RegisterAudioFile(0, &third, 1.0f, &index, 0), noErr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(gAudioFileCount, 3);
}

// A stored entry's file is taken when its rate and bits agree; another
// rate or size, or a missing file, leaves the link broken and closed. The
// entry's other flags (a WAVE file here) stay as they were stored.
TEST_F(AudioFileEntries, CheckingAStoredEntryReopensOnlyTheSameFormat) {
  struct Case {
    const char* name;
    float storedRate;
    uint8_t storedBits;
    bool keepFile;
    OSErr status;
    uint16_t flags;
  };
  const Case cases[] = {
      {"same format", 44100.0f, 16, true, noErr, kEntryWave},
      {"no format stored yet", 0.0f, 0, true, noErr, kEntryWave},
      {"another rate", 48000.0f, 16, true, kErrFileNotFound, kEntryWave | kEntryNoAliasMatch},
      {"another size", 44100.0f, 24, true, kErrFileNotFound, kEntryWave | kEntryNoAliasMatch},
      {"file gone", 44100.0f, 16, false, kErrFileNotFound, kEntryWave | kEntryLinkMissing | kEntryNoAliasMatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeWave(std::string(c.name) + ".wav", 1234, 2);
    AudioFileEntry* e = AddEntry(path, kEntryLinkChanged | kEntryWave);
    const int32_t index = gAudioFileCount - 1;
    e->rate = c.storedRate;
    e->bits = c.storedBits;
    if (!c.keepFile) {
      const FileSpec spec = SpecOfPath(path);
      ASSERT_EQ(TbFileDelete(&spec), noErr);
    }
    bool changed = false;
    EXPECT_EQ(CheckAudioFileEntry(index, &changed), c.status);
    e = AudioFileEntryAt(index);
    EXPECT_EQ(changed, c.status != noErr);
    EXPECT_EQ(e->flags, c.flags);
    if (c.status == noErr) {
      EXPECT_NE(e->file, kNoNativeFile);
      EXPECT_EQ(e->frames, 1234u);
      EXPECT_EQ(e->dataOffset, 44u);
      EXPECT_EQ(e->rate, 44100.0f);
      EXPECT_EQ(e->bits, 16);
      EXPECT_EQ(e->channels, 2);
    } else {
      EXPECT_EQ(e->file, kNoNativeFile);
      EXPECT_NE(e->alias, 0u) << "an ignored missing file keeps its link";
    }
  }
}

// A song copied with its audio files to another folder uses the files
// beside it, not the ones its links name (which may belong to another song
// by now), and its links then name the files beside it. A file there of
// the same name that is not the same audio (another length) is not taken:
// the link's own file is.
TEST_F(AudioFileEntries, ASongCopiedWithItsFilesUsesTheFilesBesideIt) {
  const std::string copy = MakeTestFolder("entries_copied_song");
  std::string beside = WaveBytes(100, 1, 44100, 16);
  beside[44] = '\x11';  // another first sample
  WriteFileBytes(copy + "/take.wav", beside);
  WriteFileBytes(copy + "/other.wav", WaveBytes(200, 1, 44100, 16));
  const std::string take = MakeWave("take.wav"), other = MakeWave("other.wav");
  for (const std::string& path : {take, other}) {
    AudioFileEntry* e = AddEntry(path);
    e->rate = 44100.0f;
    e->bits = 16;
    e->frames = 100;
  }
  auto linkedPath = [](int32_t index) {
    FileSpec spec{};
    bool moved = false;
    EXPECT_EQ(TbAliasResolve(nullptr, AudioFileEntryAt(index)->alias, &spec, &moved), noErr);
    return SpecPath(&spec);
  };
  const FileSpec savedDocument = gDocumentSpec;
  gDocumentSpec = SpecOfPath(copy + "/song.bysq");
  // As the song's reading checks its links.
  uint8_t answers = kMissingAsk;
  bool changed = false;
  EXPECT_EQ(CheckAudioFileEntry(0, &changed, &answers), noErr);
  EXPECT_TRUE(changed);
  EXPECT_EQ(linkedPath(0), copy + "/take.wav");
  char first = 0;
  int32_t got = 0;
  ASSERT_EQ(NativeFileReadAt(AudioFileEntryAt(0)->file, 44, &first, 1, &got), noErr);
  EXPECT_EQ(first, '\x11') << "the original's samples were read";
  changed = false;
  EXPECT_EQ(CheckAudioFileEntry(1, &changed, &answers), noErr);
  EXPECT_FALSE(changed);
  EXPECT_EQ(linkedPath(1), other);
  EXPECT_EQ(AudioFileEntryAt(1)->frames, 100u);
  gDocumentSpec = savedDocument;
}

TEST_F(AudioFileEntries, ClearingAnEntryClosesItsFileAndBreaksItsLink) {
  AddEntry(MakeWave("c.wav"));
  bool changed = false;
  ASSERT_EQ(CheckAudioFileEntry(0, &changed), noErr);
  ASSERT_NE(AudioFileEntryAt(0)->file, kNoNativeFile);
  ClearAudioFileEntry(0);
  EXPECT_EQ(AudioFileEntryAt(0)->file, kNoNativeFile);
  EXPECT_EQ(AudioFileEntryAt(0)->flags, kEntryLinkMissing | kEntryNoAliasMatch);
  uint8_t isNew = 0;
  const FileSpec spec = SpecOfPath(folder_ + "/c.wav");
  FindOpenAudioFile(&spec, &isNew, kAnyOwner);
  EXPECT_EQ(isNew, 1);
}

// The entry's alias is a classic record whose first path is gone, so its
// resolution reports the change; the file's size changes in the background.
TEST_F(AudioFileEntries, AChangedFileWarnsAtEachActivationWhileTheSnapshotIsKept) {
  const std::string path = MakeWave("grows.wav", 100);
  AudioFileEntry* e = AddEntry("");
  // Found through its colon path when its POSIX path is gone, the alias
  // reports a change.
  e->alias = ClassicAlias({{kAliasTagPosixPath, folder_ + "/gone.wav"}, {kAliasTagFullPath, Colons(path)}});
  const FileSpec spec = SpecOfPath(path);
  ASSERT_EQ(OpenFileSpec(&spec, kOpenRead, &AudioFileEntryAt(0)->file), noErr);

  RememberAudioFileSizes();
  CheckAudioFileSizes();
  EXPECT_EQ(LastKeptReport().count, 0u) << "the same size says nothing";

  RememberAudioFileSizes();
  WriteFileBytes(path, WaveBytes(200, 1, 44100, 16));
  CheckAudioFileSizes();
  EXPECT_EQ(LastKeptReport().count, 1u);
  EXPECT_EQ(LastKeptReport().status, kMsgAudioFileChanged);

  // The warning keeps the snapshot: a new deactivation does not retake it,
  // and the next activation warns again.
  RememberAudioFileSizes();
  CheckAudioFileSizes();
  EXPECT_EQ(LastKeptReport().count, 2u);
}

TEST_F(AudioFileEntries, AFileItsOwnAliasFindsUnchangedIsNotLookedInto) {
  const std::string path = MakeWave("own.wav", 100);
  AddEntry(path);
  bool changed = false;
  ASSERT_EQ(CheckAudioFileEntry(0, &changed), noErr);
  RememberAudioFileSizes();
  WriteFileBytes(path, WaveBytes(300, 1, 44100, 16));
  CheckAudioFileSizes();
  EXPECT_EQ(LastKeptReport().count, 0u);
}

}  // namespace
