// The track selection: which tracks edit commands apply to. A track is
// selected when its number lies within first..last and its bit is set; the
// selection is kept with the section (header bytes 116..131) whenever it
// changes. Numbers 0..31 are used; the routines never set a bit above 31.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/section.h"

constexpr int32_t kSelectionBitBytes = 14;

#pragma pack(push, 1)
struct TrackSelection {
  uint8_t first;                     // lowest selected track number
  uint8_t last;                      // highest selected track number
  uint8_t bits[kSelectionBitBytes];  // bit n % 8 of byte n / 8 for track n
};
#pragma pack(pop)
static_assert(sizeof(TrackSelection) == 16);
static_assert(sizeof(TrackSelection) == sizeof(Section::trackSelection));

extern TrackSelection gTrackSelection;

// Whether bit n of the selection's set is set (false for n outside the set).
bool IsSelectionBitSet(const TrackSelection* selection, int32_t n);

bool IsTrackSelected(const Track* track);
void SetTrackSelectedBit(int32_t n);
void SelectAllTracks();
void SelectTrackRange(int32_t first, int32_t last);
// Clears the selection and selects the numbers between the two (either
// order, bounded to 0..31) that have a track in the current section.
void SelectTracksByTest(int32_t first, int32_t last);
// first = lowest set bit, last = highest among 0..31 (both 0 when none);
// returns first.
int32_t RecomputeSelectionBounds(TrackSelection* selection, bool store);
void ToggleTrackSelected(TrackSelection* selection, int32_t n);
// Selects the numbers first..last (each made current in turn) and, with a
// group mode, the members of each one's group.
void SelectTracksByNumber(int32_t firstNumber, int32_t lastNumber, int32_t groupMode);
// True when the current track's bit is set; otherwise the bits of its group
// members are flipped and the current track's bit is answered afterwards.
bool IsCurrentTrackInSelection();
// Lays the pattern's bits onto the selection from its current first track on.
void ApplySelectionPattern(const TrackSelection* pattern);
// Copies gTrackSelection and the edit range into the current section.
void StoreSelectionInSection();
