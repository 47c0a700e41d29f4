// The dialog items as dialog procedures read and write them: numbers,
// length-prefixed texts, note and track names, checks and radio groups,
// combo boxes, up-down and trackbar controls, scroll bars. Texts read land
// in gPascalScratch (one at a time); texts written pass through
// gCStringScratch. Arguments are (dialog, item, ...) unless said otherwise.
// User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/win_types.h"

// The validation chain of ValidateDialogIntItem: a dialog procedure sets it
// to 1 before validating its fields; the first field out of range clears it.
extern uint8_t gDialogValuesValid;

// The editors' shared index into gNoteLengths and their controller-name
// list (an in-memory string list, one name per controller 0 to 127). The
// editors own both; they live here so the dialog items below them reach
// them.
extern int16_t gNoteLengthIndex;
extern Handle gControllerNames;

// Part codes of a step: up (20 or 601) and down (21 or 600); 0 takes the
// sign of a delta.
constexpr int16_t kPartStepUp = 20, kPartStepDown = 21, kPartSpinDown = 600, kPartSpinUp = 601;

void SetDialogCheck(HWND dialog, int32_t item, int32_t flag);
int16_t GetDialogCheck(HWND dialog, int32_t item);
void SetDialogItemInt64(HWND dialog, int32_t item, int64_t value);
// Decimal with an optional sign; 0 for an empty item.
int64_t GetDialogItemInt64(HWND dialog, int32_t item);
// At most 255 bytes into gPascalScratch; kErrParam for an empty item.
OSErr GetDialogItemPString(HWND dialog, int32_t item);
void SetDialogItemPString(HWND dialog, ConstStringPtr text, int32_t item);
// Shows (without activating) or hides, enables or disables each item of a
// list of ids.
void ShowDialogItems(HWND dialog, const uint8_t* items, int16_t count, bool show);
void EnableDialogItems(HWND dialog, const uint8_t* items, int16_t count, bool enable);
void SelectDialogItemText(HWND dialog, int32_t item, int32_t first, int32_t last, bool focus);
void FocusDialogItemText(HWND dialog, int32_t item);
// Combo boxes: the selected entry (-1 none); the selected entry's text as a
// number when one is selected and its text is shorter than 30 characters.
int32_t GetDialogPopupIndex(HWND dialog, int32_t item);
void SetDialogPopupIndex(HWND dialog, int32_t item, int32_t index);
void AddComboText(HWND dialog, int32_t item, const char* text);
double GetDialogPopupFloat(HWND dialog, int32_t item, double fallback);
// Adds the name of every output of the outputs table to the combo box and
// selects the first whose slot-0 device type and port are the keys.
void FillOutputPopup(HWND dialog, int32_t item, uint8_t type, uint8_t port);
// Adds the string-table texts of the choice keys (F10 to F12, the middle
// and the fourth and fifth mouse buttons) that load to the list box.
void FillKeyChoiceList(HWND listBox);
// Empties the combo box, adds the string-table texts first..last that load,
// and selects the one of id first + index.
void FillPopupFromStringTable(HWND combo, int32_t first, int32_t last, int32_t index);
// "%d" of a whole value, else "%.4f"; the buffer holds 32 bytes.
void FormatFloatCompact(char* buffer, double value);
// Steps the edit item's number by the part code through the up-down
// control: an up-down whose maximum is 2147483647 steps in 64 bits without
// limit, any other keeps the value in its range. A part code that is no
// step beeps and takes the delta.
void StepDialogSpinValue(HWND dialog, int32_t upDown, int32_t delta, int16_t part, int32_t editItem);
// The id of the focused edit control, 0 when the focus is elsewhere.
int32_t GetFocusedEditItem();
void StepFocusedSpinValue(HWND dialog, int32_t upDown, int16_t part);
void SetDialogSpinRange(HWND dialog, int32_t editItem, int32_t upDown, int32_t minimum, int32_t maximum);
// The range of a bar (first), beat (first + 1) or clock (first + 2) field
// from the meter in force; the maximum, 0 for a field outside the group.
int32_t SetTimeFieldSpinRange(HWND dialog, int32_t field, int32_t upDown, int32_t first);
// The step of an up-down's UDN_DELTAPOS (its sender out) or the wheel's
// delta (sender 0); 0 for other messages.
int32_t GetSpinOrWheelDelta(UINT message, WPARAM wParam, LPARAM lParam, int32_t* sender);
void CenterWindowOverParent(HWND window);
// Sets or clears the bit from the check box.
void SetFlagBitFromCheck(uint8_t* byte, int16_t bit, HWND dialog, int32_t item);
void InvalidateDialogItem(HWND dialog, int32_t item);
// The index of the first checked button of first..first + count - 1; 0
// when none is.
int16_t GetCheckedRadioIndex(HWND dialog, int32_t first, int16_t count);
// Moves the scroll-bar control by a WM_VSCROLL code and invalidates the
// item when the position changed.
void ScrollDialogScrollBar(HWND dialog, int32_t redrawItem, int16_t code, HWND scrollBar);
// While gDialogValuesValid is set: the item's number into *out, or, out of
// minimum..maximum, message 27, the chain cleared and the item focused.
// Returns gDialogValuesValid.
uint8_t ValidateDialogIntItem(HWND dialog, int32_t minimum, int32_t maximum, int32_t* out, int32_t item);
// A value field and the radio button of the way of changing that typing
// into it chooses; the radio of the field `item` checked among first..last
// (nothing when the table has no such field).
struct DialogFieldRadio {
  int32_t field;
  int32_t radio;
};
void CheckRadioOfTypedField(HWND dialog, const DialogFieldRadio* table, size_t count, int32_t first, int32_t last,
                            int32_t item);
template <size_t N>
void CheckRadioOfTypedField(HWND dialog, const DialogFieldRadio (&table)[N], int32_t first, int32_t last,
                            int32_t item) {
  CheckRadioOfTypedField(dialog, table, N, first, last, item);
}
// The same for a real number (a text that is no number is out of range).
uint8_t ValidateDialogRealItem(HWND dialog, double minimum, double maximum, double* out, int32_t item);
void SetDialogItemTenths(HWND dialog, int32_t value, int32_t item);
void SetDialogItemNoteName(HWND dialog, int16_t note, int32_t item);
// The name of track n, the current track kept; empty for a negative n.
void SetDialogItemTrackName(HWND dialog, int32_t item, int32_t track);
// The typed note name or number, unchecked: a caller storing it as a data
// byte clamps it.
int32_t GetDialogItemNote(HWND dialog, int32_t item);
// Steps the note of the item by the part code within 0..127; a key field
// shows the key of the note's pitch class, any other the note with its
// octave.
void StepDialogNoteField(HWND dialog, int32_t item, int16_t part, bool keyField = false);
// Key fields show the tonic of a key byte's major key, spelled by the key's
// side; the minor bit goes with the scale button beside the field. Showing
// a key sets the key-name bit of gScaleDisplayFlags; gKeyByte is left as it
// was.
void SetDialogItemKeyName(HWND dialog, uint8_t key, int32_t item);
// The key byte of the typed tonic, minor when the scale chooser's choice is
// the minor scale.
void GetDialogItemKeySignature(HWND dialog, uint8_t* key, int32_t item);
// Makes the button the scale chooser's popup button: a split button whose
// user data is the chooser's menu, showing the current choice checked. With
// the default scales the choice follows the minor bit of gKeyByte.
void BindPopupToDialogItem(HWND dialog, int32_t item);
// Runs the bound button's menu for a WM_COMMAND's wParam; the scale chosen
// becomes the current choice. Returns the item chosen, 0 for none.
int32_t RunScalePopupOnButton(HWND dialog, int32_t item, WPARAM wParam);
// Checks the button of gRadioValue when it lies in first..last.
void CheckRadioFromValue(HWND dialog, int32_t first, int32_t last);
// A text starting with 'o' gives 1.0; else the decimal reading.
double GetDialogItemFloat(HWND dialog, int32_t item);
// "%.6f" without trailing zeros, nor a point left at the end.
void SetDialogItemFloat(HWND dialog, double value, int32_t item);
// The Edit menu's commands a text field takes, by their items in the menu.
enum EditControlCommand : int16_t {
  kEditControlUndo = 1,
  kEditControlRedo = 2,
  kEditControlCut = 4,
  kEditControlCopy = 5,
  kEditControlPaste = 7,
  kEditControlClear = 8,
  kEditControlSelectAll = 22,
};
// The Edit menu's command given to the text field `control` instead of the
// song; a cut, a paste or a clear marks the document changed. False for a
// command a text field does not take.
bool SendEditCommandToControl(HWND control, int16_t command);
// Whether the window is a text field (an edit or a rich edit).
bool IsEditControl(HWND window);
// The whole window invalidated and painted at once, before this returns.
void RedrawWindowNow(HWND window);
// The zeros that end a decimal fraction taken off, and the point too when
// nothing is left after it ("12.500" gives "12.5", "3.000" gives "3"); a
// text without a point stays as it is.
void TrimDecimalZeros(char* text);
// The item's rectangle in the dialog's client area into gScratchRect.
void GetDialogItemRect(HWND dialog, int32_t item);
// A trackbar's range 0..maximum and position; ticks every maximum / 4 above 20.
void SetDialogSlider(HWND dialog, int32_t item, int32_t position, int32_t maximum);
// Hides one item and shows the other; an id of 0 is skipped.
void SwapDialogItems(HWND dialog, int32_t show, int32_t hide);
// Draws the control's text (at most 260 characters, read into the buffer,
// which holds 261 bytes) in up to four lines of the item's rectangle: a line
// too wide is cut back after its last '/' or blank, one with neither is
// drawn whole and ends in an ellipsis where it is cut.
void DrawControlTextWrapped(const DRAWITEMSTRUCT* item, char* buffer);
// Steps gNoteLengthIndex through the up-down control (a step up selects the
// next longer length); on a change the edit item (when given) shows the
// length in clocks, selected, and the redraw item is invalidated.
void StepNoteLengthSpin(HWND dialog, int32_t upDown, int16_t part, int32_t editItem, int32_t redrawItem);
// Draws the names of the controllers set in the 16-byte mask (bit i mod 8 of
// byte i / 8), joined by ", " in gPascalScratch and ending after the name
// that passes 80 characters, at the top of the item's rectangle.
void DrawControllerMaskNames(const DRAWITEMSTRUCT* item, const uint8_t* mask);
