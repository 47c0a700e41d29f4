// The chord held on the MIDI inputs, named as chord recognition names it:
// the Marker dialog's timer asks for it so that a chord played on the
// keyboard names the marker. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

// Platform ticks (1/60 s) without input before a held chord counts as
// played: the keys of one chord seldom land together.
constexpr uint32_t kHeldChordSettleTicks = 6;

// Empties the inputs' queues and forgets the keys held, so that what was
// played before does not count. While a recording pass runs neither routine
// reads the inputs: what they receive is the recording's.
void ForgetHeldChord();
// Takes what the inputs received (note-ons hold a key, note-offs and
// note-ons of velocity 0 release it) and, once the keys held have been
// still for kHeldChordSettleTicks, names their chord ("C", "Am7"); an
// empty name while nothing is held or the keys are still moving.
std::string RecogniseHeldChord();
