// The Options menu's dialogs that edit the time axis: "Shift Events" (509),
// "Tempo" (524: one tempo, a gradual change, or tempos that make the range
// end at or last a time code, over the range or the whole section without
// one) and "Time & Key Signatures" (502). Each shows the
// stored or current values; OK runs its command as one undo step, Cancel
// changes nothing. User-interface thread only.
#pragma once
#include <cstdint>

constexpr int16_t kShiftEventsDialog = 509;
constexpr int32_t kShiftBarsItem = 3, kShiftBeatsItem = 4, kShiftClocksItem = 5;
constexpr int32_t kShiftBehindItem = 6, kShiftAheadItem = 7;

constexpr int16_t kTempoDialog = 524;
constexpr int32_t kTempoSetItem = 3, kTempoGradualItem = 4, kTempoFitItem = 5;
constexpr int32_t kTempoValueItem = 6, kTempoFromItem = 7, kTempoToItem = 8;
// The arrows beside item 6: a beat per minute a step.
constexpr int32_t kTempoArrowsItem = 9;
// Hours, minutes, seconds, frames and subframes ("Bit"), 10 to 14.
constexpr int32_t kTempoHoursItem = 10, kTempoBitsItem = 14;
constexpr int32_t kTempoEndsAtItem = 15, kTempoFitsToItem = 16;
constexpr int32_t kTempoMarkerItem = 21;  // "Set time from marker:", the markers in order

constexpr int16_t kSignaturesDialog = 502;
constexpr int32_t kSignatureFromBarItem = 3, kSignatureToBarItem = 4;
constexpr int32_t kSignatureSetMeterItem = 5, kSignatureNumeratorItem = 6, kSignatureDenominatorItem = 7;
constexpr int32_t kSignatureSetKeyItem = 9, kSignatureKeyNoteItem = 10, kSignatureModeItem = 12;
constexpr int32_t kSignaturePatternCheckItem = 16, kSignatureFirstPatternItem = 17, kSignatureLastPatternItem = 23;

// The item that ended the dialog.
int32_t RunShiftEventsDialog();
// The Options menu's and the Transport window's.
void RunTempoDialog();
void RunTimeKeySignatureDialog();
