// Every text read from an item is bounded by the buffer it lands in, and
// every id list by its count, so a long entry or a short list never reads
// past either.
#include "ui/dialog_items.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/arithmetic.h"
#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/number_formatting.h"
#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/resolution.h"
#include "model/scale_choosers.h"
#include "model/track_names.h"
#include "platform/text.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/control_buttons.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_creation.h"

// Reads and writes dialog controls by item id, turning their text into numbers, note names, keys
// and checks and back. Length-prefixed text is read into gPascalScratch and written by way of
// gCStringScratch, so one read replaces the text of the last and a caller uses or copies it before
// reading another item. The step functions read a field, let the up-down control or a clamp limit
// the new value, and rewrite the field on a change. The validators form a chain through
// gDialogValuesValid, which the caller sets to 1 before the first of them. The rest fills combo
// boxes, sets ranges and draws text for owner-drawn items.
uint8_t gDialogValuesValid = 0;
int16_t gNoteLengthIndex = 0;
Handle gControllerNames = 0;

namespace {

// As the end of an EM_SETSEL range this lies past the end of a shorter text, so the selection runs
// to the last character.
constexpr int32_t kSelectAllEnd = 0x7FFF;
constexpr size_t kPopupFloatLimit = 30;
// An up-down with this maximum counts as having no limit: StepDialogSpinValue then ignores the
// control's 32-bit position.
constexpr int32_t kUnboundedSpin = INT32_MAX;
constexpr int16_t kBeepStep = 5;
constexpr int16_t kMsgValueOutOfRange = 27;
constexpr int32_t kTicksFromMaximum = 20;
constexpr int32_t kWrappedTextLimit = 260;
constexpr int kWrappedLines = 4;
constexpr int32_t kControllerCount = 128;
constexpr UINT kFirstKeyChoice = 440, kLastKeyChoice = 445;
constexpr int32_t kStringTableText = 256;
// Compared before a name is appended, not after, so the finished text can be longer than this by a
// separator and one name.
constexpr uint8_t kMaskNamesLimit = 80;
constexpr int32_t kMaskNamesInset = 4;

// +1, -1, or 0 for a part code that is no step.
int32_t StepOfPart(int16_t part) {
  if (part == kPartStepUp || part == kPartSpinUp) return 1;
  if (part == kPartStepDown || part == kPartSpinDown) return -1;
  return 0;
}

void SetItemText(HWND dialog, int32_t item, const char* text) { SetDlgItemText(dialog, item, text); }

// Selects without moving the focus, unlike FocusDialogItemText; the step functions use it after
// they rewrite a field.
void SelectWholeText(HWND dialog, int32_t item) { SendDlgItemMessage(dialog, item, EM_SETSEL, 0, kSelectAllEnd); }

}  // namespace

void SetDialogCheck(HWND dialog, int32_t item, int32_t flag) {
  SendDlgItemMessage(dialog, item, BM_SETCHECK, flag != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A three-state box in its indeterminate state reads as 0, because the state is compared with
// BST_CHECKED alone.
int16_t GetDialogCheck(HWND dialog, int32_t item) {
  return SendDlgItemMessage(dialog, item, BM_GETCHECK, 0, 0) == LRESULT(BST_CHECKED) ? 1 : 0;
}

void SetDialogItemInt64(HWND dialog, int32_t item, int64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  SetItemText(dialog, item, text);
}

// The reading stops at the first character that is no digit, so "12 x" gives 12 and "x" gives 0. A
// number beyond 64 bits comes back as the nearest 64-bit limit.
int64_t GetDialogItemInt64(HWND dialog, int32_t item) {
  char text[64];
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return std::strtoll(text, nullptr, 10);
}

OSErr GetDialogItemPString(HWND dialog, int32_t item) {
  char text[256];
  // The buffer takes 255 characters and a terminator, which is just what a length byte can count.
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  TbStringCopyCToPascal(text, gPascalScratch);
  return gPascalScratch[0] == 0 ? kErrParam : noErr;
}

void SetDialogItemPString(HWND dialog, ConstStringPtr text, int32_t item) {
  TbStringCopyPascalToC(text, gCStringScratch);
  SetItemText(dialog, item, gCStringScratch);
}

// The ids are bytes, so an item with an id above 255 cannot be put in such a list.
void ShowDialogItems(HWND dialog, const uint8_t* items, int16_t count, bool show) {
  for (int16_t index = 0; index < count; ++index) ShowWindow(GetDlgItem(dialog, items[index]), show ? SW_SHOWNA : SW_HIDE);
}

void EnableDialogItems(HWND dialog, const uint8_t* items, int16_t count, bool enable) {
  for (int16_t index = 0; index < count; ++index) EnableWindow(GetDlgItem(dialog, items[index]), enable);
}

void SelectDialogItemText(HWND dialog, int32_t item, int32_t first, int32_t last, bool focus) {
  SendDlgItemMessage(dialog, item, EM_SETSEL, WPARAM(first), LPARAM(last));
  if (focus) SetFocus(GetDlgItem(dialog, item));
}

void FocusDialogItemText(HWND dialog, int32_t item) { SelectDialogItemText(dialog, item, 0, kSelectAllEnd, true); }

int32_t GetDialogPopupIndex(HWND dialog, int32_t item) {
  const HWND combo = GetDlgItem(dialog, item);
  // CB_GETCURSEL answers -1 when nothing is selected, so a missing combo box and an empty
  // selection look the same to the caller.
  return combo == 0 ? -1 : int32_t(SendMessage(combo, CB_GETCURSEL, 0, 0));
}

void SetDialogPopupIndex(HWND dialog, int32_t item, int32_t index) {
  SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(index), 0);
}

double GetDialogPopupFloat(HWND dialog, int32_t item, double fallback) {
  const int32_t index = GetDialogPopupIndex(dialog, item);
  if (index < 0) return fallback;
  const LRESULT length = SendDlgItemMessage(dialog, item, CB_GETLBTEXTLEN, WPARAM(index), 0);
  // CB_GETLBTEXT copies the whole entry without being told the buffer's size, so the length is
  // checked first. 29 characters and the terminator still fit; an error answer is negative and
  // takes the fallback too.
  if (length < 0 || size_t(length) >= kPopupFloatLimit) return fallback;
  char text[kPopupFloatLimit] = {};
  SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(index), LPARAM(text));
  text[kPopupFloatLimit - 1] = '\0';
  return std::strtod(text, nullptr);
}

// The chosen table index is used as the combo box index. That holds as long as the box is empty at
// the start and does not sort its entries, since the names are added in table order.
void FillOutputPopup(HWND dialog, int32_t item, uint8_t type, uint8_t port) {
  const HWND combo = GetDlgItem(dialog, item);
  int32_t chosen = -1;
  const int32_t count = OutputRecordCount();
  for (int32_t index = 0; index < count; ++index) {
    const OutputChannel* output = GetOutputRecord(index);
    char name[sizeof output->name];
    // The first byte of the name is its length. It is cut to leave room for the terminator,
    // whatever the record says.
    const size_t length = std::min<size_t>(output->name[0], sizeof name - 1);
    std::memcpy(name, output->name + 1, length);
    name[length] = '\0';
    SendMessage(combo, CB_ADDSTRING, 0, LPARAM(name));
    // The test on chosen keeps the first match when several outputs share the same device type and
    // port.
    if (chosen < 0 && output->slotType[0] == type && output->slotPort[0] == port) chosen = index;
  }
  if (chosen >= 0) SendMessage(combo, CB_SETCURSEL, WPARAM(chosen), 0);
}

void FillKeyChoiceList(HWND listBox) {
  char text[kStringTableText];
  for (UINT id = kFirstKeyChoice; id <= kLastKeyChoice; ++id)
    if (LoadString(gAppInstance, id, text, kStringTableText) > 0) SendMessage(listBox, LB_ADDSTRING, 0, LPARAM(text));
}

void AddComboText(HWND dialog, int32_t item, const char* text) {
  SendDlgItemMessage(dialog, item, CB_ADDSTRING, 0, LPARAM(text));
}

void FillPopupFromStringTable(HWND combo, int32_t first, int32_t last, int32_t index) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  char text[kStringTableText];
  int32_t added = 0;
  for (int32_t id = first; id <= last; ++id) {
    // A negative id is skipped before the cast, which would turn it into a large unsigned one. A
    // text that is missing or empty adds no entry.
    if (id < 0 || LoadString(gAppInstance, UINT(id), text, kStringTableText) <= 0) continue;
    SendMessage(combo, CB_ADDSTRING, 0, LPARAM(text));
    // The position is the count of entries added so far, not the offset of the id. With first 100,
    // index 3 and no text 101, id 103 is the third entry and position 2 is selected. If the wanted
    // id has no text, nothing is selected.
    if (id - first == index) SendMessage(combo, CB_SETCURSEL, WPARAM(added), 0);
    ++added;
  }
}

void FormatFloatCompact(char* buffer, double value) {
  // The size test comes before the cast because a larger whole number does not fit in int32_t. So
  // 3.0 gives "3", 2.5 gives "2.5000" and 5000000000.0 gives "5000000000.0000".
  if (value == std::trunc(value) && std::fabs(value) <= INT32_MAX)
    std::snprintf(buffer, 32, "%d", int32_t(value));
  else
    std::snprintf(buffer, 32, "%.4f", value);
}

void StepDialogSpinValue(HWND dialog, int32_t upDown, int32_t delta, int16_t part, int32_t editItem) {
  const int64_t value = GetDialogItemInt64(dialog, editItem);
  int64_t step = StepOfPart(part);
  // With part 0 the size of the delta is dropped and its sign kept, so a wheel delta of 120 steps
  // by 1. A part code that is no step uses the whole delta instead.
  if (part == 0) {
    step = delta > 0 ? 1 : delta < 0 ? -1 : 0;
  } else if (step == 0) {
    PlayBeep(kBeepStep);
    step = delta;
  }
  const HWND spin = GetDlgItem(dialog, upDown);
  // The control takes 32 bits, so the low half of the sum is sent. It limits the position to its
  // range, and the position is read back below as the result.
  SendMessage(spin, UDM_SETPOS32, 0, LPARAM(int32_t(uint32_t(uint64_t(value + step)))));
  int32_t minimum = 0, maximum = 0;
  SendMessage(spin, UDM_GETRANGE32, WPARAM(&minimum), LPARAM(&maximum));
  // In a range of 0 to 127, a step up from 127 sends 128 and reads back 127, so the field is left
  // alone. A typed 200 stepped up reads back 127, which differs from 200 and is written.
  const int64_t stepped =
      maximum == kUnboundedSpin ? value + step : int64_t(int32_t(SendMessage(spin, UDM_GETPOS32, 0, 0)));
  if (stepped == value) return;
  SetDialogItemInt64(dialog, editItem, stepped);
  SelectWholeText(dialog, editItem);
}

int32_t GetFocusedEditItem() {
  const HWND focus = GetFocus();
  char name[64] = {};
  if (focus == 0 || GetClassName(focus, name, int32_t(sizeof name)) <= 0) return 0;
  // The search within the class name accepts rich edit classes as well as the plain edit control.
  return strcasestr(name, "EDIT") != nullptr ? GetDlgCtrlID(focus) : 0;
}

void StepFocusedSpinValue(HWND dialog, int32_t upDown, int16_t part) {
  const int32_t edit = GetFocusedEditItem();
  // The delta is 0, so a part code that is no step can change the number only by bringing it back
  // into the control's range.
  if (edit != 0) StepDialogSpinValue(dialog, upDown, 0, part, edit);
}

void SetDialogSpinRange(HWND dialog, int32_t editItem, int32_t upDown, int32_t minimum, int32_t maximum) {
  FocusDialogItemText(dialog, editItem);
  SendDlgItemMessage(dialog, upDown, UDM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
}

int32_t SetTimeFieldSpinRange(HWND dialog, int32_t field, int32_t upDown, int32_t first) {
  int32_t maximum = 0, minimum = 1;
  if (field == first) {
    // The product is formed in 64 bits, and the division keeps the highest bar times perBar within
    // 32 bits. With 480 clocks per quarter, perBar is 5760 and the maximum is 372827. A perBar of
    // 0 gives INT32_MAX, which steps without limit.
    const int64_t perBar = int64_t(gDocHeader.clocksPerQuarter) * 12;
    maximum = int32_t(perBar > 0 ? INT32_MAX / perBar : INT32_MAX);
  } else if (field == first + 1) {
    maximum = gConductorState.beatsPerBar;
  } else if (field == first + 2) {
    // Bars and beats count from 1 but clocks from 0, so a beat of 480 clocks has the range 0 to
    // 479.
    minimum = 0;
    maximum = gConductorState.clocksPerBeat - 1;
  } else {
    // The up-down control and the focus stay as they were for a field outside the group.
    return 0;
  }
  SetDialogSpinRange(dialog, field, upDown, minimum, maximum);
  return maximum;
}

int32_t GetSpinOrWheelDelta(UINT message, WPARAM wParam, LPARAM lParam, int32_t* sender) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The code is checked before the cast to NMUPDOWN, because other notifications carry different
    // structures behind the same header. The sender is left unwritten when 0 is returned here.
    if (header == nullptr || header->code != UDN_DELTAPOS) return 0;
    *sender = int32_t(header->idFrom);
    return reinterpret_cast<const NMUPDOWN*>(header)->iDelta;
  }
  if (message == WM_MOUSEWHEEL) {
    *sender = 0;
    // The high word is unsigned; the cast brings back the sign, so 0xFF88 becomes -120. The whole
    // delta is returned and StepDialogSpinValue reduces it to a step of one.
    return int16_t(HIWORD(wParam));
  }
  return 0;
}

void CenterWindowOverParent(HWND window) {
  RECT own, area;
  GetWindowRect(window, &own);
  const HWND parent = GetParent(window);
  if (parent != 0) {
    GetWindowRect(parent, &area);
  } else {
    area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  // Half of the width left over goes on each side: a parent from 100 to 900 and a window 300 wide
  // give 100 + (800 - 300) / 2 = 350. A window larger than the parent sticks out equally on both
  // sides.
  POINT place{area.left + (area.right - area.left - (own.right - own.left)) / 2,
              area.top + (area.bottom - area.top - (own.bottom - own.top)) / 2};
  // A child window is placed in its parent's client coordinates.
  if (parent != 0 && (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &place);
  SetWindowPos(window, 0, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetFlagBitFromCheck(uint8_t* byte, int16_t bit, HWND dialog, int32_t item) {
  SetBitInByte(byte, bit, GetDialogCheck(dialog, item));
}

void InvalidateDialogItem(HWND dialog, int32_t item) {
  const HWND control = GetDlgItem(dialog, item);
  if (control == 0) return;
  RECT rect;
  GetWindowRect(control, &rect);
  // The rectangle is mapped as two points, its top left and bottom right corners, from screen to
  // dialog coordinates, which InvalidateRect expects here.
  MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&rect), 2);
  InvalidateRect(dialog, &rect, true);
}

int16_t GetCheckedRadioIndex(HWND dialog, int32_t first, int16_t count) {
  for (int16_t index = 0; index < count; ++index)
    if (GetDialogCheck(dialog, first + index)) return index;
  // The same answer as for the first button, so a caller cannot tell an empty group from a choice
  // of the first.
  return 0;
}

void ScrollDialogScrollBar(HWND dialog, int32_t redrawItem, int16_t code, HWND scrollBar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(scrollBar, SB_CTL, &info)) return;
  int32_t position = info.nPos;
  switch (code) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= int32_t(info.nPage); break;
    case SB_PAGEDOWN: position += int32_t(info.nPage); break;
    // The tracked position comes from SCROLLINFO in 32 bits; the scroll message itself carries
    // just 16.
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    // Codes that are not listed, such as the end of a scroll, move nothing and redraw nothing.
    default: return;
  }
  SetScrollPos(scrollBar, SB_CTL, position, true);
  // The position is read back rather than taken from the sum, because the control limits it. A
  // line up at the minimum 0 asks for -1, gets 0 and causes no redraw.
  if (GetScrollPos(scrollBar, SB_CTL) != info.nPos) InvalidateDialogItem(dialog, redrawItem);
}

uint8_t ValidateDialogIntItem(HWND dialog, int32_t minimum, int32_t maximum, int32_t* out, int32_t item) {
  // After one field has failed, the later calls return here, so one message is shown and the focus
  // stays on the first bad field. Their *out values are left unchanged, so the caller must test
  // the flag before using them.
  if (!gDialogValuesValid) return 0;
  const int64_t value = GetDialogItemInt64(dialog, item);
  // The comparison is made in 64 bits, before the value is narrowed. A typed 4294967297 is refused
  // instead of wrapping round to 1.
  if (value < minimum || value > maximum) {
    ShowAppMessage(kMsgValueOutOfRange);
    gDialogValuesValid = 0;
    FocusDialogItemText(dialog, item);
  } else {
    *out = int32_t(value);
  }
  return gDialogValuesValid;
}

void CheckRadioOfTypedField(HWND dialog, const DialogFieldRadio* table, size_t count, int32_t first, int32_t last,
                            int32_t item) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].field == item) CheckRadioButton(dialog, first, last, table[i].radio);
}

uint8_t ValidateDialogRealItem(HWND dialog, double minimum, double maximum, double* out, int32_t item) {
  if (!gDialogValuesValid) return 0;
  const double value = GetDialogItemFloat(dialog, item);
  // Not-a-number has to be tested for by itself: both comparisons are false for it, and it would
  // pass as a value in range.
  if (!std::isfinite(value) || value < minimum || value > maximum) {
    ShowAppMessage(kMsgValueOutOfRange);
    gDialogValuesValid = 0;
    FocusDialogItemText(dialog, item);
  } else {
    *out = value;
  }
  return gDialogValuesValid;
}

void SetDialogItemTenths(HWND dialog, int32_t value, int32_t item) {
  SetDialogItemPString(dialog, FormatTenthsWithPoint(value, gPascalScratch), item);
}

void SetDialogItemNoteName(HWND dialog, int16_t note, int32_t item) {
  SetDialogItemPString(dialog, FormatNoteName(nullptr, note, 0), item);
}

void SetDialogItemTrackName(HWND dialog, int32_t item, int32_t track) {
  if (track < 0) {
    SetItemText(dialog, item, "");
    return;
  }
  const int32_t previous = GetCurrentTrackIndex();
  // The name is fetched for the current track, so the wanted track is made current for the length
  // of the call and the earlier one is put back by its index.
  SelectTrackNumber(track);
  SetDialogItemPString(dialog, GetTrackNamePString(), item);
  SetCurrentTrackIndex(previous);
}

int32_t GetDialogItemNote(HWND dialog, int32_t item) {
  GetDialogItemPString(dialog, item);
  return ParseNoteName(gPascalScratch, nullptr);
}

void StepDialogNoteField(HWND dialog, int32_t item, int16_t part, bool keyField) {
  const int32_t note = GetDialogItemNote(dialog, item);
  // The clamp also pulls in a number typed outside the range: 200 with a step up gives 127. At 127
  // a step up gives 127 again and the field is not rewritten.
  const int32_t stepped = std::clamp(note + StepOfPart(part), 0, 127);
  if (stepped == note) return;
  if (keyField) {
    // The preference is shared state that is cleared before the name is formatted, and it is still
    // cleared when this returns.
    gSpellingPreference = 0;
    SetDialogItemPString(dialog, FormatKeyName(stepped), item);
  } else {
    SetDialogItemNoteName(dialog, int16_t(stepped), item);
  }
  SelectWholeText(dialog, item);
}

void SetDialogItemKeyName(HWND dialog, uint8_t key, int32_t item) {
  gScaleDisplayFlags |= kScaleDisplayKeyNames;
  // KeyFromKeySignature takes no argument, so the key is handed over in gKeyByte. The minor bit is
  // taken off first so that the major tonic is shown.
  gKeyByte = uint8_t(key & ~kKeyMinor);
  SetDialogItemPString(dialog, FormatKeyName(gGenerators.KeyFromKeySignature()), item);
  gKeyByte = key;
}

void GetDialogItemKeySignature(HWND dialog, uint8_t* key, int32_t item) {
  gSpellingPreference = 0;
  const int32_t note = GetDialogItemNote(dialog, item);
  // Cleared before the pitch class is turned into a key byte; the minor bit of the result comes
  // from the scale chooser instead.
  gEditingOptions &= uint16_t(~kEditingMinorKey);
  *key = KeySignatureFromPitchClass(note);
  if (gScaleChooser.currentId == kScaleMinor) *key |= kKeyMinor;
}

void BindPopupToDialogItem(HWND dialog, int32_t item) {
  TableChooser& chooser = *gCurrentScale;
  if (gGenerators.IsDefaultScaleInUse()) chooser.currentId = (gKeyByte & kKeyMinor) ? kScaleMinor : kScaleMajor;
  MakeSplitButton(dialog, item);
  const HWND button = GetDlgItem(dialog, item);
  SetWindowLongPtr(button, GWLP_USERDATA, LONG_PTR(chooser.menu));
  const int32_t position = ChooserPositionOf(chooser, chooser.currentId);
  // The chooser speaks of scale ids and the menu of positions counted from 1. When the current id
  // has no position, the button keeps its menu but gets no value or check mark.
  if (position == 0) return;
  SetChoiceControlValue(button, position);
  for (int32_t other = 1; other <= GetMenuItemCount(chooser.menu); ++other) {
    CheckMenuItemAt(chooser.menu, int16_t(other), other == position);
  }
}

int32_t RunScalePopupOnButton(HWND dialog, int32_t item, WPARAM wParam) {
  const HWND button = GetDlgItem(dialog, item);
  const int32_t chosen = RunButtonPopupMenu(button, HIWORD(wParam), &button, item, item, nullptr);
  // The menu answers with a position, which is turned into the scale id the chooser stores.
  // Without a choice the current scale stays.
  if (chosen > 0) gCurrentScale->currentId = ChooserIdAt(*gCurrentScale, chosen);
  return chosen;
}

void CheckRadioFromValue(HWND dialog, int32_t first, int32_t last) {
  if (IsRadioValueInRange(first, last)) CheckRadioButton(dialog, first, last, gRadioValue);
}

double GetDialogItemFloat(HWND dialog, int32_t item) {
  char text[256];
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text[0] == 'o' ? 1.0 : ParseFloatText(text);
}

void SetDialogItemFloat(HWND dialog, double value, int32_t item) {
  char text[256];
  // Six decimals are kept: 2.5 is written "2.500000" and trimmed to "2.5", while 0.0000004 becomes
  // "0.000000" and then "0".
  std::snprintf(text, sizeof text, "%.6f", value);
  TrimDecimalZeros(text);
  SetItemText(dialog, item, text);
}

bool SendEditCommandToControl(HWND control, int16_t command) {
  UINT message = 0;
  switch (command) {
    case kEditControlUndo: message = EM_UNDO; break;
    // A text field keeps one undo step: undoing again gives the change back.
    case kEditControlRedo: message = EM_UNDO; break;
    case kEditControlCut: message = WM_CUT; break;
    case kEditControlCopy: message = WM_COPY; break;
    case kEditControlPaste: message = WM_PASTE; break;
    case kEditControlClear: message = WM_CLEAR; break;
    // An end of -1 selects the whole text. This returns before the shared send below, since it
    // needs its own arguments.
    case kEditControlSelectAll: SendMessage(control, EM_SETSEL, 0, -1); return true;
    default: return false;
  }
  SendMessage(control, message, 0, 0);
  // The flag follows the command sent, not its effect, so a paste counts as a change even if the
  // clipboard held no text. Undo, redo and copy leave the flag as it is.
  if (command == kEditControlCut || command == kEditControlPaste || command == kEditControlClear) gDocumentDirty = 1;
  return true;
}

bool IsEditControl(HWND window) {
  char name[32] = {};
  if (window == 0 || GetClassName(window, name, int32_t(sizeof name)) == 0) return false;
  // Whole class names are compared, without regard to case. This is stricter than
  // GetFocusedEditItem, which accepts a class that merely contains "edit".
  return strcasecmp(name, WC_EDIT) == 0 || strcasecmp(name, WC_RICHEDIT) == 0;
}

void RedrawWindowNow(HWND window) { RedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

void TrimDecimalZeros(char* text) {
  // Without a point the zeros belong to the whole number, and trimming would turn "100" into "1".
  if (std::strchr(text, '.') == nullptr) return;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == '0') text[--length] = '\0';
  if (length > 0 && text[length - 1] == '.') text[--length] = '\0';
}

void GetDialogItemRect(HWND dialog, int32_t item) {
  RECT rect{};
  const HWND control = GetDlgItem(dialog, item);
  if (control != 0) {
    GetWindowRect(control, &rect);
    MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&rect), 2);
  }
  // The scratch rectangle holds 16-bit values in the order top, left, bottom, right, unlike RECT.
  // For a missing item it is all zeros.
  gScratchRect = {int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom), int16_t(rect.right)};
}

void SetDialogSlider(HWND dialog, int32_t item, int32_t position, int32_t maximum) {
  const HWND slider = GetDlgItem(dialog, item);
  // Both ends of the range share one 32-bit argument, 16 bits each, so the maximum must fit in 16
  // bits. The redraw is left to the position message that follows.
  SendMessage(slider, TBM_SETRANGE, 0, LPARAM(MAKELPARAM(0, maximum)));
  SendMessage(slider, TBM_SETPOS, 1, LPARAM(position));
  if (maximum > kTicksFromMaximum) SendMessage(slider, TBM_SETTICFREQ, WPARAM(maximum / 4), 0);
}

void SwapDialogItems(HWND dialog, int32_t show, int32_t hide) {
  // Hiding comes first, so two items that share a place are not both visible in between.
  if (hide != 0) ShowWindow(GetDlgItem(dialog, hide), SW_HIDE);
  if (show != 0) ShowWindow(GetDlgItem(dialog, show), SW_SHOWNA);
}

void DrawControlTextWrapped(const DRAWITEMSTRUCT* item, char* buffer) {
  GetWindowText(item->hwndItem, buffer, kWrappedTextLimit + 1);
  const int32_t width = item->rcItem.right - item->rcItem.left;
  SIZE size{};
  // Measures the font's line height, by which each line of the text moves down.
  GetTextExtentPoint32(item->hDC, "Ag", 2, &size);
  RECT line = item->rcItem;
  const char* rest = buffer;
  for (int drawn = 0; drawn < kWrappedLines && *rest != '\0'; ++drawn) {
    int32_t count = int32_t(std::strlen(rest));
    SIZE extent{};
    // Each pass cuts at an earlier separator and measures again: "one/two/three" becomes
    // "one/two/" and then "one/". The search starts one character before the end, so a separator
    // already closing the line is not found again and the loop ends.
    while (GetTextExtentPoint32(item->hDC, rest, count, &extent) && extent.cx > width) {
      // The separator stays at the end of the line it closes.
      int32_t cut = count - 1;
      while (cut > 0 && rest[cut - 1] != '/' && rest[cut - 1] != ' ') --cut;
      if (cut <= 0) break;
      count = cut;
    }
    line.bottom = line.top + size.cy;
    DrawText(item->hDC, rest, count, &line, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The next line starts after the characters given to this one, including any the ellipsis hid.
    // Text left after the last line is not drawn.
    rest += count;
    line.top += size.cy;
  }
}

void StepNoteLengthSpin(HWND dialog, int32_t upDown, int16_t part, int32_t editItem, int32_t redrawItem) {
  int32_t step = StepOfPart(part);
  if (step == 0 && part != 0) PlayBeep(kBeepStep);
  const HWND spin = GetDlgItem(dialog, upDown);
  // The step is subtracted because longer lengths stand at lower indexes in the table: a step up
  // from index 4 asks for index 3.
  SendMessage(spin, UDM_SETPOS32, 0, LPARAM(gNoteLengthIndex - step));
  // The control clamps to its range; the table bounds the index whatever the range says.
  const int32_t index = std::clamp(int32_t(SendMessage(spin, UDM_GETPOS32, 0, 0)), 0, kNoteLengthCount - 1);
  // At either end of the range the index does not change, and neither the edit item nor the
  // drawing is touched.
  if (index == gNoteLengthIndex) return;
  gNoteLengthIndex = int16_t(index);
  if (editItem != 0) {
    SetDlgItemInt(dialog, editItem, gNoteLengths[index], true);
    SelectWholeText(dialog, editItem);
  }
  InvalidateDialogItem(dialog, redrawItem);
}

void DrawControllerMaskNames(const DRAWITEMSTRUCT* item, const uint8_t* mask) {
  static constexpr auto kSeparator = PStringLiteral(", ");
  gPascalScratch[0] = 0;
  for (int32_t controller = 0; controller < kControllerCount && gPascalScratch[0] <= kMaskNamesLimit; ++controller) {
    // Controller 64 is bit 0 of byte 8, and controller 7 is bit 7 of byte 0.
    if (!(mask[controller / 8] & (1u << (controller % 8)))) continue;
    Str255 name;
    GetPStringListItem(gControllerNames, name, controller);
    if (gPascalScratch[0] != 0) AppendPString(gPascalScratch, kSeparator);
    AppendPString(gPascalScratch, name);
  }
  RECT line = item->rcItem;
  line.left += kMaskNamesInset;
  // The text starts after the length byte, and its length is passed on because a length-prefixed
  // string need not end in a zero.
  DrawText(item->hDC, reinterpret_cast<const char*>(gPascalScratch + 1), gPascalScratch[0], &line,
           DT_SINGLELINE | DT_NOPREFIX | DT_TOP | DT_LEFT);
}
