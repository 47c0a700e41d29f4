// The playback song driven the way the user interface drives it: request
// bits set in the transport request, then the service pass's transport step
// (ProcessTransportRequests and one run of the top play procedure), with the
// MIDI clock on the multimedia timer's manual step mode, so that a test
// advances the clock period by period on its own thread.
//
// The song is the playback fixture's, given a tempo map: 120.0 BPM, 90.0 BPM
// from bar 3; 4/4, 3/4 from bar 5; six bars in all (end tick 8449). The sync
// output goes straight to loopback 2 (not through the port table, so that
// it marks no port as played).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/message_journal.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/chase.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/playback.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "midi/sync/sync_out.h"
#include "model/conductor_list.h"
#include "model/document_header.h"
#include "model/locators.h"
#include "model/midi_bytes.h"
#include "platform/files.h"
#include "platform/mm_timer.h"
#include "platform/resources.h"
#include "tests/midi/playback_fixture.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/test_env.h"

constexpr int32_t kBar3 = 3073;       // 120.0 BPM until here, then 90.0
constexpr int32_t kBar5 = 6145;       // 4/4 until here, then 3/4
constexpr int32_t kSongEnd = 8449;    // two bars of 3/4 after bar 5
constexpr int32_t kSongLastBar = 6;

class TransportSong : public PlaybackSong {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&gResources, "playback_resources"));
    MessageJournalClear();
    RecordReports();
    AnswerDialogsWith(kItemOk);
    PlaybackSong::SetUp();
    if (HasFatalFailure()) return;
    SetSyncOutput(handles_[1]);
    gLoopback2 = handles_[1];
    AddConductorEvent(kBar3, {kConductorTempo, 0, kBar3, 900, 0});
    AddConductorEvent(kBar5, {kConductorTimeSignature, 3, kBar5, 384, 1152});
    gCurrentSection->sectionLength = kSongEnd;
    gCurrentSection->lastBarLow = kSongLastBar;
    gCurrentSection->lastBarHigh = 0;
    MmTimerSetManual(true);
    gSyncSend.store(SendShortToAllPorts);
    gSendSongPosition = 0;
    gChaseOptions = 0;
    gCountOffMode = 0;
    gCountOffBarsBeforePlay = 0;
    gEngineEvents.store(0);
    gCycleHook.store(nullptr);
    gTransportRequest.store(0);
    gTransportState = 0;
    gEngineError.store(0);
    SetFactoryClickSettings();
    gClickSettings.flags &= uint8_t(~kClickOn);
    LocateSongPosition(1);
    gCueStart = {1, 0, 0.0f};
    gCueEnd = {1, 0, 0.0f};
    ClearSent();
  }

  void TearDown() override {
    if (gPlaying != 0 || PlayProcedureCount() != 0) {
      SetTransportRequestBits(kTransportStop);
      SettleTransport();
    }
    EXPECT_EQ(gPlaying, 0) << "playback did not end";
    gTransportRequest.store(0);
    gTransportState = 0;
    StopMidiTimer();
    MmTimerSetManual(false);
    gSyncSend.store(SendNothing);
    gMidiSetup.syncOutputs[0].handle = 0;
    gCycleHook.store(nullptr);
    StopAnsweringDialogs();
    PlaybackSong::TearDown();
  }

  // The program's messages come from its own resources, opened once.
  static inline ResFileRef gResources = -1;
  static void TearDownTestSuite() { CloseProgramResources(&gResources); }

  static void AddConductorEvent(int32_t tick, ConductorEvent event) {
    ASSERT_EQ(PutConductorEvent(tick, &event), noErr);
    NoteConductorListChanged();
  }

  // The sync output of the tests (loopback 2 unless a test names another):
  // the one sync output of the MIDI setup, which the sync settings send to.
  static void SetSyncOutput(HMIDIOUT handle) { gMidiSetup.syncOutputs[0].handle = handle; }

  // A send routine straight to loopback 2, bypassing the port table (the
  // thru of the recording tests).
  static inline HMIDIOUT gLoopback2 = 0;
  static void SendToLoopback2(const MidiPacket* packet, uint8_t) {
    uint32_t message = 0;
    for (uint8_t i = 0; i < MidiPacketByteCount(packet); ++i) message |= uint32_t(packet->data[i]) << (8 * i);
    midiOutShortMsg(gLoopback2, message);
  }

  // The service pass's transport step.
  static void ServicePass() {
    ProcessTransportRequests();
    RunPlayProcedure(true);
  }
  static void Request(uint32_t bits) {
    SetTransportRequestBits(bits);
    ServicePass();
  }
  static bool TransportAtRest() {
    return gPlaying == 0 && PlayProcedureCount() == 0 && gTransportRequest.load() == 0 && gTransportState == 0;
  }
  // Steps the clock one period at a time, with a service pass every 10
  // periods, until the clock leaves its play modes; the periods it took.
  static int32_t RunClockUntilStopped(int32_t maxPeriods) {
    int32_t periods = 0;
    while (IsMidiClockPlaying() && periods < maxPeriods) {
      MmTimerStep(1);
      if (++periods % 10 == 0) ServicePass();
    }
    return periods;
  }
  // Steps the clock until the engine reaches the tick (or leaves play), at
  // the tick itself: each period's sleep is cut short, so every period
  // wakes the clock and runs just the ticks due in it. A wake that merged
  // the empty ticks before the next one with work would run past the tick.
  static void RunClockToTick(int32_t tick) {
    for (int32_t guard = 0; gTickCount.load() < tick && IsMidiClockPlaying() && guard < 1000000; ++guard) {
      CutClockSleep();
      MmTimerStep(1);
    }
  }
  // Service passes until the transport rests (the end procedures run one per
  // pass).
  static void SettleTransport() {
    for (int32_t i = 0; i < 20 && !TransportAtRest(); ++i) ServicePass();
  }

  // The tick of the last note-on of the pitch the loopback port received.
  static int32_t LastNoteOnTick(const std::vector<SentMessage>& sent, uint8_t status, uint8_t pitch) {
    int32_t tick = 0;
    for (const SentMessage& m : sent)
      if (m.bytes.size() == 3 && m.bytes[0] == status && m.bytes[1] == pitch && m.bytes[2] != 0) tick = m.tick;
    return tick;
  }

  // Plays from the tick while the clock runs to `to` on a thread of its
  // own, with `pass` run on this one again and again until the clock is
  // there.
  template <typename Pass>
  static void PlayBesideAClockThread(int32_t from, int32_t to, Pass pass) {
    LocateSongPosition(from);
    Request(kTransportPlay);
    ASSERT_NE(gPlaying, 0);
    std::atomic<bool> done{false};
    std::thread clock([&] {
      RunClockToTick(to);
      done = true;
    });
    while (!done) pass();
    clock.join();
  }

  // The same, then the transport stopped and at rest again.
  template <typename Pass>
  static void PlayBesideAClockThreadAndStop(int32_t from, int32_t to, Pass pass) {
    PlayBesideAClockThread(from, to, pass);
    Request(kTransportStop);
    SettleTransport();
    ASSERT_TRUE(TransportAtRest());
  }

  // The note-ons the loopback port received on its first channel, as
  // (pitch, velocity), sorted.
  static std::vector<std::pair<int, int>> NoteOnsSent(int32_t port) {
    std::vector<std::pair<int, int>> notes;
    for (const SentMessage& m : Sent(port))
      if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[2] != 0) notes.emplace_back(m.bytes[1], m.bytes[2]);
    std::sort(notes.begin(), notes.end());
    return notes;
  }

  static std::vector<SentMessage> OfStatus(const std::vector<SentMessage>& all, uint8_t status) {
    std::vector<SentMessage> out;
    for (const SentMessage& m : all) {
      if (!m.bytes.empty() && m.bytes[0] == status) out.push_back(m);
    }
    return out;
  }
  // The system messages (clock, start, continue, stop, song position).
  static std::vector<SentMessage> SyncMessages(const std::vector<SentMessage>& all) {
    std::vector<SentMessage> out;
    for (const SentMessage& m : all) {
      if (!m.bytes.empty() && m.bytes[0] >= 0xF1 && m.bytes[0] != 0xF7) out.push_back(m);
    }
    return out;
  }
  static bool IsNoteOn(const SentMessage& m) {
    return m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0;
  }
  static bool IsNoteOff(const SentMessage& m) {
    return m.bytes.size() == 3 &&
           ((m.bytes[0] & 0xF0) == 0x80 || ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] == 0));
  }
};
