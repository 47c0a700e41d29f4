// A MIDI port's vibrato while the song plays: the output's vibrato
// controller, played by a track through the output, deepens the vibrato
// instead of reaching the instrument, and the clock then sends the
// triangle's bends to the output's port, tick by tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/graph/output_vibrato.h"
#include "midi/clock/midi_clock_lfo.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/track_records.h"
#include "tests/audio/graph/vibrato_reference.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kWheelTick = 49;
constexpr int32_t kWheelBackTick = 140;
constexpr int32_t kLastTick = 200;
constexpr uint16_t kCents = 100;
constexpr uint8_t kSemitones = 2;
constexpr uint16_t kPeriod = 8;
constexpr int16_t kDrift = 4;
constexpr int32_t kCentre = 8192;
// The output's first destination: loopback 1, channel 3.
constexpr uint8_t kBendStatus = 0xE2;

struct Case {
  const char* name;
  bool vibratoOn;
  uint8_t controller;  // the output's vibrato controller
  uint8_t status;      // what the track plays at kWheelTick and kWheelBackTick
  uint8_t number;      // the controller number played (none for pressure)
  uint8_t value;       // at kWheelTick; 0 at kWheelBackTick
};

class OutputVibratoPlayback : public TransportSong {
 protected:
  // The states go while the outputs they name are still there.
  void TearDown() override {
    FreeOutputVibratoStates();
    gLfoList.store(nullptr);
    TransportSong::TearDown();
  }

  // The output track plays the case's message at the wheel tick and its
  // value 0 later; its output's vibrato is set up afresh, as an engine
  // build does.
  void PrepareOutputTrack(const Case& c) {
    SetCurrentTrackIndex(kOutputTrack);
    gCurrentTrack->kind = 0;
    if (gCurrentTrack->eventList != 0) TbHandleDispose(gCurrentTrack->eventList);
    gCurrentTrack->eventList = 0;
    const bool pressure = (c.status & 0xF0) == 0xD0;
    AttachList({ShortRecord(kWheelTick, c.status, pressure ? c.value : c.number, pressure ? 0xFF : c.value),
                NoteRecord(kWheelTick, 0x90, 50, 100, 10),
                ShortRecord(kWheelBackTick, c.status, pressure ? 0 : c.number, pressure ? 0xFF : 0)});
    OutputChannel* out = GetOutputRecord(0);
    out->bendRange = kSemitones;
    out->vibratoDepth = kCents;
    out->vibratoDuration = kPeriod;
    out->vibratoDelta = kDrift;
    out->vibratoController = c.controller;
    out->playReset = uint8_t(c.vibratoOn ? kOutputVibratoOn : 0);
    FreeOutputVibratoStates();
    ASSERT_EQ(SetupOutputVibrato(out), noErr);
  }

  // The messages of one status while the song played (the stop then resets
  // every channel's controllers).
  static std::vector<SentMessage> WhilePlaying(const std::vector<SentMessage>& all, uint8_t status) {
    std::vector<SentMessage> out;
    for (const SentMessage& m : all)
      if (!m.bytes.empty() && m.bytes[0] == status && m.tick < kLastTick) out.push_back(m);
    return out;
  }
};

TEST_F(OutputVibratoPlayback, TheVibratoControllerDeepensTheTriangleTheClockSendsToTheOutputsPort) {
  // The values give depths that are multiples of 24 (or a power of two), so
  // that no step of the triangle, whose quarter periods here run from 2 to
  // 8 steps, lies halfway between two bend values, where single and double
  // precision may round apart.
  const Case cases[] = {
      {"modulation wheel", true, 1, 0xB0, 1, 64},
      {"wheel at its full value", true, 1, 0xB0, 1, 127},
      {"another controller", true, 2, 0xB0, 2, 96},
      {"channel pressure", true, kVibratoChannelPressure, 0xD0, 0, 32},
      {"vibrato off", false, 1, 0xB0, 1, 64},
      {"a controller that is not the vibrato's", true, 1, 0xB0, 2, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(PrepareOutputTrack(c));
    LocateSongPosition(1);
    ClearSent();
    Request(kTransportPlay);
    ASSERT_NE(gPlaying, 0);
    RunClockToTick(kLastTick);
    ASSERT_EQ(gTickCount.load(), kLastTick);
    Request(kTransportStop);
    SettleTransport();
    const std::vector<SentMessage> first = ChannelMessages(Sent(0));
    const std::vector<SentMessage> second = ChannelMessages(Sent(1));

    const uint8_t kind = c.status & 0xF0;
    const bool deepens = c.vibratoOn && (kind == 0xD0 ? c.controller == kVibratoChannelPressure
                                                       : c.number == c.controller);
    // The vibrato's own message never reaches the instrument; any other goes
    // to both destinations as it was played, on their channels.
    std::vector<SentMessage> expectedFirst, expectedSecond;
    if (!deepens) {
      const auto played = [&](int32_t tick, uint8_t channel, uint8_t value) {
        return kind == 0xD0 ? SentMessage{tick, {uint8_t(kind | channel), value}}
                            : SentMessage{tick, {uint8_t(kind | channel), c.number, value}};
      };
      expectedFirst = {played(kWheelTick, 2, c.value), played(kWheelBackTick, 2, 0)};
      expectedSecond = {played(kWheelTick, 5, c.value), played(kWheelBackTick, 5, 0)};
    }
    EXPECT_EQ(WhilePlaying(first, uint8_t(kind | 2)), expectedFirst);
    EXPECT_EQ(WhilePlaying(second, uint8_t(kind | 5)), expectedSecond);
    EXPECT_TRUE(WhilePlaying(second, 0xE5).empty()) << "the vibrato plays on the output's first port only";

    // The clock steps the oscillator once a tick, before the tick's events:
    // from the tick after the wheel moved until the tick it went back to 0,
    // where the bend returns to the centre.
    std::vector<SentMessage> expectedBends;
    if (deepens) {
      const int32_t range = kCents * 8192 / (kSemitones * 100);
      const int32_t depth = c.value * range / 127;
      const int32_t steps = kWheelBackTick - kWheelTick;
      int32_t last = 0;  // a new state has sent nothing
      for (const ExpectedBend& b : ExpectedVibratoBends(
               steps, kPeriod, kDrift, depth, [](int32_t) { return kCentre; }, 0)) {
        expectedBends.push_back({kWheelTick + 1 + b.step, {kBendStatus, uint8_t(b.value & 0x7F), uint8_t(b.value >> 7)}});
        last = b.value;
      }
      if (last != kCentre) expectedBends.push_back({kWheelBackTick, {kBendStatus, 0x00, 0x40}});
    }
    EXPECT_EQ(WhilePlaying(first, kBendStatus), expectedBends);
    ASSERT_TRUE(TransportAtRest());
  }
}

// A state's vibrato ended when nothing swings: nothing is sent in the
// controller's place, and the next deepening starts the triangle from its
// beginning with the period it had before any drift.
TEST_F(OutputVibratoPlayback, TheControllerAtZeroRestartsTheOscillatorAndSendsOnlyABendThatIsNeeded) {
  ASSERT_NO_FATAL_FAILURE(PrepareOutputTrack({"wheel", true, 1, 0xB0, 1, 64}));
  PitchBendLfo* lfo = OutputVibratoLfo(GetOutputRecord(0)->vibratoState);
  ASSERT_NE(lfo, nullptr);
  lfo->lastSent = kCentre;
  gRenderPosition.store(0);
  uint8_t message[3] = {0xB2, 1, 0};
  EXPECT_FALSE(LfoControllerChange(lfo, message, 0));
  EXPECT_EQ(lfo->depth, 0);

  message[2] = 127;
  EXPECT_FALSE(LfoControllerChange(lfo, message, 127));
  EXPECT_EQ(lfo->depth, lfo->range);
  for (int32_t k = 0; k < 3 * kPeriod; ++k) StepLfos();
  EXPECT_GT(lfo->period, float(kPeriod)) << "the period drifted";
  EXPECT_NE(lfo->lastSent, kCentre);

  message[2] = 0;
  ASSERT_TRUE(LfoControllerChange(lfo, message, 0));
  EXPECT_EQ(std::vector<uint8_t>(message, message + 3), (std::vector<uint8_t>{0xE2, 0x00, 0x40}));
  EXPECT_EQ(lfo->depth, 0);
  EXPECT_EQ(lfo->phase, 0.0f);
  EXPECT_EQ(lfo->period, float(kPeriod));
  EXPECT_EQ(lfo->halfRampWidth, kPeriod / 4.0f);
  EXPECT_EQ(lfo->lastSent, kCentre);
}

}  // namespace
