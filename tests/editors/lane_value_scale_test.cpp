// The value scales of the graphic editor's data lanes, drawn on a headless
// editor window: the ticks stand at the rows of their values (the scale
// runs from 4 rows above the lane's bottom, value 0, up to 4 rows below its
// top, the lane's maximum), labelled with what the values stand for: the
// plain values, the cents of the track's bend range, BPM, or Off and On for
// an effect's bypass, a label that would touch the one below it left out,
// each label's row drawn across the lane; the label column is as wide as
// the widest label and its margin, and the editor's time origin makes room
// for it.
#include "editors/lane_value_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/note_lanes.h"
#include "platform/draw/fonts.h"
#include "platform/draw/text.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "tests/editors/editor_panes_window.h"
#include "tests/model/track_song_fixture.h"

namespace {

constexpr int16_t kScalePaneTracks[EditorPanesWindow::kPaneCount] = {0, 1, 1};
constexpr int16_t kScalePane = 1;
constexpr int kLaneScaleLine = 24;  // the scheme entry of the lines across the lane

class LaneValueScale : public TrackSong, public EditorPanesWindow {
 protected:
  void SetUp() override {
    MakeSong(2);
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenEditor(kScalePaneTracks));
  }
  void TearDown() override {
    CloseEditor();
    TrackSong::TearDown();
  }
  void SetLane(uint8_t slotKind, uint8_t laneKind, int16_t parameter = 0) {
    SetPaneLane(kScalePane, slotKind, laneKind, parameter);
  }
  // The row of a whole value: the scale's span shared out over the
  // maximum, rounded to the nearest row.
  static int32_t RowOf(int64_t value, int64_t maximum) {
    const int64_t bottom = PaneTop(kScalePane + 1) - 4, top = LaneTop(kScalePane) + 4;
    if (value >= maximum) return int32_t(top);
    return int32_t(bottom - ((bottom - top) * value + maximum / 2) / maximum);
  }
  static std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
};

struct ScaleCase {
  const char* name;
  uint8_t slotKind, laneKind;
  int16_t parameter;
  int32_t bendRange;
  int64_t maximum, step;
  int32_t labelEvery;        // ticks per label
  double labelAtZero, labelPerValue;
};

// The ticks' labels and rows, and the column's width, from the lane's
// maximum and step, as the user reads them.
TEST_F(LaneValueScale, TicksStandAtTheirValuesRowsLabelledWithWhatTheValuesMean) {
  const ScaleCase cases[] = {
      {"controller", kSlotTrack, kLaneController, 7, 2, 128, 16, 1, 0, 1},
      {"volume", kSlotTrack, kLaneAudioVolume, 0, 2, 32769, 4096, 1, 0, 1},
      // A semitone a tick, 100 cents a semitone.
      {"bend of 2", kSlotTrack, kLanePitchBend, 0, 2, 16384, 8192 / 2, 1, -200, 200.0 / 8192},
      {"bend of 8", kSlotTrack, kLanePitchBend, 0, 8, 16384, 8192 / 8, 1, -800, 800.0 / 8192},
      // Wide ranges tick every two semitones, a range of one every half.
      {"bend of 16", kSlotTrack, kLanePitchBend, 0, 16, 16384, 2 * 8192 / 16, 1, -1600, 1600.0 / 8192},
      {"bend of 1", kSlotTrack, kLanePitchBend, 0, 1, 16384, 8192 / 2, 1, -100, 100.0 / 8192},
      // Tenths of BPM: a tick every 6 BPM, a label every 60.
      {"tempo", kSlotTempo, kLaneTempo, 0, 2, 2400, 60, 10, 0, 0.1},
      {"effect parameter", kSlotTrack, kLaneEffect, 3, 2, 16384, 2048, 1, 0, 1},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLane(c.slotKind, c.laneKind, c.parameter);
    TrackAt(1)->bendRange = uint8_t(c.bendRange);
    const LaneValueRange range = GetLaneValueRange(kScalePane);
    ASSERT_EQ(range.mode, LaneScaleMode::kValues);
    EXPECT_EQ(range.maximum, double(c.maximum));
    EXPECT_DOUBLE_EQ(range.step, double(c.step));

    PaintLanes();
    const int16_t width = DrawLaneValueScale(kScalePane, false);
    // The labels drawn, from value 0 up: each whose baseline (its middle on
    // its tick, kept inside the lane) stands a font's height above the last
    // one drawn; each drawn label's row runs across the lane.
    TbFontInfo font{};
    TbFontInfoGet(&font);
    const Rect lane = EditorLaneRect(kScalePane);
    std::vector<int32_t> lineRows;
    int32_t lastBaseline = INT32_MAX;
    for (int64_t k = 0; k * c.step <= c.maximum; k += c.labelEvery) {
      const int32_t y = RowOf(k * c.step, c.maximum);
      const int32_t baseline =
          std::clamp<int32_t>(y + (font.ascent - font.descent) / 2, lane.top + font.ascent, lane.bottom - font.descent);
      if (lastBaseline - baseline < font.ascent + font.descent) continue;
      lineRows.push_back(y);
      lastBaseline = baseline;
    }
    ASSERT_FALSE(lineRows.empty());
    int16_t widest = 0;
    for (int64_t i = 0; i * c.step <= c.maximum; ++i) {
      const int64_t value = i * c.step;
      SCOPED_TRACE(value);
      // The tick: three pixels left of the lane in the text colour.
      const int32_t y = RowOf(value, c.maximum);
      for (int32_t x = kOrigin - kLaneScaleTickLength; x < kOrigin; ++x)
        EXPECT_EQ(PixelAt(x, y), SchemeEntryPixel(kEditorTextColor)) << x << "," << y;
      const bool line = std::find(lineRows.begin(), lineRows.end(), y) != lineRows.end();
      EXPECT_EQ(PixelAt(kOrigin + 17, y) == SchemeEntryPixel(kLaneScaleLine), line) << y;
      EXPECT_EQ(PixelAt(lane.right - 1, y) == SchemeEntryPixel(kLaneScaleLine), line) << y;
      const bool labelled = i % c.labelEvery == 0;
      if (!labelled) continue;
      const std::string label = Text(c.labelAtZero + double(value) * c.labelPerValue);
      EXPECT_EQ(LaneScaleLabel(range, double(value)), label);
      Str255 text;
      PascalFromString(label, text);
      widest = std::max(widest, TbTextWidth(text));
    }
    EXPECT_EQ(width, widest + kLaneScaleColumnMargin);
    EXPECT_EQ(DrawLaneValueScale(kScalePane, true), width);
  }
}

TEST_F(LaneValueScale, AnEffectsBypassReadsOffAndOnAtAQuarterAndThreeQuarters) {
  SetLane(kSlotTrack, kLaneEffect, int16_t(kParamBypass));
  const LaneValueRange range = GetLaneValueRange(kScalePane);
  ASSERT_EQ(range.mode, LaneScaleMode::kOnOff);
  PaintLanes();
  const int16_t width = DrawLaneValueScale(kScalePane, false);
  const int64_t maximum = int64_t(range.maximum);
  for (int64_t value : {maximum / 4, maximum * 3 / 4}) {
    EXPECT_EQ(PixelAt(kOrigin - 1, RowOf(value, maximum)), SchemeEntryPixel(kEditorTextColor)) << value;
  }
  Str255 off, on;
  PascalFromString("Off", off);
  PascalFromString("On", on);
  EXPECT_EQ(width, std::max(TbTextWidth(off), TbTextWidth(on)) + kLaneScaleColumnMargin);
}

// A plug-in parameter whose plain value is no straight line over its
// display range: a frequency from 20 Hz, doubling every tenth of the range.
float FrequencyOf(PluginInstance*, int32_t, float normalised) { return 20.0f * std::pow(2.0f, 10.0f * normalised); }
void FrequencyInfo(PluginInstance*, int32_t, ParameterInfo* info) {
  *info = ParameterInfo{kParameterFloat, 20.0f, 20480.0f, 0.5f, 0};
}

// The readout of an EFX lane's value is what the plug-in makes of the
// normalised value the lane writes (value / 16384), to three decimals; the
// rack's own levels and switch, and other lanes, keep the value as it is.
TEST_F(LaneValueScale, AnEffectParametersReadoutIsThePluginsPlainValue) {
  Handle data = 0;
  ASSERT_EQ(NewAudioChannelData(&data, 48000.0f), noErr);
  TrackAt(1)->audioData = data;
  PluginFormat format = kNoPluginFormat;
  format.getParameterInfo = FrequencyInfo;
  format.denormalizeParameter = FrequencyOf;
  PluginInstance effect{};
  effect.format = &format;
  effect.parameters = 2;
  SetChannelRackHead(data, &effect);
  constexpr int16_t kParameter = 1;
  SetLane(kSlotTrack, kLaneEffect, kParameter);
  EditorSlotAt(kScalePane)->effectNumber = 0;
  constexpr double kMaximum = 16384;
  for (const uint16_t value : {0, 4096, 8192, 12000, 16384}) {
    const float plain = FrequencyOf(nullptr, kParameter, float(value / kMaximum));
    EXPECT_EQ(LaneValueReadoutText(kScalePane, value), Text(std::round(double(plain) * 1000) / 1000 + 0.0)) << value;
    EXPECT_FLOAT_EQ(DenormalizeLaneValue(kScalePane, float(value / kMaximum)), plain) << value;
  }
  SetLane(kSlotTrack, kLaneEffect, int16_t(kParamBypass));
  EXPECT_FLOAT_EQ(DenormalizeLaneValue(kScalePane, 0.25f), 0.25f);
  SetLane(kSlotTrack, kLaneController, 7);
  EXPECT_FLOAT_EQ(DenormalizeLaneValue(kScalePane, 0.25f), 0.25f);
  SetChannelRackHead(data, nullptr);
  SetLane(kSlotTrack, kLaneEffect, kParameter);
  EXPECT_FLOAT_EQ(DenormalizeLaneValue(kScalePane, 0.25f), 0.25f) << "no plug-in";
}

// Notes and drums draw no scale; a data pane's labels push the time origin
// right when they need more room than it leaves.
TEST_F(LaneValueScale, OnlyDataLanesAskForALabelColumnAndTheOriginMakesRoomForIt) {
  for (uint8_t kind : {kLaneNotes, kLaneDrumStrikes, kLaneAudio}) {
    SetLane(kSlotTrack, kind);
    EXPECT_EQ(DrawLaneValueScale(kScalePane, true), 0) << int(kind);
  }
  SetLane(kSlotTrack, kLaneAudioVolume);
  const int16_t column = DrawLaneValueScale(kScalePane, true);
  gEditorTimeOrigin = 0;
  ComputeEditorTimeOrigin();
  EXPECT_GE(gEditorTimeOrigin, column);
}

}  // namespace
