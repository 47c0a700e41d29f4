// The value scale of a data lane: tick marks and labels in the column left
// of the lane, whose width the lane asks of the editor's time origin.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

// How a lane's scale is labelled: by its values (or the cents, BPM a value
// stands for), or only "Off" and "On" for a switch; none on lanes that
// show notes or audio.
enum class LaneScaleMode : uint8_t { kNone, kValues, kOnOff };

// A data lane's value range and its ticks: values run from 0 below
// `maximum`; a tick every `step` values, labelled every `labelStep`; the
// label of value v is labelAtZero + v x labelPerValue.
struct LaneValueRange {
  LaneScaleMode mode = LaneScaleMode::kNone;
  double maximum = 0;
  double step = 0;
  double labelStep = 0;
  double labelAtZero = 0;
  double labelPerValue = 1;
};

// The pane's range: by default eight steps over the lane's maximum, each
// labelled; pitch bend in cents of the bend range of the output the track
// plays through (a tick a semitone, labelled every 100 cents; ranges of 9
// semitones or more tick and label twice as far apart, a range of 1 half
// as far); tempo in BPM, a tick every 6, labelled every 60; the bypass of
// an EFX lane as a switch, an effect parameter in the plain values of the
// range the plug-in gives for it (a tick at every power of two that makes
// at most ten steps), the lane keeping its resolution.
LaneValueRange GetLaneValueRange(int16_t slot);
// The label of a value, "%g" of what it stands for.
std::string LaneScaleLabel(const LaneValueRange& range, double value);
// The plain value a plug-in parameter takes for a normalised value, as the
// plug-in of the pane's EFX lane converts it; the value unchanged when the
// pane shows no parameter of a plug-in (another lane, the rack's own
// levels and switch, a missing effect).
float DenormalizeLaneValue(int16_t slot, float normalised);
// What the position readout says of a value of the pane's lane: a pitch
// bend in whole cents ("-50 ct"), a tempo in BPM ("120 BPM"), a volume of the
// audio mixer as its gain (unity 1, two decimals), an effect parameter as
// the plug-in's plain value of what the lane writes for it, any other value
// as its scale labels it.
std::string LaneValueReadoutText(int16_t slot, uint16_t value);
// The readout for a value drawn at the pointer (window coordinates): the
// time under it and the value's text.
void DrawLaneValueReadout(int16_t slot, Point pointer, uint16_t value);
// The x right of which the scale's labels end, left of the lane's left.
constexpr int16_t kLaneScaleTickLength = 3;
constexpr int16_t kLaneScaleLabelGap = 2;
// The label column's width beside its widest label.
constexpr int16_t kLaneScaleColumnMargin = 8;

// Draws the pane's scale left of its lane, each labelled value's row as a
// line across the lane behind its values (a label that would touch the
// one below it left out, with its line), or with measureOnly draws
// nothing; returns the width the label column needs (the widest label and
// its margin), 0 for a lane that draws no scale.
int16_t DrawLaneValueScale(int16_t slot, bool measureOnly);
