// The value scale of a data lane.
#include "editors/lane_value_scale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/pascal_strings.h"
#include "editors/automation_lanes.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/lane_value_mapping.h"
#include "editors/lane_values.h"
#include "editors/scheme_drawing.h"
#include "editors/position_readout.h"
#include "model/current_state.h"
#include "model/fader_law.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr double kDefaultSteps = 8;
// Pitch bend: the centre value, the cents of a semitone, and the ranges
// from which the ticks stand twice as far apart (or, at one semitone, half
// as far).
constexpr double kBendCentreValue = 8192;
constexpr double kCentsPerSemitone = 100;
constexpr int32_t kWideBendRange = 9, kNarrowBendRange = 1;
// Tempo values are tenths of BPM: a tick every 6 BPM, a label every 60.
constexpr double kTempoStep = 60, kTempoLabelStep = 600, kBpmPerTempoValue = 0.1;
// A switch's labels stand at a quarter and three quarters of its range.
constexpr double kOffAt = 0.25, kOnAt = 0.75;
// Labels are shown to three decimals at most.
constexpr double kLabelRounding = 1000;
constexpr int16_t kLaneScaleLineColor = 24;

LaneValueRange BendRange(const Track* track) {
  const int32_t semitones = std::max(track != nullptr ? TrackPitchBendRange(track) : kDefaultBendRange, 1);
  LaneValueRange range;
  range.mode = LaneScaleMode::kValues;
  range.maximum = LaneMaximum(kLanePitchBend);
  range.step = kBendCentreValue / semitones;
  if (semitones >= kWideBendRange) range.step *= 2;
  if (semitones == kNarrowBendRange) range.step /= 2;
  range.labelStep = range.step;
  range.labelAtZero = -kCentsPerSemitone * semitones;
  range.labelPerValue = kCentsPerSemitone * semitones / kBendCentreValue;
  return range;
}

// An effect parameter's scale reads its plain values: the display range
// the plug-in gives (of width w) spread over the lane, a tick labelled at
// every power of two that makes at most ten steps of w. False when the
// pane shows no parameter of an effect, or the plug-in's range is no range
// (not finite, empty or reversed).
constexpr double kMostEffectSteps = 10;
bool EffectParameterRange(int16_t slot, int16_t parameter, LaneValueRange* range) {
  PluginInstance* effect = GetLanePlugin(slot);
  if (parameter < 0 || effect == nullptr || parameter >= effect->parameters) return false;
  ParameterInfo info{};
  GetParameterInfo(effect, parameter, &info);
  const double width = double(info.maximum) - double(info.minimum);
  if (!std::isfinite(width) || !(width > 0.0) || !std::isfinite(double(info.minimum))) return false;
  // The power of two from frexp: width / 2^k is within 0.5..1 x 10.
  int exponent = 0;
  std::frexp(width / kMostEffectSteps, &exponent);
  double step = std::ldexp(1.0, exponent);
  if (width / (step / 2) <= kMostEffectSteps) step /= 2;
  range->labelAtZero = info.minimum;
  range->labelPerValue = width / range->maximum;
  range->step = step / range->labelPerValue;
  range->labelStep = range->step;
  return true;
}

// The label and the row of each tick, in order from value 0.
template <typename Visit>
void ForEachTick(const LaneValueRange& range, const Rect& scale, Visit visit) {
  if (range.mode == LaneScaleMode::kOnOff) {
    visit(std::string("Off"), ValueToLaneY(range.maximum * kOffAt, range.maximum, scale));
    visit(std::string("On"), ValueToLaneY(range.maximum * kOnAt, range.maximum, scale));
    return;
  }
  if (range.mode != LaneScaleMode::kValues || range.step <= 0) return;
  const int32_t labelEvery = std::max(1, int32_t(std::lround(range.labelStep / range.step)));
  const int32_t ticks = int32_t(std::floor(range.maximum / range.step));
  for (int32_t i = 0; i <= ticks; ++i) {
    const double value = i * range.step;
    visit(i % labelEvery == 0 ? LaneScaleLabel(range, value) : std::string(),
          ValueToLaneY(value, range.maximum, scale));
  }
}

// The baseline of a label whose tick is at row y: the label's middle on
// the tick, kept inside the lane's height.
int32_t LaneScaleLabelBaseline(int32_t y, const Rect& lane, const TbFontInfo& font) {
  return std::clamp<int32_t>(y + (font.ascent - font.descent) / 2, lane.top + font.ascent, lane.bottom - font.descent);
}

}  // namespace

LaneValueRange GetLaneValueRange(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  LaneValueRange range;
  if (!IsValueLaneKind(entry.laneKind)) return range;
  range.mode = LaneScaleMode::kValues;
  range.maximum = LaneMaximum(entry.laneKind);
  switch (entry.laneKind) {
    case kLanePitchBend:
      return BendRange(entry.slotKind == kSlotTrack ? GetTrackByNumber(entry.trackNumber) : nullptr);
    case kLaneTempo:
      range.step = kTempoStep;
      range.labelStep = kTempoLabelStep;
      range.labelPerValue = kBpmPerTempoValue;
      return range;
    case kLaneEffect:
      if (entry.parameter == kParamBypass) range.mode = LaneScaleMode::kOnOff;
      if (EffectParameterRange(slot, entry.parameter, &range)) return range;
      break;
    default: break;
  }
  // Whole steps: a volume lane's 32769 ticks every 4096.
  range.step = std::floor(range.maximum / kDefaultSteps);
  range.labelStep = range.step;
  return range;
}

namespace {

// "%g" of a number rounded to the labels' decimals.
std::string LabelText(double number) {
  // Adding 0 turns a rounded -0 into 0.
  const double label = std::round(number * kLabelRounding) / kLabelRounding + 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "%g", label);
  return text;
}

}  // namespace

std::string LaneScaleLabel(const LaneValueRange& range, double value) {
  return LabelText(range.labelAtZero + value * range.labelPerValue);
}

float DenormalizeLaneValue(int16_t slot, float normalised) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (entry.laneKind != kLaneEffect || entry.parameter < 0) return normalised;
  PluginInstance* effect = GetLanePlugin(slot);
  if (effect == nullptr || entry.parameter >= effect->parameters) return normalised;
  return DenormalizeParameter(effect, entry.parameter, normalised);
}

std::string LaneValueReadoutText(int16_t slot, uint16_t value) {
  const uint8_t kind = EditorSlotEntry(slot).laneKind;
  if (kind == kLaneAudioVolume || kind == kLaneSendVolume) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value) / kUnityGain);
    return text;
  }
  const LaneValueRange range = GetLaneValueRange(slot);
  if (kind == kLaneEffect && EditorSlotEntry(slot).parameter >= 0 && GetLanePlugin(slot) != nullptr) {
    // The value the plug-in gets, as the plug-in reads it: a parameter
    // need not follow its display range in a straight line.
    const double maximum = LaneMaximum(kLaneEffect);
    return LabelText(DenormalizeLaneValue(slot, ParameterValueOfStep(value, maximum, EffectParameterSteps(slot))));
  }
  if (kind == kLanePitchBend) {
    // Whole cents: two octaves and their unit still fit the message box.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ct", std::round(range.labelAtZero + value * range.labelPerValue) + 0.0);
    return text;
  }
  std::string text = LaneScaleLabel(range, value);
  if (kind == kLaneTempo) text += " BPM";
  return text;
}

void DrawLaneValueReadout(int16_t slot, Point pointer, uint16_t value) {
  DrawReadoutField(EditorXToClocks(pointer.h, true), kReadoutNoPitch, 0, kReadoutNoValue, true, kReadoutShowEnd,
                   LaneValueReadoutText(slot, value));
}

int16_t DrawLaneValueScale(int16_t slot, bool measureOnly) {
  const LaneValueRange range = GetLaneValueRange(slot);
  if (range.mode == LaneScaleMode::kNone) return 0;
  const Rect scale = SetLaneScaleRect(slot);
  const Rect lane = EditorLaneRect(slot);
  TbFontInfo font{};
  TbFontInfoGet(&font);
  if (!measureOnly) SetSchemeForeColor(kEditorTextColor);
  int16_t widest = 0;
  // Labels go up from value 0; one that would touch the label below it
  // is left out, with its line.
  int32_t lastBaseline = INT32_MAX;
  ForEachTick(range, scale, [&](const std::string& label, int32_t y) {
    Str255 text;
    PascalFromString(label, text);
    const int16_t width = label.empty() ? 0 : TbTextWidth(text);
    widest = std::max(widest, width);
    if (measureOnly) return;
    PaintLaneTick(int16_t(y), int16_t(lane.left - kLaneScaleTickLength), lane.left);
    if (label.empty()) return;
    const int32_t baseline = LaneScaleLabelBaseline(y, lane, font);
    if (lastBaseline - baseline < font.ascent + font.descent) return;
    lastBaseline = baseline;
    // A line across the lane behind the values.
    SetSchemeForeColor(kLaneScaleLineColor);
    PaintLaneTick(int16_t(y), lane.left, lane.right);
    SetSchemeForeColor(kEditorTextColor);
    TbPenMoveTo(int16_t(lane.left - kLaneScaleTickLength - kLaneScaleLabelGap - width), int16_t(baseline));
    TbTextDraw(text);
  });
  return int16_t(widest + kLaneScaleColumnMargin);
}
