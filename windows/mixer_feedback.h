// The Mixer's feedback pass: the peaks the audio engine leaves in its nodes
// (atomics the engine raises and this pass takes) become the strips' meter
// levels and clip lights. User-interface thread only; it never waits on the
// engine.
#pragma once
#include <cstdint>

// A meter falls by at most this much per pass; a clip light stays lit this
// many ticks after the last clip.
constexpr int32_t kMixerMeterFall = 1536;
constexpr uint32_t kMixerClipHoldTicks = 240;

// One pass at tick `now`: every strip's peaks start afresh, every node of
// the engine adds what it played since the last pass to its output's
// strip, each meter follows (falling by kMixerMeterFall at most), a strip
// whose peak reached full scale lights its clip light for
// kMixerClipHoldTicks, and the master without a rack shows the strips'
// sum. The shown meters and clip lights that changed are redrawn.
void RunMixerFeedbackPass(uint32_t now);
// The idle's pass: while the window is shown, one pass (above) once the
// interval since the last has gone by; otherwise the pending values alone
// (below).
void PollMixerFeedback();
// What playback set in output `index`'s record and the strip has not shown
// yet (a volume or pan controller or a program MIDI playback sent through
// it, the level and pan its automation played, each marked pending) is
// taken once: the fader, knob and program cell show it (the engine and
// MIDI already play it, so it is not sent again) and the members of a main
// output's group marked to follow take the level. A main strip showing its send on an aux page only keeps
// the values. The master's pending volume is not taken: the master moves by
// its own fader and the conductor.
void ApplyEngineFeedback(int32_t index);
// ApplyEngineFeedback for every strip, the master's included.
void ApplyAllEngineFeedback();
// The ticks between two passes: the longest block of the engine's nodes,
// at least one tick.
uint32_t MixerFeedbackInterval();
