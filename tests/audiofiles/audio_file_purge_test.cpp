// The purge of the audio file table over a song whose one track uses one
// of four linked files: the others are freed, and only a file the program
// made is deleted.
#include "audiofiles/audio_file_purge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audiofiles/linked_files.h"
#include "audiofiles/wiring.h"
#include "docs/document_save_state.h"
#include "model/audiofiles_hooks.h"
#include "model/clipboard.h"
#include "model/section.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section_slots.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/audiofiles/audio_test_files.h"
#include "tests/audiofiles/linked_test_files.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint32_t kPurgeFileFrames = 300;

class AudioFilePurge : public ::testing::Test {
 protected:
  void SetUp() override {
    const Handle song = MakeTempoSong();
    ASSERT_NE(song, Handle(0));
    ASSERT_EQ(ResizeSectionArray(1), noErr);
    gSectionHandles[0] = song;
    SelectSectionByIndex(0);
    folder_ = MakeTestFolder("audio_file_purge");
  }
  void TearDown() override {
    if (gCurrentTrack->audioData != 0) {
      TbHandleDispose(AudioChannelDataOf(gCurrentTrack->audioData)->regions);
      TbHandleDispose(gCurrentTrack->audioData);
      gCurrentTrack->audioData = 0;
    }
    ReleaseTestAudioFiles();
    DisposeEverySection();
  }

  int32_t Link(const std::string& name, uint16_t flags) {
    const std::string path = folder_ + "/" + name;
    WriteFileBytes(path, WaveBytes(kPurgeFileFrames, 1, 44100, 16));
    const int32_t index = LinkCheckedAudioFile(path);
    AudioFileEntryAt(index)->flags |= flags;
    return index;
  }

  // A clipboard section of one track whose audio has the region table.
  static Handle ClipboardOfTable(Handle clipTable) {
    const Handle clipboard = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
    if (clipboard == 0) return 0;
    auto* clipSection = static_cast<Section*>(TbHandleDeref(clipboard));
    clipSection->trackCount = 1;
    SectionFirstTrack(clipSection)->recordSize = kTrackRecordSize;
    SectionFirstTrack(clipSection)->audioData = NewTestAudioData(clipTable, FourCC("sowt"), 1, 16, 44100.0f);
    return clipboard;
  }

  // The section held as the clipboard of tracks, the clipboard there was
  // put back afterwards.
  void HoldAsClipboard(Handle clipboard) {
    savedClipboard_ = gClipboardSection;
    savedKind_ = gClipboardKind;
    gClipboardSection = clipboard;
    gClipboardKind = 1;
  }
  void PutClipboardBack() {
    gClipboardSection = savedClipboard_;
    gClipboardKind = savedKind_;
  }

  bool Exists(const std::string& name) const { return NativeFileExists((folder_ + "/" + name).c_str()) == noErr; }

  std::string folder_;
  Handle savedClipboard_ = 0;
  uint8_t savedKind_ = 0;
};

TEST_F(AudioFilePurge, UnusedEntriesAreFreedAndOnlyTheProgramsFilesDeleted) {
  const int32_t used = Link("used.wav", kEntryDeletable);
  const int32_t made = Link("made.wav", kEntryDeletable);
  const int32_t brought = Link("brought.wav", 0);
  const int32_t kept = Link("kept.wav", kEntryKeepOpen | kEntryDeletable);
  AudioFileEntryAt(made)->useCount = 3;  // a count from before is never trusted
  const Handle table = NewTestRegionTable({{0, 0, 40, true}, {uint16_t(used), 44, kPurgeFileFrames, false}}, 1, 16, 44100.0f);
  gCurrentTrack->audioData = NewTestAudioData(table, FourCC("sowt"), 1, 16, 44100.0f);

  PurgeAudioFileTable();

  const AudioFileEntry* u = AudioFileEntryAt(used);
  EXPECT_EQ(u->useCount, 1u);
  EXPECT_NE(u->flags & kEntryReferenced, 0);
  EXPECT_NE(u->alias, Handle(0));
  EXPECT_NE(u->file, kNoNativeFile);
  EXPECT_TRUE(Exists("used.wav"));

  for (const int32_t index : {made, brought}) {
    const AudioFileEntry* e = AudioFileEntryAt(index);
    EXPECT_EQ(e->useCount, 0u) << index;
    EXPECT_EQ(e->alias, Handle(0)) << index;
    EXPECT_EQ(e->file, kNoNativeFile) << index;
    EXPECT_EQ(e->flags, 0) << index;
  }
  EXPECT_FALSE(Exists("made.wav"));
  EXPECT_TRUE(Exists("brought.wav"));

  const AudioFileEntry* k = AudioFileEntryAt(kept);
  EXPECT_NE(k->alias, Handle(0));
  EXPECT_NE(k->file, kNoNativeFile);
  EXPECT_TRUE(Exists("kept.wav"));
  EXPECT_EQ(gAudioFileCount, 4) << "entries are freed in place";

  // A second purge finds the same and deletes nothing more.
  PurgeAudioFileTable();
  EXPECT_EQ(AudioFileEntryAt(used)->useCount, 1u);
  EXPECT_TRUE(Exists("used.wav"));
}

// Once the song has a file of its own, a document written earlier may name
// a file made for it: the file stays, only its entry is freed.
TEST_F(AudioFilePurge, ASavedSongsFilesStayOnDisk) {
  const int32_t made = Link("made.wav", kEntryDeletable);
  const FileReply before = gSaveReply;
  gSaveReply.spec = SpecOfPath(folder_ + "/Song.bysq");
  PurgeAudioFileTable();
  gSaveReply = before;
  EXPECT_EQ(AudioFileEntryAt(made)->alias, Handle(0));
  EXPECT_EQ(AudioFileEntryAt(made)->file, kNoNativeFile);
  EXPECT_TRUE(Exists("made.wav"));
}

// An entry without an alias is a free one: whatever file a caller opened
// through it is not the purge's to close (closing it silenced whatever still
// read through it).
TEST_F(AudioFilePurge, AnEntryWithoutAnAliasKeepsItsOpenFile) {
  const int32_t bare = Link("bare.wav", 0);
  AudioFileEntry* entry = AudioFileEntryAt(bare);
  TbHandleDispose(entry->alias);
  entry->alias = 0;
  const auto open = entry->file;
  ASSERT_NE(open, kNoNativeFile);
  PurgeAudioFileTable();
  EXPECT_EQ(AudioFileEntryAt(bare)->file, open);
  EXPECT_TRUE(Exists("bare.wav"));
}

// A save's preparation: the file the song uses becomes the document's
// (no longer deletable, "Protected" in the Links dialog, its regions no
// longer marked as the program's own, in the song and in the clipboard), so
// that no later purge or release deletes a file a document on disk names;
// a file nothing uses is purged as before.
TEST_F(AudioFilePurge, ASavesFilesBecomeTheDocumentsAndAreNeverDeletedAfterwards) {
  const AudioFilesHooks savedHooks = gAudioFilesHooks;
  WireAudioFiles();
  const int32_t made = Link("made.wav", kEntryDeletable);
  const int32_t unused = Link("unused.wav", kEntryDeletable);
  const Handle table = NewTestRegionTable({{0, 0, 40, true}, {uint16_t(made), 44, kPurgeFileFrames, false}}, 1, 16, 44100.0f);
  static_cast<AudioRegion*>(TbHandleDeref(table))[1].flags |= kRegionOwnFile;
  gCurrentTrack->audioData = NewTestAudioData(table, FourCC("sowt"), 1, 16, 44100.0f);

  // The clipboard holds a copy of the region naming the file by its alias,
  // and one of a file the table does not have.
  const std::string elsewhere = folder_ + "/elsewhere.wav";
  WriteFileBytes(elsewhere, WaveBytes(kPurgeFileFrames, 1, 44100, 16));
  const Handle clipTable = NewTestRegionTable({{0, 44, kPurgeFileFrames, false}, {0, 44, kPurgeFileFrames, false}}, 1, 16, 44100.0f);
  for (int32_t i = 0; i < 2; ++i) {
    const FileSpec spec = SpecOfPath(i == 0 ? folder_ + "/made.wav" : elsewhere);
    Handle alias = 0;
    ASSERT_EQ(OpenFileWithShortPathRetry(&spec, &alias), noErr);
    auto* region = static_cast<AudioRegion*>(TbHandleDeref(clipTable)) + i;
    region->pendingAlias = alias;
    region->fileIndex = uint16_t(gAudioFileCount + 5);  // names no entry
    region->flags |= kRegionOwnFile;
  }
  const Handle clipboard = ClipboardOfTable(clipTable);
  ASSERT_NE(clipboard, Handle(0));
  HoldAsClipboard(clipboard);

  gAudioFilesHooks.BuildAudioLinks();

  PutClipboardBack();
  EXPECT_EQ(AudioFileEntryAt(made)->flags & kEntryDeletable, 0);
  EXPECT_EQ(AudioFileEntryAt(made)->useCount, 1u) << "the song's own use, as the links block stores it";
  EXPECT_EQ(DescribeLinkedFile(made).protection, "Protected");
  EXPECT_EQ(static_cast<const AudioRegion*>(TbHandleDeref(table))[1].flags & kRegionOwnFile, 0);
  const auto* clipRegions = static_cast<const AudioRegion*>(TbHandleDeref(clipTable));
  EXPECT_EQ(clipRegions[0].flags & kRegionOwnFile, 0) << "its file is the document's";
  EXPECT_NE(clipRegions[1].flags & kRegionOwnFile, 0) << "its file is no document's";
  EXPECT_EQ(AudioFileEntryAt(unused)->alias, Handle(0));
  EXPECT_FALSE(Exists("unused.wav"));

  // The region goes from the song, and the song was never given a name of
  // its own: the file stays, for the document written names it.
  static_cast<AudioRegion*>(TbHandleDeref(table))[1].flags |= kRegionGap;
  PurgeAudioFileTable();
  EXPECT_EQ(AudioFileEntryAt(made)->alias, Handle(0));
  EXPECT_TRUE(Exists("made.wav"));

  for (int32_t i = 0; i < 2; ++i) TbHandleDispose(static_cast<AudioRegion*>(TbHandleDeref(clipTable))[i].pendingAlias);
  TbHandleDispose(clipTable);
  TbHandleDispose(SectionFirstTrack(static_cast<Section*>(TbHandleDeref(clipboard)))->audioData);
  TbHandleDispose(clipboard);
  gAudioFilesHooks = savedHooks;
}

// A file only the clipboard's copy of a region names is marked in use, and
// the purge keeps it (and, the song never saved, does not delete it): a
// paste still finds its audio. The mark is the clipboard's alone: the
// song's uses are counted, the clipboard's are not.
TEST_F(AudioFilePurge, TheClipboardsFilesAreMarkedInUseAndKept) {
  const int32_t clipped = Link("clipped.wav", kEntryDeletable);
  const int32_t other = Link("other.wav", kEntryDeletable);
  AudioFileEntryAt(other)->flags |= kEntryReferenced;  // left from an earlier count
  const Handle clipTable = NewTestRegionTable({{uint16_t(clipped), 44, kPurgeFileFrames, false}}, 1, 16, 44100.0f);
  const Handle clipboard = ClipboardOfTable(clipTable);
  ASSERT_NE(clipboard, Handle(0));
  HoldAsClipboard(clipboard);

  MarkClipboardAudioFiles();
  EXPECT_NE(AudioFileEntryAt(clipped)->flags & kEntryReferenced, 0);
  EXPECT_EQ(AudioFileEntryAt(other)->flags & kEntryReferenced, 0) << "every other mark is cleared";
  EXPECT_EQ(AudioFileEntryAt(clipped)->useCount, 0u) << "marking counts no use";

  PurgeAudioFileTable();
  EXPECT_NE(AudioFileEntryAt(clipped)->alias, Handle(0));
  EXPECT_NE(AudioFileEntryAt(clipped)->file, kNoNativeFile);
  EXPECT_EQ(AudioFileEntryAt(clipped)->useCount, 0u) << "the clipboard's copy is not counted as the song's";
  EXPECT_TRUE(Exists("clipped.wav"));
  EXPECT_EQ(AudioFileEntryAt(other)->alias, Handle(0));
  EXPECT_FALSE(Exists("other.wav"));

  // Without the clipboard the file is nobody's.
  PutClipboardBack();
  PurgeAudioFileTable();
  EXPECT_EQ(AudioFileEntryAt(clipped)->alias, Handle(0));
  EXPECT_FALSE(Exists("clipped.wav"));

  TbHandleDispose(clipTable);
  TbHandleDispose(SectionFirstTrack(static_cast<Section*>(TbHandleDeref(clipboard)))->audioData);
  TbHandleDispose(clipboard);
}

TEST_F(AudioFilePurge, AnEmptyTableIsLeftAlone) {
  PurgeAudioFileTable();
  EXPECT_EQ(gAudioFileCount, 0);
}

}  // namespace
