// What a paste into one track does besides placing the clip, by the edit
// options (gEditOptions): each pasted note may take the destination's key
// and a random velocity, and the clip may be pasted again and again, one
// clip length after the other. The Edit menu's own Paste and Merge Data
// switch the pitch mapping and the repeat off; the services that paste
// through a clipboard of their own keep them. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/track_event.h"
#include "platform/types.h"

// Raised by a paste that was asked to map pitches by scale steps into a
// track that has none (a drum track: its pitches name drums); read and
// cleared by whoever tells the user.
extern uint8_t gPasteWarnings;
constexpr uint8_t kPasteWarningNoScaleSteps = 0x01;

// The repeat modes of gEditOptions bits 3-4 (kEditOptionRepeatModeMask).
constexpr uint8_t kPasteRepeatOnce = 0, kPasteRepeatToSelectionEnd = 1, kPasteRepeatToSectionEnd = 2;

// What the per-note pass does to each pasted note; nothing unless
// gEditOptions asks for the pitch mapping.
struct PasteNoteOptions {
  bool active = false;
  bool mapPitches = false;
  uint8_t pitchMap[kPitchCount] = {};
  bool randomVelocity = false;
  int32_t velocityLow = 0, velocityHigh = 0;
};

// The options for a clip copied from clipStart and pasted at pasteStart
// into the current track: the pitches go from the key in force at the
// clip's start to the one in force at the paste point, by the same number
// of semitones with the alternate modifier (Alt) held, else degree by
// degree of the keys' scales (major, or minor for a minor key), the roots
// taken within a fifth of each other; random velocities come from the
// editors' range.
PasteNoteOptions PreparePasteNoteOptions(int32_t clipStart, int32_t pasteStart);
// Every note of the event list (the clip as it will be pasted) takes its
// mapped pitch and, when asked, a random velocity (0..127).
void ApplyPasteNoteOptions(const PasteNoteOptions& options, Handle events);

// Where the repeat of the clip ends: the selection's end as it was before
// the paste (mode 1) or the section's end (mode 2); 0 when the clip is
// pasted once (no repeat, modes 0 and 3).
int32_t PasteRepeatEnd(int32_t selectionEndAsItWas);
// The copies a paste at `start` repeating up to `end` makes: one, and one
// more for every clip length after it that starts before the end.
int32_t PasteCopyCount(int32_t start, int32_t end, int32_t clipLength);
// More copies than this run under a progress window whose Stop ends them.
constexpr int32_t kPasteCopiesWithoutProgress = 100;
