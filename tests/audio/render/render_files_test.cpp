// The files of a render on the fixture song: one per track or per main
// output, named after them and never after one another, kept inside the
// media folder whatever the names hold; a freeze in the track's second
// audio slot; a mix put on a track; an empty range leaving no file.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/track_audio_files.h"
#include "platform/alias.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_names.h"
#include "model/track_outputs_audio.h"
#include "tests/audio/render_song.h"
#include "tests/support/pascal_text.h"

namespace {

std::set<std::string> FolderFiles(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// The region table of an audio data block (a packed record).
Handle RegionsOf(Handle data) {
  if (data == 0) return 0;
  Handle regions = 0;
  std::memcpy(&regions, reinterpret_cast<const uint8_t*>(AudioChannelDataOf(data)) + offsetof(AudioChannelData, regions),
              sizeof regions);
  return regions;
}

class RenderFiles : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    before_ = FolderFiles(folder_);
    parentBefore_ = FolderFiles(folder_ + "/..");
  }

  static void NameTrack(int32_t track, const std::string& name) {
    SetCurrentTrackIndex(track);
    SetCurrentTrackName(P(name).data());
  }

  // The files the render added to the media folder.
  std::set<std::string> NewFiles() const {
    std::set<std::string> added;
    for (const std::string& name : FolderFiles(folder_))
      if (before_.count(name) == 0) added.insert(name);
    return added;
  }

  // The frames of a track's output through the fader: its own pair of the
  // reference (a track file holds the track alone, the aux return apart).
  Stereo TrackReference(int32_t track) const { return FixtureReferenceFor(masterScale_).pairs[track]; }

  std::set<std::string> before_;
  std::set<std::string> parentBefore_;
};

// "Render": one file per track, named after it; two tracks named alike get
// two files, each with its own track's sound.
TEST_F(RenderFiles, OneFilePerTrackAndAlikeNamesStayApart) {
  NameTrack(kTrackA, "Lead");
  NameTrack(kTrackB, "Bass");
  NameTrack(kTrackC, "Bass");
  NameTrack(kTrackD, "Drums");
  SelectTrackRange(kTrackA, kTrackD);
  RenderSettings s;
  s.mode = kRenderTrackFiles;
  s.bits = 32;
  ASSERT_EQ(Render(s), noErr);
  EXPECT_EQ(NewFiles(), (std::set<std::string>{"Lead.caf", "Bass.caf", "Bass1.caf", "Drums.caf"}));
  struct Case {
    const char* file;
    int32_t track;
  };
  for (const Case& c : {Case{"Lead.caf", kTrackA}, Case{"Bass.caf", kTrackB}, Case{"Bass1.caf", kTrackC},
                        Case{"Drums.caf", kTrackD}}) {
    SCOPED_TRACE(c.file);
    const RenderedFile file = ReadRenderedFile(folder_ + "/" + c.file);
    ASSERT_TRUE(file.read);
    // A track's file ends with the block its node ended in.
    const Stereo want = TrackReference(c.track);
    ASSERT_GT(file.Frames(), 0);
    ASSERT_LE(file.Frames(), kSongFrames);
    EXPECT_EQ(FirstDifference(file, want, file.Frames(), 1e-5), "");
    for (int64_t i = file.Frames(); i < kSongFrames; ++i)
      ASSERT_TRUE(want.left[size_t(i)] == 0.0 && want.right[size_t(i)] == 0.0) << "the track sounds at frame " << i;
  }
}

// When a bus has to hear the whole mix, a pass renders one track and its
// file takes the whole block: the track with its aux return.
TEST_F(RenderFiles, WholeMixSwitchPutsTheBusReturnInTheTrackFile) {
  NameTrack(kTrackA, "Lead");
  gTrackSelection = TrackSelection{};
  SetTrackSelectedBit(kTrackA);
  RecomputeSelectionBounds(&gTrackSelection, false);
  RenderSettings s;
  s.mode = kRenderTrackFiles;
  s.bits = 32;
  s.wholeMix = true;
  ASSERT_EQ(Render(s), noErr);
  EXPECT_EQ(NewFiles(), std::set<std::string>{"Lead.caf"});
  const RenderedFile file = ReadRenderedFile(folder_ + "/Lead.caf");
  ASSERT_EQ(file.Frames(), kSongFrames);
  const FixtureReference& reference = FixtureReferenceFor(masterScale_);
  Stereo want(kSongFrames);
  for (int64_t i = 0; i < kSongFrames; ++i) {
    want.left[size_t(i)] = reference.pairs[kTrackA].left[size_t(i)] + reference.pairs[kAuxPair].left[size_t(i)];
    want.right[size_t(i)] = reference.pairs[kTrackA].right[size_t(i)] + reference.pairs[kAuxPair].right[size_t(i)];
  }
  EXPECT_EQ(FirstDifference(file, want, kSongFrames, 1e-5), "");
}

// Passes of one track each, as the switch asks: each file holds its own
// pass's mix, never a later pass's.
TEST_F(RenderFiles, EachPassWritesItsOwnTracksFile) {
  NameTrack(kTrackA, "Lead");
  NameTrack(kTrackC, "Sine");
  SelectTrackRange(kTrackA, kTrackE);
  RenderSettings s;
  s.mode = kRenderTrackFiles;
  s.bits = 32;
  s.wholeMix = true;
  ASSERT_EQ(Render(s, {{kTrackA}, {kTrackC}}), noErr);
  EXPECT_EQ(NewFiles(), (std::set<std::string>{"Lead.caf", "Sine.caf"}));
  const FixtureReference& reference = FixtureReferenceFor(masterScale_);
  Stereo lead(kSongFrames);
  for (int64_t i = 0; i < kSongFrames; ++i) {
    lead.left[size_t(i)] = reference.pairs[kTrackA].left[size_t(i)] + reference.pairs[kAuxPair].left[size_t(i)];
    lead.right[size_t(i)] = reference.pairs[kTrackA].right[size_t(i)] + reference.pairs[kAuxPair].right[size_t(i)];
  }
  struct Case {
    const char* file;
    const Stereo* want;
  };
  for (const Case& c : {Case{"Lead.caf", &lead}, Case{"Sine.caf", &reference.pairs[kTrackC]}}) {
    SCOPED_TRACE(c.file);
    const RenderedFile file = ReadRenderedFile(folder_ + "/" + c.file);
    ASSERT_EQ(file.Frames(), kSongFrames);
    EXPECT_EQ(FirstDifference(file, *c.want, kSongFrames, 1e-5), "");
  }
}

// A track named after the song's own audio file never renders over it.
TEST_F(RenderFiles, SongsOwnAudioFileIsNeverRenderedOver) {
  // Track B plays "Bass.caf" in the media folder, and is named "Bass".
  std::vector<uint8_t> samples(size_t(kSongFrames) * 6);
  for (int64_t i = 0; i < kSongFrames; ++i) {
    for (int32_t c = 0; c < 2; ++c) {
      const uint32_t v = uint32_t(c == 0 ? TrackBLeft(i) : TrackBRight(i));
      uint8_t* at = samples.data() + i * 6 + c * 3;
      at[0] = uint8_t(v >> 16);
      at[1] = uint8_t(v >> 8);
      at[2] = uint8_t(v);
    }
  }
  const FixtureFile source = WriteAudioFile("Bass.caf", kFileTypeCaf, 2, kDeviceRate, 24, FourCC("NONE"), samples);
  FileSpec spec{};
  ASSERT_EQ(TbPathToFileSpec((folder_ + "/Bass.caf").c_str(), &spec), noErr);
  ASSERT_EQ(TbAliasNew(nullptr, &spec, &AudioFileEntryAt(source.index)->alias), noErr);
  GiveTrackAudio(kTrackB, source, MakeRegionTable(source, {{source.index, 0, kSongFrames}}));
  NameTrack(kTrackB, "Bass");
  const std::vector<uint8_t> before = ReadWholeFile(folder_ + "/Bass.caf");
  before_ = FolderFiles(folder_);
  gTrackSelection = TrackSelection{};
  SetTrackSelectedBit(kTrackB);
  RecomputeSelectionBounds(&gTrackSelection, false);
  RenderSettings s;
  s.mode = kRenderTrackFiles;
  s.bits = 32;
  ASSERT_EQ(Render(s), noErr);
  EXPECT_EQ(NewFiles(), std::set<std::string>{"Bass1.caf"});
  EXPECT_TRUE(ReadWholeFile(folder_ + "/Bass.caf") == before) << "the song's file is as it was";
}

// Names are user text: whatever a track's name holds, its file lies in the
// media folder and nowhere else.
TEST_F(RenderFiles, HostileTrackNamesStayInTheMediaFolder) {
  NameTrack(kTrackA, "..");
  NameTrack(kTrackB, ".");
  NameTrack(kTrackC, "../escaped");
  NameTrack(kTrackD, "sub/dir/..");
  SelectTrackRange(kTrackA, kTrackD);
  RenderSettings s;
  s.mode = kRenderTrackFiles;
  ASSERT_EQ(Render(s), noErr);
  const std::set<std::string> added = NewFiles();
  EXPECT_EQ(added.size(), 4u) << "four files, none sharing a name";
  for (const std::string& name : added) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_TRUE(ReadRenderedFile(folder_ + "/" + name).read) << name;
  }
  EXPECT_EQ(FolderFiles(folder_ + "/.."), parentBefore_) << "nothing written beside the media folder";
}

// "Render Mixer Channels": one file per main output, named after the
// output, holding what the output plays (silence for the one switched off).
TEST_F(RenderFiles, OneFilePerMainOutputNamedAfterIt) {
  const char* names[kMainOutputs] = {"Out A", "Out B", "Out C", "Out D", "Out E"};
  for (int32_t i = 0; i < kMainOutputs; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    const std::vector<uint8_t> name = P(names[i]);
    std::memcpy(output->name, name.data(), size_t(name[0]) + 1);
  }
  RenderSettings s;
  s.mode = kRenderOutputFiles;
  s.bits = 32;
  ASSERT_EQ(Render(s), noErr);
  EXPECT_EQ(NewFiles(), (std::set<std::string>{"Out A.caf", "Out B.caf", "Out C.caf", "Out D.caf", "Out E.caf"}));
  for (int32_t track : {kTrackB, kTrackC, kTrackD, kTrackE}) {
    SCOPED_TRACE(names[track]);
    const RenderedFile file = ReadRenderedFile(folder_ + "/" + names[track] + ".caf");
    ASSERT_TRUE(file.read);
    ASSERT_EQ(file.Frames(), kSongFrames);
    EXPECT_EQ(FirstDifference(file, TrackReference(track), kSongFrames, 1e-5), "");
  }
}

// A range where no selected track sounds: nothing rendered, no file left.
TEST_F(RenderFiles, NothingInTheRangeLeavesNoFile) {
  gTrackSelection = TrackSelection{};
  SetTrackSelectedBit(kTrackE);  // its output is switched off
  RecomputeSelectionBounds(&gTrackSelection, false);
  EXPECT_EQ(Render({}), kRenderNothingRendered);
  EXPECT_EQ(NewFiles(), std::set<std::string>{});
}

// A freeze goes to the track's second audio slot: its own regions stay for
// Unfreeze, and the frozen file plays in their place.
TEST_F(RenderFiles, FreezeKeepsTheLiveTrackAndFillsTheSecondSlot) {
  NameTrack(kTrackC, "Sine");
  gTrackSelection = TrackSelection{};
  SetTrackSelectedBit(kTrackC);
  RecomputeSelectionBounds(&gTrackSelection, false);
  SetCurrentTrackIndex(kTrackC);
  const Handle live = gCurrentTrack->audioData;
  const Handle liveRegions = RegionsOf(live);
  RenderSettings s;
  s.mode = kRenderFreezeTracks;
  s.bits = 32;
  const int16_t masterVolume = GetMasterOutputVolume();
  ASSERT_EQ(Render(s), noErr);
  EXPECT_EQ(GetMasterOutputVolume(), masterVolume) << "the master has its level back";
  EXPECT_EQ(gMasterVolumeScale.load(), masterScale_);
  EXPECT_EQ(NewFiles(), std::set<std::string>{"Sine.frz"});
  SetCurrentTrackIndex(kTrackC);
  EXPECT_EQ(gCurrentTrack->audioData, live);
  EXPECT_EQ(RegionsOf(live), liveRegions) << "the live regions are untouched";
  EXPECT_NE(gCurrentTrack->audioFlags & kTrackAudioSecondSlot, 0) << "the track plays its frozen audio";
  ASSERT_NE(gCurrentTrack->audioData2, 0);
  EXPECT_EQ(GetTrackAudioHandle(), gCurrentTrack->audioData2);
  AudioRegion region{};
  std::memcpy(&region, TbHandleDeref(RegionsOf(gCurrentTrack->audioData2)), sizeof region);
  EXPECT_EQ(int64_t(region.length), kSongFrames);
  const RenderedFile file = ReadRenderedFile(folder_ + "/Sine.frz");
  ASSERT_EQ(file.Frames(), kSongFrames);
  // A freeze holds the track at full master level.
  const FixtureReference& full = FixtureReferenceFor(4096);
  EXPECT_EQ(FirstDifference(file, full.pairs[kTrackC], kSongFrames, 1e-5), "");
}

// "To Track": into a track without audio the mix becomes a region at the
// range's start; a track that holds audio is refused until the region
// editing can place a file among regions: its regions stay, and the file.
TEST_F(RenderFiles, MixToTrack) {
  struct Case {
    int32_t track;
    int32_t startTick;
    OSErr status;
  };
  // Track C's one region starts where the second range starts, the one
  // place where time could be opened today: its regions stay all the same.
  for (const Case& c : {Case{kSubsectionTrack, 1537, noErr}, Case{kTrackB, 1537, kErrUnimplemented},
                        Case{kTrackC, 1, kErrUnimplemented}}) {
    SCOPED_TRACE("track " + std::to_string(c.track));
    const int64_t start = ReferenceTickFrame(c.startTick, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate);
    SetCurrentTrackIndex(c.track);
    const Handle regionsBefore = RegionsOf(gCurrentTrack->audioData);
    std::vector<uint8_t> tableBefore;
    if (regionsBefore != 0) {
      const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(regionsBefore));
      tableBefore.assign(bytes, bytes + TbHandleSize(regionsBefore));
    }
    RenderSettings s;
    s.startTick = c.startTick;
    s.toTrack = c.track;
    EXPECT_EQ(Render(s), c.status);
    const RenderedFile file = ReadRenderedFile(mixPath_);
    ASSERT_TRUE(file.read) << "the file stays";
    ASSERT_EQ(file.Frames(), kSongFrames - start);
    SetCurrentTrackIndex(c.track);
    ASSERT_NE(gCurrentTrack->audioData, 0);
    const Handle table = RegionsOf(gCurrentTrack->audioData);
    if (c.status != noErr) {
      ASSERT_EQ(table, regionsBefore);
      const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(table));
      EXPECT_TRUE(std::vector<uint8_t>(bytes, bytes + TbHandleSize(table)) == tableBefore)
          << "the track's regions are untouched";
      continue;
    }
    ASSERT_EQ(TbHandleSize(table), 2 * kRegionSize) << "a gap, then the mix";
    AudioRegion regions[2]{};
    std::memcpy(regions, TbHandleDeref(table), sizeof regions);
    EXPECT_EQ(int64_t(regions[0].length), start);
    EXPECT_EQ(int64_t(regions[1].length), file.Frames());
  }
}

}  // namespace
