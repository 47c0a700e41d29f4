// The render commands on the fixture song, as the dialogs run them: the
// files they leave beside the song read back and compared with the rules'
// reference, what they do to the tracks (muted during a mix, frozen,
// thawed), the faders Normalize Faders leaves, and the ways a render ends
// without a file.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/render/render_commands.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/region_editing.h"
#include "core/alias_records.h"
#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/region_table.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/track_names.h"
#include "model/track_records.h"
#include "tests/audio/render_song.h"

namespace {

constexpr double kFloatTolerance = 1e-6;

class RenderCommandsSong : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    gRenderDriver.sampleBits = 32;
    gRenderDriver.sampleRate = float(kDeviceRate);
    gRenderBlockFrames = 256;
    SetRangeTicks(1, kFourBarsEnd);
    ASSERT_EQ(TbPathToFileSpec((folder_ + "/song.ksd").c_str(), &songSpec_), noErr);
    MessageJournalClear();
    // The song's files known by their aliases, as a loaded song knows them:
    // a file the render opens never takes one of their entries.
    for (size_t k = 0; k < paths_.size(); ++k) {
      FileSpec spec{};
      ASSERT_EQ(TbPathToFileSpec(paths_[k].c_str(), &spec), noErr);
      AudioFileEntry* entry = AudioFileEntryAt(int32_t(k));
      ASSERT_NE(entry, nullptr);
      if (entry->alias == 0) ASSERT_EQ(OpenFileWithShortPathRetry(&spec, &entry->alias), noErr);
    }
  }

  static void Select(std::initializer_list<int32_t> tracks) {
    gTrackSelection = TrackSelection{};
    for (int32_t t : tracks) SetTrackSelectedBit(t);
    RecomputeSelectionBounds(&gTrackSelection, true);
  }

  OSErr Mix(int16_t destination = kRenderToFile, int32_t extraFlags = 0) {
    const int32_t flags = (destination == kRenderToTrack ? kRenderFlagUndoable : kRenderFlagUndoable | 1) | extraFlags;
    return RenderAudioToFile(&songSpec_, false, destination, flags, destination < kRenderToFile,
                             destination == kRenderToTrack, false, kRenderQualityBest, destination);
  }
  OSErr Freeze(bool group) {
    return RenderAudioToFile(&songSpec_, false, kRenderToTrack, group ? 0 : kRenderFlagPerTrack, true, true, true,
                             kRenderQualityBest, 0);
  }

  // The names of the files in the song's folder that end so.
  std::vector<std::string> FilesEndingWith(const std::string& ending) const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder_.c_str()); dir != nullptr) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
          names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  static int32_t JournalCount(const std::string& text) {
    int32_t n = 0;
    for (const JournalEntry& e : MessageJournalEntries()) n += e.text == text ? 1 : 0;
    return n;
  }

  // What the capture device played of one pair, as a stereo signal.
  static Stereo CapturedPair(int32_t pair, int64_t frames) {
    Stereo s(frames);
    for (int64_t i = 0; i < frames; ++i) {
      s.left[size_t(i)] = CapturedSample(pair, i, 0);
      s.right[size_t(i)] = CapturedSample(pair, i, 1);
    }
    return s;
  }

  FileSpec songSpec_{};
};

// Mix "To File" of one selected track of two sounding ones: the file holds
// that track alone, so the other was muted while it rendered; afterwards
// every track has its own flags again.
TEST_F(RenderCommandsSong, MixOfOneSelectedTrackMutesTheOthersAndGivesTheirFlagsBack) {
  uint8_t flags[kEngineTrackCount];
  for (int32_t t = 0; t < kEngineTrackCount; ++t) {
    GetTrackByIndex(t)->playFlags = uint8_t(GetTrackByIndex(t)->playFlags & ~kTrackMute);
    flags[t] = GetTrackByIndex(t)->playFlags;
  }
  Select({kTrackC});
  ASSERT_EQ(Mix(), noErr);
  const RenderedFile file = ReadRenderedFile(PathOf("Mix.caf"));
  ASSERT_TRUE(file.read);
  EXPECT_EQ(file.Frames(), kSongFrames);
  const FixtureReference& reference = FixtureReferenceFor(masterScale_);
  EXPECT_EQ(FirstDifference(file, reference.pairs[kTrackC], kSongFrames, kFloatTolerance), "");
  for (int32_t t = 0; t < kEngineTrackCount; ++t) EXPECT_EQ(GetTrackByIndex(t)->playFlags, flags[t]) << t;
  EXPECT_EQ(MessageJournalEntries().size(), 0u);
}

// "Render": one file per track, named after it; two tracks of one name get
// two files, each with its own track.
TEST_F(RenderCommandsSong, RenderGivesEachTrackItsOwnFileEvenUnderOneName) {
  const uint8_t name[] = "\x04" "Bass";
  SetTrackName(GetTrackByIndex(kTrackC), name);
  SetTrackName(GetTrackByIndex(kTrackD), name);
  Select({kTrackC, kTrackD});
  ASSERT_EQ(Mix(kRenderToFile, kRenderFlagPerTrack), noErr);
  const std::vector<std::string> files = FilesEndingWith(".caf");
  ASSERT_EQ(files.size(), 2u);
  const FixtureReference& reference = FixtureReferenceFor(masterScale_);
  int32_t matched = 0;
  for (const std::string& f : files) {
    EXPECT_EQ(f.rfind("Bass", 0), 0u) << f;
    const RenderedFile file = ReadRenderedFile(PathOf(f));
    ASSERT_TRUE(file.read) << f;
    for (int32_t t : {kTrackC, kTrackD})
      matched += FirstDifference(file, reference.pairs[t], kSongFrames, kFloatTolerance).empty() ? 1 : 0;
  }
  EXPECT_EQ(matched, 2);
}

// "Render Mixer Channels": one file per main output of the selected tracks,
// named after the output, holding that output's signal over the range, and
// no mix.
TEST_F(RenderCommandsSong, RenderMixerChannelsWritesOneFilePerMainOutput) {
  const char* names[] = {"Out A", "Out B", "Out C", "Out D"};
  for (int32_t o = kTrackA; o <= kTrackD; ++o) {
    const StringPtr name = CStringToPascal(names[o]);
    std::memcpy(GetOutputRecord(o)->name, name, size_t(name[0]) + 1);
  }
  Select({kTrackA, kTrackB, kTrackC, kTrackD});
  ASSERT_EQ(Mix(kRenderToFile, kRenderFlagPerTrack | kRenderFlagPerChannel), noErr);
  const FixtureReference& reference = FixtureReferenceFor(masterScale_);
  for (int32_t o = kTrackA; o <= kTrackD; ++o) {
    SCOPED_TRACE(names[o]);
    const RenderedFile file = ReadRenderedFile(PathOf(std::string(names[o]) + ".caf"));
    ASSERT_TRUE(file.read);
    EXPECT_EQ(file.Frames(), kSongFrames);
    EXPECT_EQ(FirstDifference(file, reference.pairs[o], kSongFrames, kFloatTolerance), "");
  }
  EXPECT_FALSE(FileExists(PathOf("Mix.caf")));
}

// Freeze: one ".frz" per track, the frozen bit, and the frozen track sounds
// through a device as its live self did; Unfreeze gives the live track back.
TEST_F(RenderCommandsSong, AFrozenTrackSoundsAsItsLiveSelfUntilUnfrozen) {
  SoundOnlyTrack(kTrackC);
  constexpr int64_t kFrames = 96000;
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, kFrames));
  const Stereo live = CapturedPair(0, kFrames);

  Select({kTrackC, kTrackD});
  ASSERT_EQ(Freeze(false), noErr);
  EXPECT_EQ(FilesEndingWith(".frz").size(), 2u);
  for (int32_t t : {kTrackC, kTrackD}) {
    const Track* track = GetTrackByIndex(t);
    EXPECT_NE(track->audioFlags & kTrackAudioSecondSlot, 0) << t;
    EXPECT_NE(track->audioData2, 0u) << t;
    EXPECT_NE(track->audioData, 0u) << t;
  }
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, kFrames));
  const Stereo frozen = CapturedPair(0, kFrames);
  for (int64_t i = 0; i < kFrames; ++i) {
    ASSERT_NEAR(frozen.left[size_t(i)], live.left[size_t(i)], kFloatTolerance) << i;
    ASSERT_NEAR(frozen.right[size_t(i)], live.right[size_t(i)], kFloatTolerance) << i;
  }

  SetCurrentTrackIndex(kTrackC);
  UnfreezeTrack();
  EXPECT_EQ(GetTrackByIndex(kTrackC)->audioFlags & kTrackAudioSecondSlot, 0);
  EXPECT_EQ(GetTrackByIndex(kTrackC)->audioData2, 0u);
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, kFrames));
  const Stereo thawed = CapturedPair(0, kFrames);
  EXPECT_EQ(thawed.left, live.left);
  EXPECT_EQ(thawed.right, live.right);
}

// Group Freeze: the group in one file, every member frozen.
TEST_F(RenderCommandsSong, GroupFreezeWritesOneFileForTheGroup) {
  GetTrackByIndex(kTrackC)->group = 3;
  GetTrackByIndex(kTrackD)->group = 3;
  SetCurrentTrackIndex(kTrackC);
  Select({kTrackC, kTrackD});
  ASSERT_EQ(Freeze(true), noErr);
  EXPECT_EQ(FilesEndingWith(".frz").size(), 1u);
  for (int32_t t : {kTrackC, kTrackD})
    EXPECT_NE(GetTrackByIndex(t)->audioFlags & kTrackAudioSecondSlot, 0) << t;
}

// Normalize Faders with two stages below unity (the outputs and the
// master): the mix grows by the peak once, so its new peak is full scale
// within what the gains' steps allow (one step of the smallest output
// gain), and never above.
TEST_F(RenderCommandsSong, NormalizeFadersBringsTheMixToFullScaleOnce) {
  struct Case {
    const char* name;
    uint32_t outputGain;
  } cases[] = {{"outputs at 0.6", 19661}, {"outputs at 0.9", 29491}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The master near half: with the outputs, room enough for full scale.
    SetMasterVolume(90, false);
    for (int32_t o = kTrackA; o <= kTrackD; ++o) {
      GetOutputRecord(o)->gain = c.outputGain;
      GetOutputRecord(o)->volume = GainToFaderPosition(uint16_t(c.outputGain));
    }
    // Tracks whose sum at unity passes full scale (B's level automation
    // sets its gain itself: faders do not reach it). A also reaches the aux
    // bus through its post-fader send.
    Select({kTrackA, kTrackC, kTrackD});
    RenderAudioToFile(&songSpec_, false, kRenderToFile, kRenderFlagUndoable | kRenderFlagFaderPeak, false, false,
                      false, kRenderQualityBest, 0);
    EXPECT_FALSE(FileExists(PathOf("Mix.caf")));
    uint32_t smallestGain = kUnityGain;
    for (int32_t o : {kTrackA, kTrackC, kTrackD}) smallestGain = std::min(smallestGain, GetOutputRecord(o)->gain);
    ASSERT_EQ(Mix(), noErr);
    const RenderedFile file = ReadRenderedFile(PathOf("Mix.caf"));
    ASSERT_TRUE(file.read);
    double peak = 0.0;
    for (int64_t i = 0; i < file.Frames(); ++i)
      for (int32_t ch = 0; ch < 2; ++ch) peak = std::max(peak, std::fabs(file.Sample(i, ch)));
    EXPECT_LE(peak, 1.0);
    EXPECT_GE(peak, 1.0 - 1.0 / 32768.0 - 1.0 / smallestGain);
    std::remove(PathOf("Mix.caf").c_str());
  }
}

// A range with nothing in it: "Nothing Selected!" and no file.
// Mix Until Silence through the command: the track's burst runs past the
// range's end and plays out into the file (its aux return with it) before
// the silence ends the render, as it sounds when the song plays on.
TEST_F(RenderCommandsSong, MixUntilSilenceKeepsWhatSoundsPastTheRange) {
  Select({kTrackA});
  constexpr int32_t kEndTick = 1537 + 16;  // inside the bar-2 burst
  SetRangeTicks(1, kEndTick);
  ASSERT_EQ(Mix(kRenderToFile, kRenderFlagUntilSilence), noErr);
  const RenderedFile file = ReadRenderedFile(PathOf("Mix.caf"));
  ASSERT_TRUE(file.read);

  const Stereo mix = TrackAWithAuxReturn();
  const int64_t end = ReferenceTickFrame(kEndTick, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate);
  const int64_t expected = UntilSilenceFrames(mix, end, gRenderBlockFrames);
  ASSERT_GT(expected, end + int64_t(kDeviceRate * 0.15f)) << "the burst outlasts the range";
  EXPECT_EQ(file.Frames(), expected);
  EXPECT_EQ(FirstDifference(file, mix, std::min(file.Frames(), expected), kFloatTolerance * 10), "");
}

TEST_F(RenderCommandsSong, NothingInTheRangeLeavesNoFile) {
  Select({});
  EXPECT_EQ(Mix(), kRenderNothingRendered);
  EXPECT_EQ(JournalCount("Nothing Selected!"), 1);
  EXPECT_TRUE(FilesEndingWith(".caf").empty());
  EXPECT_TRUE(FilesEndingWith(".rendering").empty());
}

// "To Track" into a track without audio: a region of the mix at the range
// start; into a track that holds audio the region editing refuses and the
// file stays.
TEST_F(RenderCommandsSong, MixToTrack) {
  SetCurrentTrackIndex(kTrackB);
  ReleaseTrackAudioData();
  Select({kTrackB, kTrackC});
  ASSERT_EQ(Mix(kRenderToTrack), noErr);
  const AudioChannelData* data = AudioChannelDataOf(GetTrackByIndex(kTrackB)->audioData);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(RegionCount(data->regions), 1);
  EXPECT_TRUE(FileExists(PathOf("Mix.caf")));

  // From the middle of C's one region on. The first mix is B's audio now:
  // this one gets a name of its own, and stays.
  MessageJournalClear();
  SetRangeTicks(1537, kFourBarsEnd);
  Select({kTrackC, kTrackD});
  const OSErr status = Mix(kRenderToTrack);
  EXPECT_NE(status, noErr);
  EXPECT_EQ(RegionCount(AudioChannelDataOf(GetTrackByIndex(kTrackC)->audioData)->regions), 1);
  EXPECT_EQ(FilesEndingWith(".caf").size(), 2u);
  EXPECT_EQ(MessageJournalEntries().size(), 1u);
}

// What a section holds of play between plays: the chain's link and the
// playing marks.
struct SectionPlayState {
  const Section* next;
  uint8_t marks;
  uint8_t playing;
  bool operator==(const SectionPlayState& o) const {
    return next == o.next && marks == o.marks && playing == o.playing;
  }
};

SectionPlayState PlayStateOf(Handle section) {
  const auto* s = static_cast<const Section*>(TbHandleDeref(section));
  return {ChainNext(s), uint8_t(s->sectionFlags & (kChainSectionLinked | kChainSectionFlushNotes)),
          s->playbackState};
}

class RenderPlayState : public RenderCommandsSong {
 protected:
  // Track C starts a subsection at the range's start, so that a render
  // links it into the play chain as playing from there does.
  void AddSubsectionAtStart() {
    SetCurrentTrackIndex(kTrackC);
    ResizeSubsectionRefs(1);
    PushCurrentSection();
    GetSubsectionRef(0);
    const OSErr made = CreateSubsection(true);
    subsection_ = gCurrentSectionHandle;
    PopCurrentSection();
    ASSERT_EQ(made, noErr);
    SetCurrentTrackIndex(kTrackC);
    ASSERT_EQ(InsertSubsectionEvent(0, 1, kFourBarsEnd, 0), noErr);
  }

  std::vector<uint8_t> MixFileBytes() {
    EXPECT_EQ(Mix(), noErr);
    std::vector<uint8_t> bytes = ReadWholeFile(PathOf("Mix.caf"));
    std::remove(PathOf("Mix.caf").c_str());
    return bytes;
  }

  Handle subsection_ = 0;
};

// A render prepares the song as for playing and plays it through: after
// it the song is stopped as it was, its play section, chain and marks
// those of before, and a second render writes the same file.
TEST_F(RenderPlayState, ARenderLeavesThePlayStateAsItWas) {
  for (bool subsection : {false, true}) {
    SCOPED_TRACE(subsection ? "a track starts a subsection" : "no subsection");
    if (subsection) ASSERT_NO_FATAL_FAILURE(AddSubsectionAtStart());
    Select({kTrackA, kTrackC});
    const Handle section = gCurrentSectionHandle;
    const Handle playSection = gPlaySectionHandle;
    const SectionPlayState before = PlayStateOf(section);
    const SectionPlayState subsectionBefore = subsection ? PlayStateOf(subsection_) : before;

    const std::vector<uint8_t> first = MixFileBytes();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(gPlaySectionHandle, playSection);
    EXPECT_EQ(gPlayChainStart.load(), playSection ? TbHandleDeref(playSection) : nullptr);
    EXPECT_TRUE(PlayStateOf(section) == before);
    if (subsection) EXPECT_TRUE(PlayStateOf(subsection_) == subsectionBefore);
    EXPECT_EQ(MixFileBytes(), first);
  }
  EXPECT_EQ(PlayStateOf(gCurrentSectionHandle).next, nullptr) << "the chain is unlinked";
}

// The track that starts the subsection cleared after a render frees the
// subsection: nothing of the section reaches the freed block (the sanitizer
// sees any read of it), and the song renders again.
TEST_F(RenderPlayState, TheSubsectionsTrackClearsAfterARender) {
  ASSERT_NO_FATAL_FAILURE(AddSubsectionAtStart());
  Select({kTrackA, kTrackC});
  ASSERT_FALSE(MixFileBytes().empty());
  SetCurrentTrackIndex(kTrackC);
  ClearTrackContents(nullptr);
  EXPECT_EQ(GetTrackByIndex(kTrackC)->subsectionRefCount, 0);
  EXPECT_EQ(PlayStateOf(gCurrentSectionHandle).next, nullptr);
  EXPECT_EQ(PlayStateOf(gCurrentSectionHandle).playing, 0);
  EXPECT_FALSE(MixFileBytes().empty());
}

}  // namespace
