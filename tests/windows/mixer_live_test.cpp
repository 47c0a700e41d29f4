// The mixer's faders, knobs and sends moved while the song plays: the
// engine's capture follows each within one block, through the live path,
// not at the next start. The float engine ramps a changed level over the
// block that takes it, then plays the new gains exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "audio/graph/fader_stage.h"
#include "audio/streams/stream_positions.h"
#include "model/fader_law.h"
#include "model/outputs_table_records.h"
#include "tests/audio/engine_song.h"
#include "tests/support/wait_until.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "midi/clock/midi_clock.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/selection.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "plugins/parameter_automation.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "windows/mixer_automation.h"
#include "windows/mixer_feedback.h"
#include "windows/mixer_parameter_edits.h"
#include "windows/mixer_values.h"

namespace {

constexpr int32_t kLiveBlock = 256;
// What a block renders reaches the capture two device blocks later: the
// device plays one half while the engine renders the other, and the
// capture takes the half the device has finished.
constexpr int32_t kDeviceHalf = 2 * kLiveBlock;
constexpr double kGainUnit = 32768.0;

class MixerLive : public EngineSong {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    // Only C sends to aux bus 1, post-fader, switched on but at 0.
    GetOutputRecord(kTrackA)->sends[0].value = 0;
    SendSlot& send = GetOutputRecord(kTrackC)->sends[0];
    send.value = 0;
    send.pan = 64;
    send.flags = 0x50;
    gMixerPage = 0;
  }
  void TearDown() override {
    gMixerPage = 0;
    EngineSong::TearDown();
  }

  static int64_t PlayTo(int64_t frames) {
    for (int32_t b = 0; b < 4096 && gCaptureDevice.capturedFrames.load() < frames; ++b) StepCaptureBlocks(1);
    return gCaptureDevice.capturedFrames.load();
  }

  // The first frame of the pair in [from, to) that is not the source times
  // the gains (fixed point, master scale included), or "".
  static std::string FirstOff(int32_t pair, int64_t from, int64_t to, int32_t left, int32_t right,
                              double (*source)(int64_t)) {
    for (int64_t k = from; k < to; ++k) {
      const double want[2] = {source(k) * left / kGainUnit, source(k) * right / kGainUnit};
      for (int32_t c = 0; c < 2; ++c) {
        if (std::fabs(CapturedSample(pair, k, c) - want[c]) > 1e-5)
          return "frame " + std::to_string(k) + (c == 0 ? " left " : " right ") +
                 std::to_string(CapturedSample(pair, k, c)) + " wanted " + std::to_string(want[c]);
      }
    }
    return "";
  }
  // The block that took the change lies between the old and the new gains.
  static std::string OffRamp(int32_t pair, int64_t from, int32_t oldLeft, int32_t oldRight, int32_t left,
                             int32_t right, double (*source)(int64_t)) {
    for (int64_t k = from; k < from + kLiveBlock; ++k) {
      const int32_t olds[2] = {oldLeft, oldRight};
      const int32_t news[2] = {left, right};
      for (int32_t c = 0; c < 2; ++c) {
        const double a = source(k) * olds[c] / kGainUnit;
        const double b = source(k) * news[c] / kGainUnit;
        const double got = CapturedSample(pair, k, c);
        if (got < std::min(a, b) - 1e-5 || got > std::max(a, b) + 1e-5)
          return "ramp frame " + std::to_string(k) + " channel " + std::to_string(c) + ": " + std::to_string(got);
      }
    }
    return "";
  }
};

double TrackC(int64_t frame) { return TrackCSample(frame); }

// The pan law and master scale as the rules give them, computed here.
std::pair<int32_t, int32_t> Gains(int32_t fader, int32_t pan) {
  const int32_t level = int32_t(gFaderLawTable[size_t(fader)]) * kMasterScale / 4096;
  return ReferencePanGains(level, pan);
}

// A table of controls of C's strip and what the capture does a block later.
TEST_F(MixerLive, StripControlsReachThePlayingEngineWithinOneBlock) {
  InstallCapture(kLiveBlock, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  struct Control {
    const char* name;
    void (*move)();
    int32_t fader, pan;  // C's own values afterwards
    int32_t send;        // C's send to aux bus 1 afterwards
  };
  const Control controls[] = {
      {"fader to 100", [] { ChangeStripLevel(100, false); }, 100, 64, 0},
      {"pan hard left", [] { ChangeStripPan(0, 0, false, true, false); }, 100, 0, 0},
      {"pan right of centre", [] { ChangeStripPan(96, 0, false, true, false); }, 100, 96, 0},
      {"send on page 1 to 127",
       [] {
         SetMixerPage(1);
         ChangeStripLevel(127, true);
         SetMixerPage(0);
       },
       100, 96, 127},
      {"fader to 0", [] { ChangeStripLevel(0, false); }, 0, 96, 127},
  };
  int32_t fader = 127, pan = 64, send = 0;
  int64_t at = PlayTo(12 * kLiveBlock);
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    const auto [oldLeft, oldRight] = Gains(fader, pan);
    gCurrentOutputIndex = kTrackC;
    control.move();
    fader = control.fader;
    pan = control.pan;
    const auto [left, right] = Gains(fader, pan);
    const int64_t changedAt = at;
    // The very next block renders with the new gains.
    StepCaptureBlocks(1);
    const AudioChannelNode* node = NodeOfTrack(kTrackC);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->leftGain, left);
    EXPECT_EQ(node->rightGain, right);
    at = PlayTo(changedAt + 5 * kLiveBlock);
    ASSERT_GE(at, changedAt + 5 * kLiveBlock);
    const int64_t heard = changedAt + kDeviceHalf;
    EXPECT_EQ(FirstOff(kTrackC, changedAt - kLiveBlock, heard, oldLeft, oldRight, TrackC), "") << "before";
    EXPECT_EQ(OffRamp(kTrackC, heard, oldLeft, oldRight, left, right, TrackC), "");
    EXPECT_EQ(FirstOff(kTrackC, heard + kLiveBlock, at, left, right, TrackC), "") << "after one block";
    // The post-fader send takes C's output through the send's centred
    // unity gains.
    send = control.send;
    if (send != 0) {
      const int32_t unity = int32_t(gFaderLawTable[size_t(send)]);
      const int64_t settled = heard + kLiveBlock;
      for (int64_t k = settled; k < at; ++k) {
        ASSERT_NEAR(CapturedSample(kAuxPair, k, 0), CapturedSample(kTrackC, k, 0) * unity / kGainUnit, 1e-5) << k;
      }
    } else {
      for (int64_t k = heard + kLiveBlock; k < at; ++k) ASSERT_EQ(CapturedSample(kAuxPair, k, 0), 0.0f) << k;
    }
  }
  StopPlaying();
}

// An aux bus's strip moved while the song plays: a block later the bus
// returns C's post-fader send (at unity) through the pan law of its own
// level and pan, which the master's scale does not reach again.
TEST_F(MixerLive, AnAuxBusFaderScalesItsReturnWithinOneBlock) {
  GetOutputRecord(kTrackC)->sends[0].value = 127;
  InstallCapture(kLiveBlock, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  const struct {
    const char* name;
    int32_t fader, pan;
  } moves[] = {{"down to 90", 90, 64}, {"panned left", 90, 20}, {"full, panned right", 127, 110}, {"to 0", 0, 110}};
  int64_t at = PlayTo(12 * kLiveBlock);
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    gCurrentOutputIndex = kAuxOutput;
    ChangeStripLevel(m.fader, false);
    ChangeStripPan(m.pan, 0, false, true, false);
    const int64_t changedAt = at;
    at = PlayTo(changedAt + 5 * kLiveBlock);
    ASSERT_GE(at, changedAt + 5 * kLiveBlock);
    const auto [left, right] = ReferencePanGains(gFaderLawTable[size_t(m.fader)], m.pan);
    for (int64_t k = changedAt + kDeviceHalf + kLiveBlock; k < at; ++k) {
      ASSERT_NEAR(CapturedSample(kAuxPair, k, 0), CapturedSample(kTrackC, k, 0) * left / kGainUnit, 1e-5) << k;
      ASSERT_NEAR(CapturedSample(kAuxPair, k, 1), CapturedSample(kTrackC, k, 1) * right / kGainUnit, 1e-5) << k;
    }
  }
  StopPlaying();
}

// The master strip rescales every playing output at once.
TEST_F(MixerLive, MasterFaderRescalesThePlayingOutputs) {
  InstallCapture(kLiveBlock, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  const int64_t changedAt = PlayTo(12 * kLiveBlock);
  gCurrentOutputIndex = gMainOutputCount + gAuxChannelCount;
  ChangeStripLevel(64, false);
  const int64_t at = PlayTo(changedAt + 5 * kLiveBlock);
  const int32_t scale = gFaderLawTable[64] * 4096 / kUnityGain;
  ASSERT_EQ(gMasterVolumeScale.load(), scale);
  const int32_t gain = kUnityGain * scale / 4096;
  EXPECT_EQ(FirstOff(kTrackC, changedAt + kDeviceHalf + kLiveBlock, at, gain, gain, TrackC), "");
  StopPlaying();
  SetMasterVolume(127, false);
}

// A strip muted, and another soloed, while the song plays: the next block
// renders the silenced strip at 0 and the audible one at its own gains.
TEST_F(MixerLive, MuteAndSoloReachThePlayingEngineWithinOneBlock) {
  InstallCapture(kLiveBlock, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  PlayTo(12 * kLiveBlock);
  const AudioChannelNode* c = NodeOfTrack(kTrackC);
  const AudioChannelNode* d = NodeOfTrack(kTrackD);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  const auto [left, right] = Gains(127, 64);
  struct Press {
    const char* name;
    int32_t strip;
    void (*press)();
    bool cAudible, dAudible;
  };
  const Press presses[] = {
      {"mute C", kTrackC, ToggleStripMute, false, true},
      {"solo D", kTrackD, [] { ToggleStripSolo(false); }, false, true},
      {"solo C too: C plays muted", kTrackC, ToggleStripMute, true, true},
      {"clear the solos", kTrackC, [] { ToggleStripSolo(true); }, false, true},
      {"unmute C", kTrackC, ToggleStripMute, true, true},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    gCurrentOutputIndex = p.strip;
    p.press();
    StepCaptureBlocks(1);
    EXPECT_EQ(c->leftGain, p.cAudible ? left : 0);
    EXPECT_EQ(c->rightGain, p.cAudible ? right : 0);
    EXPECT_EQ(d->leftGain, p.dAudible ? left : 0);
  }
  StopPlaying();
}

// A fader moved while the device's own thread renders: the blocks the
// device renders from then on play the new level.
TEST_F(MixerLive, FaderMovedWhileTheDeviceThreadRendersIsHeard) {
  InstallCapture(kLiveBlock, 32, true);
  gCaptureDevice.blockPeriod = std::chrono::microseconds(300);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  const auto captured = [] { return gCaptureDevice.capturedFrames.load(std::memory_order_acquire); };
  const auto reaches = [&](int64_t frames) {
    return WaitUntil([&] { return captured() >= frames || gEngineError.load() != 0; }, std::chrono::seconds(30)) &&
           captured() >= frames;
  };
  ASSERT_TRUE(reaches(24 * kLiveBlock));
  gCurrentOutputIndex = kTrackC;
  ChangeStripLevel(60, false);
  const int64_t movedBy = captured();
  // The move reaches the block after the one in flight, which the capture
  // takes two device blocks later.
  const int64_t heard = movedBy + 4 * kLiveBlock;
  ASSERT_TRUE(reaches(heard + 8 * kLiveBlock));
  const auto [left, right] = Gains(60, 64);
  EXPECT_EQ(FirstOff(kTrackC, heard, heard + 8 * kLiveBlock, left, right, TrackC), "");
  StopPlaying();
}

// The automation points of a track's list, terminator left out.
std::vector<AutomationEvent> TrackAutomation(int32_t track) {
  SetCurrentTrackIndex(track);
  std::vector<AutomationEvent> events;
  const auto* record = gCurrentTrack->audioData != 0
                           ? static_cast<const AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData))
                           : nullptr;
  if (record == nullptr || record->automation == 0) return events;
  int32_t size = 0;
  const auto* list = static_cast<const AutomationEvent*>(TbHandleDerefSized(record->automation, &size));
  for (int32_t i = 0; i < size / int32_t(sizeof(AutomationEvent)) && list[i].time != kAutomationEnd; ++i)
    events.push_back(list[i]);
  return events;
}

// The frame a tick of the first two bars (120 BPM, 384 a quarter) falls
// in: its time at 48 kHz, truncated.
int64_t TickFrame(int32_t tick) {
  EXPECT_LT(tick, kBar3);
  return int64_t(std::floor(double(tick - 1) * kDeviceRate * 60.0 / (120.0 * 384.0)));
}

// Fader moves recorded while the song plays become points at their ticks'
// frames; the song played again follows them, frame for frame.
TEST_F(MixerLive, FaderMovesRecordedWhilePlayingPlayBack) {
  InstallCapture(kLiveBlock, 32, false);
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  ASSERT_TRUE(IsAutomationRecording());
  struct Move {
    int32_t tick;
    int32_t fader;
    int32_t pan;
  };
  std::vector<Move> moves;
  const auto moveAt = [&](int32_t tick, int32_t fader, int32_t pan) {
    // The capture device gives the song no clock of its own (the song
    // follows the audio clock): the device plays up to the tick's frame and
    // the playing tick is set as the clock would have it.
    PlayTo(TickFrame(tick));
    gTickCount.store(tick);
    gCurrentOutputIndex = kTrackC;
    moves.push_back({gTickCount.load(), fader, pan});
    ChangeStripLevel(fader, false);
    ChangeStripPan(pan, 0, false, true, false);
  };
  moveAt(200, 90, 100);
  moveAt(500, 40, 20);
  StopPlaying();
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  EXPECT_FALSE(IsAutomationRecording());

  // Two points per move, level then pan, each with the gain and the pan.
  const std::vector<AutomationEvent> points = TrackAutomation(kTrackC);
  ASSERT_EQ(points.size(), 2 * moves.size());
  for (size_t m = 0; m < moves.size(); ++m) {
    SCOPED_TRACE("move at tick " + std::to_string(moves[m].tick));
    const auto frame = uint32_t(TickFrame(moves[m].tick));
    for (size_t k = 0; k < 2; ++k) {
      const AutomationEvent& p = points[2 * m + k];
      EXPECT_EQ(p.time, frame);
      EXPECT_EQ(p.kind, k == 0 ? kAutomationVolume : kAutomationPan);
      EXPECT_EQ(p.volume, gFaderLawTable[size_t(moves[m].fader)]);
      // The level point is written before the pan moves (a pan that did not
      // change writes no point: each move here changes both).
      EXPECT_EQ(p.pan, k == 1 ? moves[m].pan : m > 0 ? moves[m - 1].pan : 64);
    }
  }
  EXPECT_TRUE(TrackAutomation(kTrackD).empty()) << "another strip's track took points";

  // Played again: the strip's own values (the last move's) before the first
  // point, then each move's from its frame on.
  InstallCapture(kLiveBlock, 32, false);
  PlayFromStart();
  const int64_t last = TickFrame(moves.back().tick);
  const int64_t end = PlayTo(last + 4 * kLiveBlock);
  StopPlaying();
  int64_t from = 0;
  const Move own = moves.back();
  for (size_t m = 0; m <= moves.size(); ++m) {
    const Move& in = m == 0 ? own : moves[m - 1];
    const int64_t to = m < moves.size() ? TickFrame(moves[m].tick) : end;
    const auto [left, right] = Gains(in.fader, in.pan);
    EXPECT_EQ(FirstOff(kTrackC, from, to, left, right, TrackC), "") << "segment " << m;
    from = to;
  }
}

// Automation played back moves the strip it plays through: after each
// recorded move's frame has been rendered, the mixer's pass shows that
// move's fader and pan (the fader at the gain's position by the law), read
// from the engine while it goes on playing; another strip stays.
TEST_F(MixerLive, PlayedAutomationMovesTheStripsFaderAndKnob) {
  InstallCapture(kLiveBlock, 32, false);
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  struct Move {
    int32_t tick, fader, pan;
  };
  const Move moves[] = {{200, 90, 100}, {500, 40, 20}};
  for (const Move& m : moves) {
    PlayTo(TickFrame(m.tick));
    gTickCount.store(m.tick);
    gCurrentOutputIndex = kTrackC;
    ChangeStripLevel(m.fader, false);
    ChangeStripPan(m.pan, 0, false, true, false);
  }
  StopPlaying();
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  // The strip back at full and centre before the song plays again.
  gCurrentOutputIndex = kTrackC;
  ChangeStripLevel(127, false);
  ChangeStripPan(64, 0, false, true, false);
  const OutputChannel other = *GetOutputRecord(kTrackD);

  InstallCapture(kLiveBlock, 32, false);
  PlayFromStart();
  uint32_t now = 1;
  for (const Move& m : moves) {
    SCOPED_TRACE("move at tick " + std::to_string(m.tick));
    PlayTo(TickFrame(m.tick) + 2 * kDeviceHalf);
    RunMixerFeedbackPass(now++);
    EXPECT_EQ(GetOutputRecord(kTrackC)->volume, m.fader);
    EXPECT_EQ(GetOutputRecord(kTrackC)->gain, gFaderLawTable[size_t(m.fader)]);
    EXPECT_EQ(GetOutputRecord(kTrackC)->pan, m.pan);
    EXPECT_EQ(GetOutputRecord(kTrackD)->volume, other.volume);
    EXPECT_EQ(GetOutputRecord(kTrackD)->pan, other.pan);
  }
  StopPlaying();
}

// A plug-in parameter moved while the song records: its points over the
// time the move covered give way to the move's own, the points ahead of it
// are switched off while it goes on (so the old automation does not pull
// the parameter back) and switched on again when it ends; the parameter's
// points before the move and another parameter's stay as they were. A move
// dropped before its end keeps its points and switches the others on.
TEST_F(MixerLive, APluginParameterMoveReplacesItsPointsOverTheTimeItCovered) {
  constexpr uint32_t kEffect = 1;
  constexpr uint16_t kMoved = 3, kOther = 4;
  constexpr uint8_t kOff = kAutomationEventOff;
  SetCurrentTrackIndex(kTrackC);
  const Handle owner = gCurrentTrack->audioData;
  ASSERT_NE(owner, Handle(0));
  Handle list = 0;
  const auto point = [&](uint32_t time, uint16_t index, float value) {
    AutomationEvent e{};
    e.time = time;
    e.value = value;
    e.kind = kAutomationEffect;
    e.index = index;
    SetAutomationEffectPosition(&e, kEffect);
    return InsertAutomationEvent(&list, e, kAutomationOverwrite);
  };
  // Old points: one before the move, two inside it, one after; another
  // parameter's inside it.
  for (const uint32_t time : {1000u, 9000u, 14000u, 30000u}) ASSERT_EQ(point(time, kMoved, 0.9f), noErr);
  ASSERT_EQ(point(9000, kOther, 0.4f), noErr);
  ASSERT_EQ(ReplaceChannelAutomation(owner, list), noErr);

  PluginInstance instance;
  instance.owner = owner;
  instance.position = int32_t(kEffect);
  // The plug-in side reaches the range through the windows' record.
  const WindowsHooks saved = gWindows;
  gWindows.WritePendingAutomationRange = WritePendingAutomationRange;
  gWindows.FlushParameterEditRecording = FlushParameterEditRecording;
  gWindows.ResetParameterEditRecording = ResetParameterEditRecording;
  // (time, index) -> flags, for the points the list holds.
  using Points = std::vector<std::tuple<uint32_t, uint16_t, uint8_t, float>>;
  const auto points = [] {
    Points out;
    for (const AutomationEvent& e : TrackAutomation(kTrackC))
      if (e.kind == kAutomationEffect && AutomationEffectPosition(e) == kEffect)
        out.emplace_back(e.time, e.index, e.flags, e.value);
    return out;
  };

  InstallCapture(kLiveBlock, 32, false);
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  const AudioChannelData* data = AudioChannelDataOf(owner);
  ASSERT_NE(data, nullptr);
  const uint64_t node = data->node;  // a packed field, copied
  ASSERT_NE(node, 0u) << "the track plays no node: the move is not recorded as while playing";
  const auto moveAt = [&](int32_t tick, float value) {
    PlayTo(TickFrame(tick));
    RecordParameterAutomation(&instance, kEffect, kMoved, uint32_t(TickFrame(tick)), value, false);
  };
  const auto t1 = uint32_t(TickFrame(100)), t2 = uint32_t(TickFrame(200)), t3 = uint32_t(TickFrame(300));
  ASSERT_LT(t1, 9000u);
  ASSERT_GT(t3, 14000u);
  moveAt(100, 0.1f);
  EXPECT_EQ(points(), (Points{{1000, kMoved, 0, 0.9f},
                              {t1, kMoved, 0, 0.1f},
                              {9000, kMoved, kOff, 0.9f},
                              {9000, kOther, 0, 0.4f},
                              {14000, kMoved, kOff, 0.9f},
                              {30000, kMoved, kOff, 0.9f}}));
  moveAt(200, 0.2f);
  moveAt(300, 0.3f);
  FlushParameterEditRecording();
  EXPECT_EQ(points(), (Points{{1000, kMoved, 0, 0.9f},
                              {t1, kMoved, 0, 0.1f},
                              {9000, kOther, 0, 0.4f},
                              {t2, kMoved, 0, 0.2f},
                              {t3, kMoved, 0, 0.3f},
                              {30000, kMoved, 0, 0.9f}}));
  EXPECT_EQ(gPendingParameterEdit.rangeStart, kNoPendingRangeStart);

  // A second move, dropped: its points stay, the old one after it is on.
  const auto t4 = uint32_t(TickFrame(400)), t5 = uint32_t(TickFrame(450));
  ASSERT_LT(t5, 30000u);
  moveAt(400, 0.4f);
  moveAt(450, 0.5f);
  EXPECT_EQ(std::get<2>(points().back()), kOff);
  ResetParameterEditRecording();
  StopPlaying();
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  EXPECT_EQ(points(), (Points{{1000, kMoved, 0, 0.9f},
                              {t1, kMoved, 0, 0.1f},
                              {9000, kOther, 0, 0.4f},
                              {t2, kMoved, 0, 0.2f},
                              {t3, kMoved, 0, 0.3f},
                              {t4, kMoved, 0, 0.4f},
                              {t5, kMoved, 0, 0.5f},
                              {30000, kMoved, 0, 0.9f}}));
  instance.owner = 0;
  gWindows = saved;
}

// A fader dragged while recording over the strip's earlier automation:
// while it is held the level points ahead of it are switched off; at its
// end the old level points it passed over are gone (its own points take
// their place), the later one plays again, and the pan points stay.
TEST_F(MixerLive, AFaderDraggedOverOldAutomationReplacesItsPoints) {
  SetCurrentTrackIndex(kTrackC);
  const Handle owner = gCurrentTrack->audioData;
  ASSERT_NE(owner, Handle(0));
  Handle list = 0;
  for (const uint32_t time : {1000u, 9000u, 14000u, 30000u})
    ASSERT_EQ(AddAutomationPoint(&list, gFaderLawTable[100], time, 64, kAutomationVolume, 0), noErr);
  ASSERT_EQ(AddAutomationPoint(&list, gFaderLawTable[100], 9000, 30, kAutomationPan, 0), noErr);
  ASSERT_EQ(ReplaceChannelAutomation(owner, list), noErr);
  // (time, kind, flags, volume) of every point of C's list.
  using Points = std::vector<std::tuple<uint32_t, uint8_t, uint8_t, uint16_t>>;
  const auto points = [] {
    Points out;
    for (const AutomationEvent& e : TrackAutomation(kTrackC)) out.emplace_back(e.time, e.kind, e.flags, e.volume);
    return out;
  };
  constexpr uint8_t kOff = kAutomationEventOff;
  const auto old = uint16_t(gFaderLawTable[100]);
  const auto gain = [](int32_t fader) { return uint16_t(gFaderLawTable[size_t(fader)]); };

  InstallCapture(kLiveBlock, 32, false);
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  ASSERT_LT(TickFrame(100), 9000);
  ASSERT_GT(TickFrame(300), 14000);
  // The time a move's level point took: its tick's frame (half frames
  // rounded by the tempo map's own arithmetic).
  const auto pointOf = [&](int32_t tick, int32_t fader) {
    for (const AutomationEvent& e : TrackAutomation(kTrackC))
      if (e.kind == kAutomationVolume && e.volume == gain(fader) && std::llabs(int64_t(e.time) - TickFrame(tick)) <= 1)
        return e.time;
    ADD_FAILURE() << "no point of the move at tick " << tick;
    return 0u;
  };
  const auto moveAt = [&](int32_t tick, int32_t fader) {
    PlayTo(TickFrame(tick));
    gTickCount.store(tick);
    gCurrentOutputIndex = kTrackC;
    ChangeStripLevel(fader, false);
  };
  PlayTo(TickFrame(100));
  gTickCount.store(100);
  gCurrentOutputIndex = kTrackC;
  BeginMixerRecording(kRecordLevel);
  moveAt(100, 90);
  const uint32_t t1 = pointOf(100, 90);
  EXPECT_EQ(points(), (Points{{1000, kAutomationVolume, 0, old},
                              {t1, kAutomationVolume, 0, gain(90)},
                              {9000, kAutomationVolume, kOff, old},
                              {9000, kAutomationPan, 0, old},
                              {14000, kAutomationVolume, kOff, old},
                              {30000, kAutomationVolume, kOff, old}}));
  moveAt(200, 60);
  moveAt(300, 30);
  const uint32_t t2 = pointOf(200, 60), t3 = pointOf(300, 30);
  EndMixerDragRecording();
  StopPlaying();
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  EXPECT_EQ(points(), (Points{{1000, kAutomationVolume, 0, old},
                              {t1, kAutomationVolume, 0, gain(90)},
                              {9000, kAutomationPan, 0, old},
                              {t2, kAutomationVolume, 0, gain(60)},
                              {t3, kAutomationVolume, 0, gain(30)},
                              {30000, kAutomationVolume, 0, old}}));
}

// A fader drag recorded on an audio strip whose track holds no level
// points: the level the strip had goes in at the song's start first, so the
// song played again sounds at that level up to the drag's move, not at the
// level the fader was left at; a second drag adds no second start.
TEST_F(MixerLive, ARecordedDragFirstKeepsTheStripsLevelAtTheSongsStart) {
  constexpr int32_t kBefore = 100, kMoved = 40, kPan = 30;
  constexpr int32_t kDragTick = 301;  // its frame is whole: no half frame to round
  gCurrentOutputIndex = kTrackC;
  ChangeStripLevel(kBefore, false);
  ChangeStripPan(kPan, 0, false, true, false);
  InstallCapture(kLiveBlock, 32, false);
  gSettingsBlock[kSettingAutomation] |= kAutomationRecordingOn;
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  PlayTo(TickFrame(kDragTick));
  gTickCount.store(kDragTick);
  gCurrentOutputIndex = kTrackC;
  ASSERT_TRUE(BeginMixerRecording(kRecordLevel));
  ChangeStripLevel(kMoved, false);
  EndMixerDragRecording();
  gTickCount.store(kDragTick + 100);
  ASSERT_TRUE(BeginMixerRecording(kRecordLevel));
  EndMixerDragRecording();
  StopPlaying();
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationRecordingOn);
  const std::vector<AutomationEvent> points = TrackAutomation(kTrackC);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].time, 0u);
  EXPECT_EQ(points[0].kind, kAutomationVolume);
  EXPECT_EQ(points[0].volume, gFaderLawTable[kBefore]);
  EXPECT_EQ(points[0].pan, kPan);
  EXPECT_EQ(points[1].time, uint32_t(TickFrame(kDragTick)));
  EXPECT_EQ(points[1].volume, gFaderLawTable[kMoved]);
  EXPECT_TRUE(TrackAutomation(kTrackD).empty()) << "another strip's track took points";

  InstallCapture(kLiveBlock, 32, false);
  PlayFromStart();
  const int64_t move = TickFrame(kDragTick);
  const int64_t end = PlayTo(move + 4 * kLiveBlock);
  StopPlaying();
  const auto [left, right] = Gains(kBefore, kPan);
  EXPECT_EQ(FirstOff(kTrackC, 0, move, left, right, TrackC), "");
  const auto [movedLeft, movedRight] = Gains(kMoved, kPan);
  EXPECT_EQ(FirstOff(kTrackC, move, end, movedLeft, movedRight, TrackC), "");
}

// The snapshot with the song stopped: the selected track of an audio strip
// takes a level and a pan point at the song position's frame, as one undo
// step; a track not selected takes none.
TEST_F(MixerLive, SnapshotWritesAnAudioStripIntoTheSelectedTrackAsPoints) {
  constexpr int32_t kSongTick = 301;  // its frame is whole: no half frame to round
  constexpr int32_t kFader = 80, kPan = 30;
  ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  gCurrentOutputIndex = kTrackC;
  ChangeStripLevel(kFader, false);
  ChangeStripPan(kPan, 0, false, true, false);
  gTrackSelection = TrackSelection{};
  ToggleTrackSelected(&gTrackSelection, GetTrackByIndex(kTrackC)->number);
  gTickCount.store(kSongTick);
  SnapshotMixerToTracks();
  const std::vector<AutomationEvent> points = TrackAutomation(kTrackC);
  ASSERT_EQ(points.size(), 2u);
  for (size_t k = 0; k < points.size(); ++k) {
    EXPECT_EQ(points[k].time, uint32_t(TickFrame(kSongTick)));
    EXPECT_EQ(points[k].kind, k == 0 ? kAutomationVolume : kAutomationPan);
    EXPECT_EQ(points[k].volume, gFaderLawTable[size_t(kFader)]);
    EXPECT_EQ(points[k].pan, kPan);
  }
  EXPECT_TRUE(TrackAutomation(kTrackD).empty()) << "not selected";
  UndoLastStep();
  EXPECT_TRUE(TrackAutomation(kTrackC).empty()) << "undone";
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
}

}  // namespace
