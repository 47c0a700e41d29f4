// The "Marker" dialog (dialog 521), which edits one marker or makes a new
// one, and the "Shift Markers" dialog (dialog 525), which moves the
// selected markers to a new start. Every change is one undo step.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "model/markers.h"
#include "platform/types.h"

constexpr int16_t kMarkerDialog = 521;
constexpr int16_t kShiftMarkersDialog = 525;

// Marker dialog items.
enum MarkerDialogItem : int32_t {
  kMarkerDeleteItem = 3,
  kMarkerNameItem = 4,
  kMarkerBarItem = 5,  // then beat (6) and clock (7)
  kMarkerHourItem = 9,  // then minute, second, frame and subframe (to 13)
  kMarkerLockIconItem = 14,
  kMarkerLockItem = 15,
  kMarkerChordRootItem = 25,
  kMarkerChordItem = 26,
  kMarkerLeadKeyItem = 28,
  kMarkerScaleItem = 29,
  kMarkerChordLabelItem = 30,
  kMarkerApplyLabelItem = 27,
  kMarkerLeadScaleItem = 32,
  kMarkerAlgorithmItem = 33,
  kMarkerDensityItem = 34,
  kMarkerDensityValueItem = 35,
  kMarkerApplyToItem = 36,
  kMarkerCollapseItem = 38,
  kMarkerTypeItem = 31,
  kMarkerUseMotifItem = 42,
  kMarkerLeadTrackItem = 44,
  kMarkerNextItem = 46,
  kMarkerTurnaroundItem = 47,
  kMarkerForTrackItem = 48,
  kMarkerTransposeItem = 51,
};
// "Apply Changes To:" choices.
enum MarkerApplyTo : int32_t {
  kApplyToThisMarker = 0,
  kApplyToAllMarkers = 1,
  kApplyToSameChord = 2,
  kApplyToSelected = 3,
};
// The timer that listens for a chord held on the MIDI input.
constexpr uintptr_t kMarkerChordTimer = 1;
constexpr uint32_t kMarkerChordTimerMs = 50;
// The string-table ids of the Type, algorithm and Apply Changes To lists.
constexpr int32_t kMarkerKindNames = 400;
constexpr int32_t kAlgorithmNames = 1249;
constexpr int32_t kApplyToNames = 550;
// The longest name the dialog keeps.
constexpr int32_t kMarkerNameLimit = 120;

// Shift Markers items.
enum ShiftMarkersItem : int32_t {
  kShiftHourItem = 3,  // then minute, second, frame and subframe (to 7)
  kShiftBarItem = 9,   // then beat and clock (to 11)
  kShiftBySmpteItem = 12,
  kShiftByBarsItem = 13,
};

// With existing, the Marker dialog for marker index; otherwise for a new
// marker with an empty name at the time, or at the song position with
// atSongPosition (the selection start when the time is 0).
void EditMarker(int32_t time, int32_t index, bool existing, bool atSongPosition);
// Runs dialog 521; the item that ended it.
int32_t RunMarkerDialog(bool isNew, int32_t time, int32_t index);
intptr_t MarkerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs dialog 525 for the selected markers; -1 (and nothing shown) without
// a selected marker, else the item that ended it.
int32_t RunShiftMarkersDialog();
intptr_t ShiftMarkersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
