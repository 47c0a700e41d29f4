// The Keyboard window as the shell's key routing reaches it.
#pragma once
#include <cstdint>

#include "commands/quantize.h"
#include "platform/types.h"

// True while the Keyboard window holds its own lock: the shell does not
// make it the active window then.
bool IsKeyboardWindowLocked();
// Captures notes as the current arpeggiator's pattern: with fromSelection
// 1 the song's current selection, with 0 the current section as just
// imported. Returns 0 or a status.
OSErr CaptureSelectionIntoArp(int16_t fromSelection);
// The swing of the current arpeggiator's current page, percent
// (kStraightSwing when there is none).
int16_t CurrentPageSwing();
// The editor's swing box: that page's swing set, kept within
// kLowestPageSwing..kHighestPageSwing; false when there is no page.
constexpr int16_t kLowestPageSwing = 20, kHighestPageSwing = 80;
bool SetCurrentPageSwing(int16_t swing);
// The velocity that page's velocity pattern gives the note at a position
// (0 the first) of a run of notes one step apart, with `played` as the
// note's own velocity: the position is the page's step there (the page
// repeating), whose velocity step repeats every velocity-step count of
// steps when one is set; a step's velocity combines with
// the played one as the page's velocity mode says, as the arpeggiator
// itself plays it. `played` when there is no page.
uint8_t CurrentPagePatternVelocity(int32_t position, uint8_t played);
