// The tempo control of the Transport window: a readout with one decimal,
// two arrows that step it by 0.1 BPM and a slider from 12.0 to 300.0 BPM.
// None of them edits the section's tempo events: they change the tempo
// scale that multiplies every stored tempo, so the song's tempo changes
// keep their proportions. While the program follows an external clock the
// slider and the arrows do nothing. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The slider's range in tenths of BPM.
constexpr int32_t kSliderLowestTempo = 120;
constexpr int32_t kSliderHighestTempo = 3000;

// The thumb's x offset in the slider, 0..slider width.
extern int32_t gTempoSliderPos;

// The tempo stored at the song position (before scaling).
int32_t CurrentStoredTempo();
// The tempo now playing: the stored tempo scaled.
int32_t EffectiveTempo();

// The slider: its groove and the thumb at gTempoSliderPos over the ground.
void DrawTempoSlider();
// Moves the thumb to the effective tempo and redraws the readout.
void UpdateTempoSlider();
// The tempo of a slider position: 120..3000 tenths over the slider's width.
int32_t TempoAtSliderPosition(int32_t pos, int32_t width);
// The thumb placed at pos sets the tempo there by the scale.
void SetTempoFromSlider(int32_t pos);
// Sets the effective tempo to the value by the scale; with relocate the
// audio regions are re-timed for the change first.
void SetTempoFromValue(int32_t tempo, bool relocate);
// Notes a tempo change in the recording when tempo changes are recorded.
void RecordTempoChange(int32_t tempo);
// A press on the tempo arrows, stepping 0.1 BPM while held; the step taken
// (-1, +1), 0 when the point is on neither arrow.
int32_t HandleTempoArrows(Point where);
// A press on the slider: the thumb follows the mouse while held.
void DragTempoSlider(Point where);
// A press on the tempo display: the stored tempo dragged without a slider,
// with one the scale returns to 1.0. A press on the readout without a
// slider drags the effective tempo.
void ClickTempoDisplay(Point where);
void ClickTempoReadout(Point where);
// The tempo drag of the display (effective: of the readout, starting from
// the scaled tempo, else from the stored one): the mouse drags the value
// over 12.0..450.0 BPM, the song playing each value through the scale; on
// release the value becomes the tempo at the edit range's start (the
// section's tempo without a range) as one undo step and the scale returns
// to 1.0. A plain click on the stored tempo changes nothing. Nothing while
// the program follows an external clock.
void DragTransportTempo(Point where, bool effective);
