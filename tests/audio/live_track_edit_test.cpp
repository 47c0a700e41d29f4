// Edits of a playing audio track that move its end or grow its table,
// through the undo bracket and the stepped capture device: a looping track
// made longer plays on into the new material, a table grown past its block
// plays as edited, edits the playing node cannot follow stop the
// song (a loop made shorter, a transport cycle that now reaches past the
// track's end, a read of the node's that never lands), and a node that
// streams no regions follows its track's end and automation or, moved to
// another output, ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audiofiles/region_trim.h"
#include "audiofiles/sample_value_edit.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/stream_positions.h"
#include "core/message_journal.h"
#include "docs/document_save_state.h"
#include "midi/playback/transport.h"
#include "model/audio_records.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/region_table.h"
#include "model/track_outputs_audio.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/audio/ramp_song.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kBarTicks = 1536;
// One bar and two bars at the fixture's 120 BPM, in ticks (the tick after
// the last one played) and in frames at 48 kHz.
constexpr int32_t kOneBarEnd = 1 + kBarTicks;
constexpr int32_t kTwoBarsEnd = 1 + 2 * kBarTicks;
constexpr int64_t kOneBarFrames = 96000;
constexpr int64_t kTwoBarsFrames = 192000;
// The track under edit plays the ramp.
class LiveTrackEditSong : public RampSong {
 protected:
  void TearDown() override {
    gEngineEvents.store(0);
    DropTrackCLoop();
    RampSong::TearDown();
  }

  // Track C loops no more (its loop record goes with it).
  void DropTrackCLoop() {
    if (loops_ == 0) return;
    SetCurrentTrackIndex(kTrackC);
    RemoveLoopRecord();
    loops_ = 0;
  }

  // Track C plays the ramp's first `frames` frames; with `loop`, the table
  // turns back to its start at their end and the track loops up to
  // `endTick`, as the playback copy of a looping track is cut.
  void GiveTrackCTheRamp(int64_t frames, bool loop, int32_t endTick) {
    Handle table = MakeRegionTable(ramp_, {{ramp_.index, 0, frames}});
    ASSERT_NE(table, Handle(0));
    // A looping track's table is stored without links: the node's own
    // copy of it turns back at the loop's end.
    if (loop) {
      loops_ = TbHandleNewZeroed(kNewLoopRecordSize);
      static_cast<LoopRecordHeader*>(TbHandleDeref(loops_))->trackEnd = endTick;
    }
    GiveTrackAudio(kTrackC, ramp_, table);
    if (loop) {
      gCurrentTrack->playFlags |= kTrackLoops;
      gCurrentTrack->loopRecord = loops_;
    }
  }

  // Track C loops its one bar of the ramp and the song plays from its
  // start into the capture; track C's node, null when it does not play.
  AudioChannelNode* PlayOneBarLoop() {
    GiveTrackCTheRamp(kOneBarFrames, true, kOneBarEnd);
    InstallCapture(256, 32, false);
    PlayFromStart();
    EXPECT_NE(gPlaying, 0);
    return gPlaying != 0 ? NodeOfTrack(kTrackC) : nullptr;
  }

  // The node's positions loop over the track's loop from tick 1, as its
  // copy of the table does: the reader turns at the loop's end.
  static void LoopTheNode(AudioChannelNode* node, int32_t endTick) {
    node->loopOn = 1;
    PositionRecord start{1, 0, 0.0f};
    PositionRecord end{endTick, 0, 0.0f};
    SetNodeSamplePositions(1, node, endTick, &start, &end, node->sampleRate);
  }

  // Track C plays the ramp once through the song from its start, and the
  // song runs up to capture frame `frames` with the ramp heard as it is:
  // track C's node, or null (a failure recorded) when it did not play so.
  AudioChannelNode* PlayTheRampUpTo(int64_t frames) {
    GiveTrackCTheRamp(kSongFrames, false, kFourBarsEnd);
    InstallCapture(256, 32, false);
    PlayFromStart();
    AudioChannelNode* node = NodeOfTrack(kTrackC);
    if (node == nullptr) {
      ADD_FAILURE() << "track C does not play";
      return nullptr;
    }
    StepTo(frames);
    const bool heard = gEngineError.load() == 0 && FirstMismatch(0, Captured(), [](int64_t f) { return f; }) == -1;
    EXPECT_TRUE(heard) << "the ramp did not play as it is";
    return heard ? node : nullptr;
  }

  // Track C's one region and its loop's end (the track's end while it
  // loops) set to a new length.
  void SetLoopLength(int64_t frames, int32_t endTick) {
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    auto* region = static_cast<AudioRegion*>(TbHandleDeref(channel->regions));
    region->length = uint64_t(frames);
    region->byteLength = uint32_t(frames * 4);
    static_cast<LoopRecordHeader*>(TbHandleDeref(loops_))->trackEnd = endTick;
  }

  Handle loops_ = 0;
};

// A looping track of one bar made two bars long while it plays. In the
// middle of its second pass it plays that pass on into the new material
// and turns back at the new end. Just after it turned back at its old end
// (the half read ahead already holds the loop's start) the turn is taken
// back: it plays on from its first pass, as if the loop had always been
// two bars long. Either way it follows from two halves after the edit on.
TEST_F(LiveTrackEditSong, LoopMadeLongerPlaysOnIntoTheNewMaterial) {
  struct Case {
    int64_t editAt;
    int64_t passStart;  // the capture frame at which the file's frame 0 played last
  };
  for (const Case& c : {Case{kOneBarFrames + 1000, 0}, Case{kOneBarFrames + 40000, kOneBarFrames}}) {
    const int64_t editAt = c.editAt;
    SCOPED_TRACE(editAt);
    AudioChannelNode* node = PlayOneBarLoop();
    ASSERT_NE(node, nullptr);
    LoopTheNode(node, kOneBarEnd);
    const int64_t half = node->halfFrames;
    ASSERT_GT(half, 0);
    ASSERT_LT(4 * half, kOneBarFrames / 4) << "the halves are too long for the loop";

    StepTo(editAt);
    ASSERT_EQ(gEngineError.load(), 0);
    const int64_t edited = Captured();
    EXPECT_EQ(FirstMismatch(0, edited, [](int64_t f) { return f % kOneBarFrames; }), -1)
        << "the one-bar loop did not play as it should before the edit";
    EditTrack(kTrackC, [this] { SetLoopLength(kTwoBarsFrames, kTwoBarsEnd); });
    EXPECT_FALSE(TransportRequestHas(kTransportStop)) << "a loop made longer stopped the song";
    EXPECT_EQ(node->endTick, kTwoBarsEnd);
    EXPECT_EQ(node->loopLength, kTwoBarsFrames);

    const int64_t newEnd = c.passStart + kTwoBarsFrames;
    StepTo(newEnd + 20000);
    ASSERT_EQ(gEngineError.load(), 0);
    const int64_t follows = edited + 2 * half;
    const int64_t passStart = c.passStart;
    EXPECT_EQ(FirstMismatch(follows, newEnd, [passStart](int64_t f) { return f - passStart; }), -1)
        << "the pass does not run on into the loop's new material";
    EXPECT_EQ(FirstMismatch(newEnd, newEnd + 20000, [newEnd](int64_t f) { return f - newEnd; }), -1)
        << "the loop did not turn back at its new end";
    StopPlaying();
    DropTrackCLoop();
  }
}

// A looping track's node as the run starts it: its reader walks the copy
// that turns back at the loop's end, while its place keeps counting the
// song's frames. An edit in the third pass, which leaves the loop as it
// was, gives the node a copy cut again: the reader finds the same place
// in that pass of it and plays on round the loop, from two halves after
// the edit on, never past the copy's end into silence.
TEST_F(LiveTrackEditSong, AnEditInALaterPassPlaysOnAtItsPlaceInThePass) {
  AudioChannelNode* node = PlayOneBarLoop();
  ASSERT_NE(node, nullptr);
  const int64_t half = node->halfFrames;
  ASSERT_GT(half, 0);
  const auto inPass = [](int64_t f) { return f % kOneBarFrames; };
  StepTo(2 * kOneBarFrames + 30000);
  ASSERT_EQ(gEngineError.load(), 0);
  const int64_t edited = Captured();
  ASSERT_EQ(FirstMismatch(0, edited, inPass), -1) << "the loop did not play as it should before the edit";
  EditTrack(kTrackC, [this] { SetLoopLength(kOneBarFrames, kOneBarEnd); });
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  const int64_t until = 4 * kOneBarFrames + 20000;
  StepTo(until);
  ASSERT_EQ(gEngineError.load(), 0);
  EXPECT_EQ(FirstMismatch(edited + 2 * half, until, inPass), -1) << "the edited copy is not played at the pass's place";
  StopPlaying();
  DropTrackCLoop();
}

// A looping track of one bar under a transport cycle two and a half bars
// long (by ticks; its last half bar in the song's slower tempo), from a
// quarter into bar 1: the node's copy plays the loop's passes inside the
// cycle as a counted loop whose last record ends where the cycle's end
// falls in the pass. The passes play on past that place, and the cycle
// turns back at its end. An edit in the cycle's second pass (which leaves
// the loop as it was) has the reader find its place again: it stays in
// that pass, plays on past the loop record's end twice more and turns
// back at the cycle's end, round the cycle again.
TEST_F(LiveTrackEditSong, AnEditInTheCyclesSecondPassStaysInThatPass) {
  GiveTrackCTheRamp(kOneBarFrames, true, kOneBarEnd);
  InstallCapture(256, 32, false);
  constexpr int32_t kCycleStartTick = 1 + kBarTicks / 4;
  constexpr int64_t kCycleStartFrame = kOneBarFrames / 4;
  // Bars 3 and 4 share the rest of the song's frames.
  constexpr int64_t kSlowBarFrames = (kSongFrames - kTwoBarsFrames) / 2;
  constexpr int64_t kCycleFrames = kTwoBarsFrames + 3 * kSlowBarFrames / 4 - kCycleStartFrame;
  gCueStart = {kCycleStartTick, 0, 0.0f};
  gCueEnd = {kTwoBarsEnd + 3 * kBarTicks / 4, 0, 0.0f};
  gEngineEvents.store(kEngineCueCycling);
  Request(kTransportCue);
  ASSERT_NE(gPlaying, 0);
  AudioChannelNode* node = NodeOfTrack(kTrackC);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->cycleLength, kCycleFrames);
  const int64_t half = node->halfFrames;
  ASSERT_GT(half, 0);
  // Capture frame f plays the song's frame (cycle start + f within the
  // cycle), the loop's frame of that.
  const auto inCycle = [](int64_t f) { return (kCycleStartFrame + f % kCycleFrames) % kOneBarFrames; };
  // Inside the second pass: the song's frame one bar + 30000, before the
  // loop record's end in the pass (three quarters of it).
  StepTo(kOneBarFrames + 30000 - kCycleStartFrame);
  ASSERT_EQ(gEngineError.load(), 0);
  const int64_t edited = Captured();
  ASSERT_EQ(FirstMismatch(0, edited, inCycle), -1) << "the cycle did not play as it should before the edit";
  EditTrack(kTrackC, [this] { SetLoopLength(kOneBarFrames, kOneBarEnd); });
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  // Past the cycle's turn and the loop record's end in its first pass.
  const int64_t until = kCycleFrames + kOneBarFrames;
  StepTo(until);
  ASSERT_EQ(gEngineError.load(), 0);
  EXPECT_EQ(FirstMismatch(edited + 2 * half, until, inCycle), -1) << "the edited copy is not played in the pass";
  StopPlaying();
  gEngineEvents.store(0);
  DropTrackCLoop();
}

// An edit that grows a playing track's region table far past its block
// (as inserting regions does): the table is free to move while the edit
// runs, and the track plays the grown table from two halves after the edit
// on. The grown table tiles the song from 1000-frame pieces of the ramp,
// jumping 200000 frames ahead in the file at the song's frame 50000.
TEST_F(LiveTrackEditSong, TableGrownWhilePlayingIsPlayedAsEdited) {
  constexpr int32_t kPieces = 100;
  constexpr int64_t kPieceFrames = 1000;
  constexpr int64_t kJumpAt = 50000;
  constexpr int64_t kJump = 200000;
  const auto fileFrameOf = [](int64_t p) { return p < kJumpAt ? p : p + kJump; };
  GiveTrackCTheRamp(kSongFrames, false, kFourBarsEnd);
  InstallCapture(256, 32, false);
  PlayFromStart();
  AudioChannelNode* node = NodeOfTrack(kTrackC);
  ASSERT_NE(node, nullptr);
  StepTo(20000);
  ASSERT_EQ(gEngineError.load(), 0);
  // The node walks its own cut copy of the table, and takes a fresh one
  // of the edited table: the track's table keeps no playback links.
  const Handle copyBefore = node->playbackCopy;
  ASSERT_NE(copyBefore, Handle(0));
  OSErr grown = kErrParam;
  EditTrack(kTrackC, [&] {
    const Handle table = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData))->regions;
    const AudioRegion first = *static_cast<AudioRegion*>(TbHandleDeref(table));
    TbHandleResize(table, kPieces * kRegionSize);
    grown = TbMemoryLastError();
    if (grown != noErr) return;
    auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
    for (int32_t i = 0; i < kPieces; ++i) {
      AudioRegion& r = regions[i];
      r = first;
      r.flags = 0;
      r.length = uint64_t(kPieceFrames);
      r.byteLength = uint32_t(kPieceFrames * 4);
      r.byteOffset = uint32_t(ramp_.dataOffset + fileFrameOf(i * kPieceFrames) * 4);
    }
    regions[kPieces - 1].flags = kRegionLast;
  });
  ASSERT_EQ(grown, noErr) << "the playing track's table could not grow";
  EXPECT_NE(node->playbackCopy, Handle(0));
  EXPECT_NE(node->playbackCopy, copyBefore);
  EXPECT_EQ(node->regionTable, node->playbackCopy);
  SetCurrentTrackIndex(kTrackC);
  const Handle stored = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData))->regions;
  const auto* records = static_cast<const AudioRegion*>(TbHandleDeref(stored));
  for (int32_t i = 0; i < RegionCount(stored); ++i) {
    EXPECT_EQ(records[i].step, 1) << i;
    EXPECT_EQ(records[i].flags & kRegionEndMarker, 0) << i;
  }
  const int64_t edited = Captured();
  const int64_t end = kPieces * kPieceFrames;
  StepTo(end + 1000);
  ASSERT_EQ(gEngineError.load(), 0);
  EXPECT_EQ(FirstMismatch(edited + 2 * node->halfFrames, end, fileFrameOf), -1);
  StopPlaying();
}

// Edits that move the track's end while the song plays: the node follows
// them where it can; where it cannot, the song stops (at the next service
// pass, as the Stop button stops it) rather than play the wrong audio.
TEST_F(LiveTrackEditSong, EditsTheNodeCannotFollowStopTheSong) {
  struct Case {
    const char* what;
    bool loop;
    bool cycle;          // the transport cycles over bars 2 and 3
    bool started;        // blocks were rendered before the edit
    int64_t newFrames;   // the region's (and the loop's) new length
    int32_t newEndTick;  // the track's new end
    bool stops;
  };
  const Case cases[] = {
      {"a loop made shorter", true, false, true, kOneBarFrames / 2, 1 + kBarTicks / 2, true},
      {"a loop made shorter before the first block", true, false, false, kOneBarFrames / 2, 1 + kBarTicks / 2,
       false},
      {"a loop made longer", true, false, true, kTwoBarsFrames, kTwoBarsEnd, false},
      {"a track cut short inside the transport's cycle", false, true, true, kOneBarFrames, kOneBarEnd + kBarTicks / 2,
       true},
      {"a track cut short after the transport's cycle", false, true, true, kSongFrames - 64000,
       kFourBarsEnd - kBarTicks / 2, false},
      {"a track cut short with no cycle", false, false, true, kOneBarFrames, kOneBarEnd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GiveTrackCTheRamp(c.loop ? kOneBarFrames : kSongFrames, c.loop, c.loop ? kOneBarEnd : kFourBarsEnd);
    InstallCapture(256, 32, false);
    if (c.cycle) {
      // The Transport's cycle button: play from the cue start, round and
      // round the cue range.
      gCueStart = {kOneBarEnd, 0, 0.0f};
      gCueEnd = {kOneBarEnd + 2 * kBarTicks, 0, 0.0f};
      gEngineEvents.store(kEngineCueCycling);
      Request(kTransportCue);
    } else {
      PlayFromStart();
    }
    ASSERT_NE(gPlaying, 0);
    AudioChannelNode* node = NodeOfTrack(kTrackC);
    ASSERT_NE(node, nullptr);
    if (c.loop) LoopTheNode(node, kOneBarEnd);
    if (c.started) StepTo(20000);
    ASSERT_EQ(gEngineError.load(), 0);
    EditTrack(kTrackC, [this, &c] {
      if (c.loop) {
        SetLoopLength(c.newFrames, c.newEndTick);
      } else {
        auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
        auto* region = static_cast<AudioRegion*>(TbHandleDeref(channel->regions));
        region->length = uint64_t(c.newFrames);
        region->byteLength = uint32_t(c.newFrames * 4);
        gCurrentTrack->endTick = c.newEndTick;
      }
    });
    EXPECT_EQ(TransportRequestHas(kTransportStop), c.stops);
    if (!c.stops) {
      EXPECT_EQ(node->endTick, c.newEndTick);
      EXPECT_EQ(node->streamState.load(), kStreamEditApplied);
    }
    StopPlaying();
    EXPECT_EQ(gPlaying, 0);
    gEngineEvents.store(0);
    DropTrackCLoop();
  }
}

// A track cut short while the device thread renders (under
// ThreadSanitizer too): the node takes its new end while the audio thread
// plays it, plays the ramp up to the cut and is silent after it, and D
// plays on.
TEST_F(LiveTrackEditSong, TrackCutShortWhileTheDeviceRendersEndsAtTheCut) {
  // The cut lies 108000 frames into bar 3 (90 BPM: 250 / 3 frames a tick).
  constexpr int64_t kCutFrames = kTwoBarsFrames + 108000;
  constexpr int32_t kCutTick = kTwoBarsEnd + 1296;
  GiveTrackCTheRamp(kSongFrames, false, kFourBarsEnd);
  InstallCapture(256, 32, true);
  // The device keeps time as a sound card does: run faster than real time
  // on a busy machine, it would outrun the disk worker, and the engine would
  // rightly stop with "too slow" whatever the edit did.
  gCaptureDevice.blockPeriod = std::chrono::microseconds(256 * 1000000 / int32_t(kDeviceRate));
  PlayFromStart();
  ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr);
  AudioChannelNode* node = NodeOfTrack(kTrackC);
  ASSERT_NE(node, nullptr);
  const auto reaches = [](int64_t frames) {
    return WaitUntil([frames] { return Captured() >= frames || gEngineError.load() != 0; },
                     std::chrono::seconds(60)) &&
           Captured() >= frames;
  };
  ASSERT_TRUE(reaches(24000)) << "the device did not render";
  EditTrack(kTrackC, [] {
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    auto* region = static_cast<AudioRegion*>(TbHandleDeref(channel->regions));
    region->length = uint64_t(kCutFrames);
    region->byteLength = uint32_t(kCutFrames * 4);
    gCurrentTrack->endTick = kCutTick;
  });
  const int64_t follows = Captured() + 2 * node->halfFrames;
  ASSERT_LT(follows, kCutFrames) << "the song played past the cut before the edit was applied";
  ASSERT_TRUE(reaches(kCutFrames + 48000))
      << "the device stopped rendering after the edit, engine error " << gEngineError.load();
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(FirstMismatch(follows, kCutFrames, [](int64_t f) { return f; }), -1);
  bool cSilent = true;
  bool dPlays = false;
  for (int64_t f = kCutFrames; f < kCutFrames + 48000; ++f) {
    cSilent = cSilent && CapturedSample(kTrackC, f, 0) == 0.0f;
    dPlays = dPlays || CapturedSample(kTrackD, f, 0) != 0.0f;
  }
  EXPECT_TRUE(cSilent) << "C sounds past its cut";
  EXPECT_TRUE(dPlays) << "D went silent";
  EXPECT_EQ(node->endTick, kCutTick);
  StopPlaying();
}

// A read of the node's still owed when the edit is applied (its disk has
// stopped answering): the edit ends within its bound with the disk's
// status and the song stops with the disk's message, instead of the user
// interface waiting on the disk.
TEST_F(LiveTrackEditSong, ReadThatNeverLandsStopsTheSong) {
  GiveTrackCTheRamp(kSongFrames, false, kFourBarsEnd);
  InstallCapture(256, 32, false);
  PlayFromStart();
  AudioChannelNode* node = NodeOfTrack(kTrackC);
  ASSERT_NE(node, nullptr);
  StepTo(20000);
  ASSERT_EQ(gEngineError.load(), 0);
  // The read the disk never answers.
  node->fills.requested[0].fetch_add(1);
  SetCurrentTrackIndex(kTrackC);
  ASSERT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(LiveTrackEdit(kStreamEditApplied, 2), kMsgTooSlowForPlayback);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  node->fills.requested[0].fetch_sub(1);
  const size_t shown = MessageJournalEntries().size();
  StopPlaying();
  EXPECT_EQ(gPlaying, 0);
  const auto journal = MessageJournalEntries();
  ASSERT_EQ(journal.size(), shown + 1) << "the stop must say why, once";
  EXPECT_EQ(journal.back().text.rfind("Hard Disk too slow for playback.", 0), 0u) << journal.back().text;
}

// A track whose table was taken away by an edit while it played: its node
// goes silent and streams nothing from then on (the regions of a playing
// track are never taken away otherwise, but the node's re-sync must hold
// whatever the edit leaves). A later edit moves the
// node's end to the track's new end and hands it the edited automation
// while the track still plays through the same output; a track that plays
// no synth's or routed audio (a plain or a frozen track) moved to another
// output leaves its node finished, a routed track's node follows it. The
// rest of the song plays on, and nothing stops it.
TEST_F(LiveTrackEditSong, NodeWithoutRegionsFollowsItsTrackOrEnds) {
  struct Case {
    const char* what;
    uint8_t kind;
    bool frozen;
    bool moveOutput;
    bool finishes;  // the node is finished, its end 0
  };
  const Case cases[] = {
      {"plain", kTrackKindAudio, false, false, false},
      {"plain, moved to another output", kTrackKindAudio, false, true, true},
      {"frozen", kTrackKindAudio, true, false, false},
      {"frozen, moved to another output", kTrackKindAudio, true, true, true},
      {"routed, moved to another output", kTrackKindRoutedAudio, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GiveTrackCTheRamp(kSongFrames, false, kFourBarsEnd);
    const Handle data = gCurrentTrack->audioData;
    auto channel = [data] { return static_cast<AudioChannelData*>(TbHandleDeref(data)); };
    InstallCapture(256, 32, false);
    PlayFromStart();
    ASSERT_NE(gPlaying, 0);
    AudioChannelNode* node = NodeOfTrack(kTrackC);
    ASSERT_NE(node, nullptr);
    StepTo(20000);
    ASSERT_EQ(gEngineError.load(), 0);

    // The undo store keeps the table the edit took away.
    Handle table = 0;
    EditTrack(kTrackC, [&] {
      table = channel()->regions;
      channel()->regions = 0;
    });
    ASSERT_EQ(node->regionTable, Handle(0));
    const int64_t emptied = Captured();
    StepTo(emptied + 3 * node->halfFrames);
    for (int64_t f = emptied + 2 * node->halfFrames; f < Captured(); ++f) {
      ASSERT_EQ(CapturedSample(kTrackC, f, 0), 0.0f) << "C still sounds at " << f << " with its table gone";
    }

    Handle replaced = 0;
    Handle original = 0;
    EditTrack(kTrackC, [&] {
      replaced = channel()->automation;
      AutomationEvent mute{};
      mute.time = 30000;
      mute.volume = 0;
      mute.kind = kAutomationVolume;
      channel()->automation = MakeAutomation({mute});
      gCurrentTrack->endTick = kTwoBarsEnd;
      gCurrentTrack->kind = c.kind;
      if (c.frozen) {
        // The frozen audio takes the track's second slot; the first keeps
        // the audio the track is thawed to.
        original = TbHandleNewZeroed(kAudioDataSize);
        gCurrentTrack->audioData2 = data;
        gCurrentTrack->audioData = original;
        gCurrentTrack->audioFlags |= kTrackAudioSecondSlot;
      }
      if (c.moveOutput) gCurrentTrack->outputs[0] = uint16_t(kTrackD << 8);
    });
    EXPECT_FALSE(TransportRequestHas(kTransportStop));
    if (c.finishes) {
      EXPECT_NE(node->finished.load(), 0);
      EXPECT_EQ(node->endTick, 0);
    } else {
      // (The node may have ended by itself meanwhile: it has nothing to
      // stream.)
      const Handle list = channel()->automation;
      EXPECT_EQ(node->endTick, kTwoBarsEnd);
      EXPECT_EQ(node->endPosition, kTwoBarsFrames);
      EXPECT_EQ(node->automationList, list);
    }
    const int64_t edited = Captured();
    StepTo(edited + 20000);
    EXPECT_EQ(gEngineError.load(), 0);
    bool dPlays = false;
    for (int64_t f = edited; f < edited + 20000 && !dPlays; ++f) dPlays = CapturedSample(kTrackD, f, 0) != 0.0f;
    EXPECT_TRUE(dPlays) << "D went silent after C's edit";
    StopPlaying();
    SetCurrentTrackIndex(kTrackC);
    gCurrentTrack->kind = kTrackKindAudio;
    gCurrentTrack->outputs[0] = uint16_t(kTrackC << 8);
    if (c.frozen) {
      gCurrentTrack->audioData = data;
      gCurrentTrack->audioData2 = 0;
      gCurrentTrack->audioFlags &= uint8_t(~kTrackAudioSecondSlot);
      TbHandleDispose(original);
    }
    channel()->regions = table;
    if (replaced != 0) TbHandleDispose(replaced);
  }
}

// A region's edge dragged while the song plays (the drag's trim): the song
// goes on, and from two halves after the trim the track plays its trimmed
// region. The ramp's one region starts at file frame 0, so the material
// stays in place: a left edge at p leaves silence before p and the ramp's
// frame f at f from p on; a right edge at p plays the ramp up to p and
// silence after it.
TEST_F(LiveTrackEditSong, RegionTrimmedWhilePlayingIsPlayedTrimmedAndTheSongGoesOn) {
  struct Case {
    RegionEdge edge;
    int64_t at;
  };
  for (const Case& c : {Case{RegionEdge::kLeft, 150000}, Case{RegionEdge::kRight, 100000}}) {
    SCOPED_TRACE(c.at);
    AudioChannelNode* node = PlayTheRampUpTo(20000);
    ASSERT_NE(node, nullptr);
    const int64_t half = node->halfFrames;
    const int64_t edited = Captured();
    SetCurrentTrackIndex(kTrackC);
    ASSERT_EQ(TrimRegionAtDroppedEdge(0, c.edge, c.at, false), noErr);
    ASSERT_NE(gPlaying, 0) << "the trim stopped the song";
    EXPECT_FALSE(TransportRequestHas(kTransportStop));
    const int64_t until = c.at + 40000;
    StepTo(until);
    ASSERT_EQ(gEngineError.load(), 0);
    const bool left = c.edge == RegionEdge::kLeft;
    const int64_t p = c.at;
    EXPECT_EQ(FirstMismatch(edited + 2 * half, until,
                            [left, p](int64_t f) { return (left ? f >= p : f < p) ? f : 0; }),
              -1)
        << "the track does not play its trimmed region";
    StopPlaying();
  }
}

// One sample of a playing track set by hand (the audio edit pipeline,
// which writes the edited frame to a file of its own): the song goes on,
// and from two halves after the edit the track plays the new value at
// that frame and the ramp everywhere else.
TEST_F(LiveTrackEditSong, SampleSetWhilePlayingIsHeardAtItsFrame) {
  constexpr int64_t kEditedFrame = 150000;
  constexpr double kValue = 0.5;
  AudioChannelNode* node = PlayTheRampUpTo(20000);
  ASSERT_NE(node, nullptr);
  const int64_t half = node->halfFrames;
  const int64_t edited = Captured();
  SetCurrentTrackIndex(kTrackC);
  // The edited frame's file is made in the song's media folder.
  const FileSpec savedFolder = gMediaFolderSpec;
  Str255 savedName;
  std::memcpy(savedName, gDocumentName, sizeof savedName);
  gMediaFolderSpec = SpecOfPath(folder_);
  std::memcpy(gDocumentName, "\x04Song", 5);
  FileSpec made{};
  const OSErr status = EditSampleValueAt(kEditedFrame, 0, kValue, &made);
  gMediaFolderSpec = savedFolder;
  std::memcpy(gDocumentName, savedName, sizeof savedName);
  ASSERT_EQ(status, noErr);
  ASSERT_NE(gPlaying, 0) << "the edit stopped the song";
  const int64_t until = kEditedFrame + 20000;
  StepTo(until);
  ASSERT_EQ(gEngineError.load(), 0);
  const int64_t heardValue = std::llround(kValue / kRampStep);
  EXPECT_EQ(FirstMismatch(edited + 2 * half, until,
                          [heardValue](int64_t f) { return f == kEditedFrame ? heardValue : f; }),
            -1)
      << "the track does not play the edited sample";
  StopPlaying();
  TbFileDelete(&made);
}

}  // namespace
