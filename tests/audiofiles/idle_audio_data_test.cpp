// As play is prepared, a MIDI track's audio data that plays nothing (no
// region table, no rack, no automation event) is let go of; anything that
// data still does for the track keeps it.
#include <gtest/gtest.h>

#include <cstdint>

#include "audiofiles/wiring.h"
#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/loops.h"
#include "model/section_flags.h"
#include "platform/memory.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/song_support.h"

namespace {

// Each test runs on a fresh tempo song with the audio file hooks wired in. TearDown and SetUp also
// work in pairs in the middle of a test, so TearDown has to undo everything a case may have set:
// the track's audio data, the section's flags, the recording flag and the hooks.
class IdleAudioData : public ::testing::Test {
 protected:
  void SetUp() override {
    song_ = MakeTempoSong();
    ASSERT_NE(song_, Handle(0));
    savedHooks_ = gAudioFilesHooks;
    WireAudioFiles();
  }
  void TearDown() override {
    // Zero here means PrepareTrackPlayPosition has released the data, so only the cases that keep
    // it have something left to dispose.
    if (gCurrentTrack->audioData != 0) {
      AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
      // The inner handles go first, as they are reached through the record that the last dispose
      // frees.
      if (channel->regions != 0) TbHandleDispose(channel->regions);
      if (channel->automation != 0) TbHandleDispose(channel->automation);
      // The rack case stores a bare 1, which is no handle, so it is cleared and not disposed.
      channel->rack = 0;
      TbHandleDispose(gCurrentTrack->audioData);
      gCurrentTrack->audioData = 0;
    }
    gCurrentSection->sectionFlags = 0;
    gRecording = 0;
    gAudioFilesHooks = savedHooks_;
    FreeTempoSong(song_);
  }
  Handle song_ = 0;
  // Set here too, because SetUp returns at a failed assertion before it saves the hooks, and
  // TearDown still puts this copy back.
  AudioFilesHooks savedHooks_ = gAudioFilesHooks;
};

TEST_F(IdleAudioData, AMidiTracksDataIsReleasedOnlyWhenItPlaysNothing) {
  enum What { kBare, kEmptyAutomation, kAutomationEvent, kRegions, kRack, kAudioTrack, kSubsection, kRecording };
  struct Case {
    What what;
    bool released;
  };
  // Each case departs from the bare one in a single way, so a wrong result points at one
  // condition.
  const Case cases[] = {{kBare, true},     {kEmptyAutomation, true}, {kAutomationEvent, false},
                        {kRegions, false}, {kRack, false},           {kAudioTrack, false},
                        {kSubsection, false}, {kRecording, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.what));
    gCurrentTrack->kind = c.what == kAudioTrack ? kTrackKindAudio : kTrackKindMidi;
    gCurrentTrack->audioData = NewTestAudioData(0, FourCC("twos"), 1, 16, 44100.0f);
    AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
    if (c.what == kEmptyAutomation || c.what == kAutomationEvent) {
      Handle list = 0;
      if (c.what == kEmptyAutomation) {
        int32_t offset = -1;
        // A slot is made but no point is added: the list must count as playing nothing.
        ASSERT_EQ(NewAutomationSlot(&list, nullptr, &offset), noErr);
      } else {
        ASSERT_EQ(AddAutomationPoint(&list, 100, 500, 64, kAutomationVolume, 0), noErr);
      }
      channel->automation = list;
    }
    if (c.what == kRegions) channel->regions = NewTestRegionTable({{0, 0, 100, true}}, 1, 16, 44100.0f);
    if (c.what == kRack) channel->rack = 1;  // never followed: the data is kept
    if (c.what == kSubsection) gCurrentSection->sectionFlags = kSectionIsSubsection;
    if (c.what == kRecording) gRecording = 1;

    int32_t playTick = 1;
    PrepareTrackPlayPosition(&playTick);

    EXPECT_EQ(gCurrentTrack->audioData == 0, c.released);
    // Gives the next case a new song; after the last case, the final SetUp is matched by the
    // fixture's own TearDown.
    TearDown();
    SetUp();
  }
}

}  // namespace
