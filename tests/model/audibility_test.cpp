// Audibility: solo and mute decide each track's audible bit, and a
// soft-synth port stays audible while any track routed to it is; releasing
// a track's audio data frees what it owns and deletes only the program's own
// temporary files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/audibility.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"

namespace {

class Audibility : public TrackSong {
 protected:
  void SetUp() override { MakeSong(4); }

  void RouteToPort(int32_t index, uint8_t port) {
    TrackAt(index)->deviceType = kDeviceTypeSoftSynth;
    TrackAt(index)->outputPort = port;
  }

  // Recomputes every track's audible bit from its solo and mute flags.
  void UpdateAllAudible() {
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      UpdateTrackAudible();
    }
    SetCurrentTrackIndex(0);
  }

  // The port's audible bit for an owner track that is itself audible.
  bool PortAudible(uint8_t port) { return SynthChannelPlayFlags(port, kTrackAudible) & kTrackAudible; }
};

TEST_F(Audibility, APortFollowsTheTracksRoutedToIt) {
  struct Case {
    const char* name;
    std::vector<uint8_t> flags;  // play flags of tracks 0 and 1, both on port 5
    uint8_t soloCount;
    bool audible;
  };
  const Case cases[] = {
      {"both play", {0, 0}, 0, true},
      {"one muted", {kTrackMute, 0}, 0, true},
      {"both muted", {kTrackMute, kTrackMute}, 0, false},
      {"the other soloed", {0, kTrackSolo}, 1, true},
      {"a third track soloed", {0, 0}, 1, false},
      {"one never audible, one muted", {kTrackNeverAudible, kTrackMute}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteToPort(0, 5);
    RouteToPort(1, 5);
    TrackAt(0)->playFlags = c.flags[0];
    TrackAt(1)->playFlags = c.flags[1];
    TrackAt(2)->playFlags = c.soloCount && !(c.flags[1] & kTrackSolo) ? kTrackSolo : 0;
    gCurrentSection->soloCount = c.soloCount;
    UpdateAllAudible();
    EXPECT_EQ(PortAudible(5), c.audible);
  }
}

TEST_F(Audibility, WithNoSilentTrackTheFlagsPassUnchanged) {
  RouteToPort(0, 5);
  TrackAt(0)->playFlags = kTrackAudible;
  EXPECT_EQ(SynthChannelPlayFlags(5, kTrackMute | kTrackMultiOutput), kTrackMute | kTrackMultiOutput);
  // Only the tracks of that port count: another port's silent track does not.
  RouteToPort(1, 6);
  TrackAt(1)->playFlags = 0;
  EXPECT_EQ(SynthChannelPlayFlags(5, 0), 0);
  EXPECT_EQ(SynthChannelPlayFlags(6, kTrackAudible), 0);
  // Nor does a silent track on the same port number of another device type.
  TrackAt(2)->deviceType = kDeviceTypeMidiPort;
  TrackAt(2)->outputPort = 5;
  EXPECT_EQ(SynthChannelPlayFlags(5, 0), 0);
}

TEST_F(Audibility, TracksHoldingAudioAreNotCounted) {
  RouteToPort(0, 5);
  RouteToPort(1, 5);
  TrackAt(0)->playFlags = 0;
  TrackAt(1)->playFlags = kTrackAudible;
  GiveAudioData(1, 44100.0f);
  const Handle regions = TbHandleNewZeroed(kRegionSize);
  StoreField<uint64_t>(TbHandleDeref(regions), kRegionLength, 1000);
  StoreField<Handle>(TbHandleDeref(TrackAt(1)->audioData), kAudioDataRegions, regions);
  // Track 1 holds audio, so only the silent track 0 counts: the port goes silent.
  EXPECT_FALSE(PortAudible(5));
  // A gap region holds no file, so it is no audio.
  StoreField<uint16_t>(TbHandleDeref(regions), kRegionFlags, kRegionGap);
  EXPECT_TRUE(PortAudible(5));
}

class AudioRelease : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    folder_ = MakeTestFolder("release");
  }

  std::string MakeFile(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("audio", f);
    std::fclose(f);
    return path;
  }

  static Handle AliasOf(const std::string& path) {
    FileSpec spec = {};
    EXPECT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
    Handle alias = 0;
    EXPECT_EQ(TbAliasNew(nullptr, &spec, &alias), noErr);
    return alias;
  }

  static bool Exists(const std::string& path) { return NativeFileExists(path.c_str()) == noErr; }

  std::string folder_;
};

TEST_F(AudioRelease, OnlyTheProgramsOwnFilesAreDeleted) {
  const std::string own = MakeFile("own.aif");
  const std::string user = MakeFile("user.aif");
  const std::string piece = MakeFile("piece.aif");
  GiveAudioData(0, 44100.0f);
  const Handle regions = TbHandleNewZeroed(3 * kRegionSize);
  auto* r = static_cast<uint8_t*>(TbHandleDeref(regions));
  StoreField<uint16_t>(r, kRegionFlags, kRegionOwnFile);
  StoreField<Handle>(r, kRegionFileRef, AliasOf(own));
  StoreField<uint16_t>(r + kRegionSize, kRegionFlags, 0);
  StoreField<Handle>(r + kRegionSize, kRegionFileRef, AliasOf(user));
  const Handle pieceAlias = AliasOf(piece);
  StoreField<uint16_t>(r + 2 * kRegionSize, kRegionFlags, kRegionOwnFile | kRegionPiece);
  StoreField<Handle>(r + 2 * kRegionSize, kRegionFileRef, pieceAlias);
  auto* data = static_cast<uint8_t*>(TbHandleDeref(TrackAt(0)->audioData));
  StoreField<Handle>(data, kAudioDataRegions, regions);
  StoreField<Handle>(data, kAudioDataAutomation, TbHandleNewZeroed(16));
  data[kAudioDataChainByte] = 7;

  Handle slot = TrackAt(0)->audioData;
  EXPECT_EQ(ReleaseAudioData(&slot), 0);  // no live plug-in chain
  EXPECT_EQ(slot, 0u);
  EXPECT_FALSE(Exists(own));
  EXPECT_TRUE(Exists(user));
  EXPECT_TRUE(Exists(piece));  // a piece leaves its file to the region it came from
  EXPECT_TRUE(TbHandleIsValid(pieceAlias));
  EXPECT_FALSE(TbHandleIsValid(regions));
  TbHandleDispose(pieceAlias);
  TrackAt(0)->audioData = 0;
}

TEST_F(AudioRelease, FlaggedDataGoesWithItsTrackAndTheRestStays) {
  GiveAudioData(0, 44100.0f);
  const Handle second = TbHandleNewZeroed(kAudioDataSize);
  static_cast<uint8_t*>(TbHandleDeref(second))[kAudioDataFlags] = kAudioDataReleaseWithTrack;
  TrackAt(0)->audioData2 = second;
  ReleaseTrackAudioIfFlagged();
  EXPECT_NE(TrackAt(0)->audioData, 0u);
  EXPECT_EQ(TrackAt(0)->audioData2, 0u);
  ReleaseTrackAudioData();
  EXPECT_EQ(TrackAt(0)->audioData, 0u);
  // A block too small for the record is freed without reading its fields.
  TrackAt(0)->audioData = TbHandleNewZeroed(8);
  Handle small = TrackAt(0)->audioData;
  ReleaseTrackAudioData();
  EXPECT_FALSE(TbHandleIsValid(small));
}

}  // namespace
