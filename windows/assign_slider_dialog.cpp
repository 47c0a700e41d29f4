// The dialog edits a copy of the record's template on the program's dummy
// track, where the SysEx text routines find it as the current track's
// event list; the record takes the copy only once the text parsed, so a
// Cancel after a rejected OK leaves the record exactly as it was.
#include "platform/win/manager/paint.h"
#include "windows/assign_slider_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/sysex_text.h"
#include "core/memory_helpers.h"
#include "core/number_formatting.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "ui/controller_names.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/track_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/window.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

constexpr int16_t kInstrumentStrings = 138;
constexpr int16_t kPanKnobLabel = 6;  // "Rotary Knob"
constexpr int32_t kHighestData = 127;
// The text holds three characters a byte, "F0 " for instance, so this room takes a message of
// 1,024 bytes with its terminator; GetDlgItemText cuts anything longer.
constexpr int32_t kTextRoom = 3 * 1024;

// Lives only while the dialog runs: RunAssignSliderDialog creates and deletes it, and FillDialog
// leaves the field's own font when it is 0.
HFONT gSysExFont = 0;

SliderAssignContext* ContextOf(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  return context != nullptr ? static_cast<SliderAssignContext*>(context->data) : nullptr;
}

// The slot lies unaligned inside the packed record.
Handle TemplateOf(const SliderAssignContext& context) {
  return LoadField<Handle>(context.target, size_t(context.templateOffset));
}
void SetTemplate(const SliderAssignContext& context, Handle list) {
  StoreField<Handle>(context.target, size_t(context.templateOffset), list);
}
// The slot is cleared along with the list, so the record never keeps a handle to freed memory.
void DisposeTemplate(const SliderAssignContext& context) {
  Handle list = TemplateOf(context);
  DisposeHandleAndClear(&list);
  SetTemplate(context, 0);
}
// A reference into the record itself: assigning through it changes the document at once, so
// AcceptAssignment does so only after its last failure exit.
uint8_t& ControllerByte(const SliderAssignContext& context) {
  return reinterpret_cast<uint8_t*>(context.target)[context.controllerOffset];
}
uint8_t& FlagsByte(const SliderAssignContext& context) {
  return reinterpret_cast<uint8_t*>(context.target)[kSliderFlagsOffset];
}
// One bit for each slider, the number taken modulo 8: slider 3 gives 0x08.
uint8_t SysExBit(const SliderAssignContext& context) { return uint8_t(1u << (context.sliderNumber & 7)); }

std::string ItemText(HWND dialog, int32_t item) {
  std::string text(size_t(kTextRoom), '\0');
  const int32_t length = GetDlgItemText(dialog, item, text.data(), kTextRoom);
  text.resize(size_t(std::max(length, 0)));
  return text;
}

void EnableSysExItems(HWND dialog, bool enable) {
  EnableWindow(GetDlgItem(dialog, kAssignSysExRadio), enable);
  EnableWindow(GetDlgItem(dialog, kAssignSysExItem), enable);
}

void ChooseRadio(HWND dialog, bool sysex) {
  CheckDlgButton(dialog, kAssignControllerRadio, sysex ? 0 : 1);
  CheckDlgButton(dialog, kAssignSysExRadio, sysex ? 1 : 0);
}

// Shows the record as it stands. The controller number goes in before its name is looked up,
// because ShowControllerName reads the number back from the dialog.
void FillDialog(HWND dialog, const SliderAssignContext& context) {
  Str255 label;
  label[0] = 0;
  AppendIndexedString(kInstrumentStrings, context.labelIndex, label);
  SetDlgItemText(dialog, kAssignTargetItem, StringFromPascal(label).c_str());
  if (gSysExFont != 0) SendDlgItemMessage(dialog, kAssignSysExItem, WM_SETFONT, WPARAM(gSysExFont), 0);
  SetDlgItemInt(dialog, kAssignControllerItem, ControllerByte(context), false);
  ShowControllerName(dialog);
  const uint8_t* event = SliderTemplateEvent(TemplateOf(context));
  // Without a template there is no stored range, so the full 0 to 127 is shown and the controller
  // is chosen whatever the flag bit says.
  if (event == nullptr) {
    SetDlgItemInt(dialog, kAssignLowestItem, 0, false);
    SetDlgItemInt(dialog, kAssignHighestItem, kHighestData, false);
    ChooseRadio(dialog, false);
    return;
  }
  SetDlgItemInt(dialog, kAssignLowestItem, event[kSliderLowestOffset], false);
  SetDlgItemInt(dialog, kAssignHighestItem, event[kSliderHighestOffset], false);
  Handle text = 0;
  int32_t count = 0;
  if (SysExEventToHexText(event, &text, &count) != noErr) {
    EnableSysExItems(dialog, false);
  } else {
    int32_t size = 0;
    // The text comes with a size rather than a promised terminator; the string copy adds the one
    // SetDlgItemText needs.
    const auto* chars = static_cast<const char*>(TbHandleDerefSized(text, &size));
    SetDlgItemText(dialog, kAssignSysExItem, std::string(chars, size_t(size)).c_str());
    TbHandleDispose(text);
    // The hex text shows plain byte values at the placeholders, so the letters are put back from
    // the positions kept in the event.
    MarkSysExPlaceholders(dialog, LoadField<int32_t>(event, kSliderValuePosition),
                          LoadField<int32_t>(event, kSliderChannelPosition),
                          LoadField<int32_t>(event, kSliderChecksumPosition));
  }
  // The flag bit decides, not the presence of a template: a record may keep its message while the
  // controller is in use.
  ChooseRadio(dialog, (FlagsByte(context) & SysExBit(context)) != 0);
}

// The arrows and the wheel step the number field that has the focus; from
// the SysEx text the focus moves to the controller first.
void StepFocusedNumber(HWND dialog, int32_t delta) {
  int32_t item = kAssignControllerItem;
  const HWND focus = GetFocus();
  for (int32_t candidate : {kAssignLowestItem, kAssignHighestItem})
    if (focus == GetDlgItem(dialog, candidate)) item = candidate;
  if (item == kAssignControllerItem) SetFocus(GetDlgItem(dialog, kAssignControllerItem));
  // Stepping stops at the ends: 127 plus 1 stays 127, and 0 minus 1 stays 0.
  const int32_t value = std::clamp(GetDialogItemNumber(dialog, item) + delta, 0, kHighestData);
  SetDlgItemInt(dialog, item, UINT(value), false);
  ShowControllerName(dialog);
}

// The record takes the template only when its text is a message (or when
// the controller is chosen, which does not need one); false keeps the
// dialog open with the placeholders marked and the text focused.
bool AcceptAssignment(HWND dialog, const SliderAssignContext& context) {
  // Works on a copy throughout and touches the record only at the end. True closes the dialog,
  // also when memory runs out, in which case the record is unchanged.
  gUserFeedback.AdvanceBusyCursor();
  const bool useSysEx = IsDlgButtonChecked(dialog, kAssignSysExRadio) != 0;
  const std::string text = ItemText(dialog, kAssignSysExItem);
  const uint8_t controller =
      uint8_t(ClampWithBeep(0, kHighestData, GetDialogItemNumber(dialog, kAssignControllerItem)));
  const uint8_t lowest = uint8_t(ClampWithBeep(0, kHighestData, GetDialogItemNumber(dialog, kAssignLowestItem)));
  const uint8_t highest = uint8_t(ClampWithBeep(0, kHighestData, GetDialogItemNumber(dialog, kAssignHighestItem)));
  // With the controller chosen and no text there is no message to keep, so the slot is emptied and
  // the slider's bit cleared without any parsing.
  if (!useSysEx && text.empty()) {
    DisposeTemplate(context);
    ControllerByte(context) = controller;
    FlagsByte(context) &= uint8_t(~SysExBit(context));
    gDocumentDirty = 1;
    return true;
  }
  Handle copy = 0;
  if (SliderTemplateEvent(TemplateOf(context)) != nullptr) {
    if (CloneHandleChecked(TemplateOf(context), &copy) != noErr) return true;
  } else {
    // The new list starts as one zeroed end record, into which the placeholder event is then
    // inserted.
    copy = NewHandleChecked(kEventEndRecordSize);
    if (copy == 0) return true;
    std::memset(TbHandleDeref(copy), 0, kEventEndRecordSize);
  }
  // From here the insert and parse routines work on the copy. gCurrentTrack stays on the dummy
  // track until RunAssignSliderDialog refreshes it.
  gCurrentTrack = &gDummyTrack;
  gDummyTrack.eventList = copy;
  // Only a list without a SysEx event gets a placeholder, at tick 1 or later; a cloned template
  // already has its event.
  if (SliderTemplateEvent(copy) == nullptr && InsertSysExPlaceholder(std::max(gSelectionStartTick, 1)) < 0) {
    DisposeHandleAndClear(&gDummyTrack.eventList);
    return true;
  }
  // The list is read from the dummy track again, since the insertion may have changed it; the
  // event's own time tells the parser which event to fill.
  const int32_t tick = reinterpret_cast<const TrackEvent*>(SliderTemplateEvent(gDummyTrack.eventList))->time;
  DisposeHandleAndClear(&gSysExText);
  TbHandleFromBytes(text.data(), &gSysExText, int32_t(text.size()));
  const OSErr parsed = PrepareSysExText(tick, true);
  DisposeHandleAndClear(&gSysExText);
  // Ownership returns from the dummy track to the copy, and the track's slot is cleared so that
  // the two never hold the same list.
  copy = gDummyTrack.eventList;
  gDummyTrack.eventList = 0;
  // Text that does not parse holds the dialog open only when SysEx is chosen; with the controller
  // chosen, the copy is still stored.
  if (parsed != noErr && useSysEx) {
    DisposeHandleAndClear(&copy);
    MarkSysExPlaceholders(dialog, gSysExPlaceholders.value, gSysExPlaceholders.channel, gSysExPlaceholders.checksum);
    SetFocus(GetDlgItem(dialog, kAssignSysExItem));
    InvalidateRect(GetDlgItem(dialog, kAssignSysExItem), nullptr, true);
    return false;
  }
  // Looked up only now, because parsing may have moved or resized the event.
  uint8_t* event = SliderTemplateEvent(copy);
  event[kSliderLowestOffset] = lowest;
  event[kSliderHighestOffset] = highest;
  // After a failed parse the positions already in the copy stay.
  if (parsed == noErr) {
    StoreField<int32_t>(event, kSliderValuePosition, gSysExPlaceholders.value);
    StoreField<int32_t>(event, kSliderChannelPosition, gSysExPlaceholders.channel);
    StoreField<int32_t>(event, kSliderChecksumPosition, gSysExPlaceholders.checksum);
  }
  // The old template goes only here, past every exit that must leave the record alone.
  DisposeTemplate(context);
  SetTemplate(context, copy);
  ControllerByte(context) = controller;
  const uint8_t flags = FlagsByte(context);
  // The other sliders' bits survive: with flags 0x05 and slider 3, SysEx gives 0x0D and the
  // controller gives 0x05.
  FlagsByte(context) = uint8_t(useSysEx ? flags | SysExBit(context) : flags & ~SysExBit(context));
  gDocumentDirty = 1;
  return true;
}

}  // namespace

uint8_t* SliderTemplateEvent(Handle list) {
  int32_t size = 0;
  auto* bytes = list != 0 ? static_cast<uint8_t*>(TbHandleDerefSized(list, &size)) : nullptr;
  // The size is checked before the head is read, so an empty or cut-off list gives null instead of
  // a read past its end.
  if (bytes == nullptr || size < int32_t(sizeof(SysexMessageHead)) + kSysexTailSize) return nullptr;
  const auto* head = reinterpret_cast<const TrackEvent*>(bytes);
  // The high four bits of the status give the kind, and the event's length must also fit within
  // the list. The pointer returned leads into the list and lasts no longer than it.
  if ((head->status & 0xF0) != kEventKindSysex || CheckedEventLength(head, bytes + size) == 0) return nullptr;
  return bytes;
}

SliderAssignContext PanKnobAssignContext(OutputChannel* output) {
  // Offsets instead of pointers let the same dialog code serve another slot and controller byte of
  // the record.
  return {int32_t(offsetof(OutputChannel, storedSysex)), int32_t(offsetof(OutputChannel, panController)),
          kPanKnobLabel, kOutputPanSlider, output};
}

void MarkSysExPlaceholders(HWND dialog, int32_t vv, int32_t nn, int32_t ss) {
  std::string text = ItemText(dialog, kAssignSysExItem);
  bool marked = false;
  const std::pair<int32_t, char> marks[] = {{vv, 'V'}, {nn, 'N'}, {ss, 'S'}};
  for (const auto& [position, letter] : marks) {
    // Two digits and a space a byte: position 2 in "F0 41 10" starts at character 6, so characters
    // 6 and 7 become the letters.
    const size_t at = size_t(position) * 3;
    // A position beyond the text, as after the user shortened it, is passed over.
    if (position < 0 || at + 1 >= text.size()) continue;
    text[at] = text[at + 1] = letter;
    marked = true;
  }
  if (marked) SetDlgItemText(dialog, kAssignSysExItem, text.c_str());
}

void ShowControllerName(HWND dialog) {
  Str255 name;
  // The number comes from the field, not the record, so the name follows what is being typed.
  GetControllerName(GetDialogItemNumber(dialog, kAssignControllerItem), name);
  SetDlgItemText(dialog, kAssignControllerNameItem, StringFromPascal(name).c_str());
}

intptr_t AssignSliderDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SliderAssignContext* context = ContextOf(dialog, message, wParam, lParam);
  if (context == nullptr || context->target == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    FillDialog(dialog, *context);
    return 1;
  }
  // The item the arrows report is not used; the focused field is the one stepped.
  if (int32_t item = 0, delta = 0; TakeArrowStep(message, lParam, &item, &delta)) {
    StepFocusedNumber(dialog, delta);
    return 1;
  }
  if (message == WM_MOUSEWHEEL) {
    // The high word is signed: without the cast, a turn of -120 would read as 65416 and step up.
    // Each message steps by one, however far the wheel turned.
    StepFocusedNumber(dialog, int16_t(HIWORD(wParam)) > 0 ? 1 : -1);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  // Setting the number from code raises this notice too; the name goes to a different item, so it
  // does not set itself off again.
  if (item == kAssignControllerItem && HIWORD(wParam) == EN_CHANGE) {
    ShowControllerName(dialog);
  } else if (item == kItemOk) {
    if (AcceptAssignment(dialog, *context)) EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

int32_t RunAssignSliderDialog(SliderAssignContext* context) {
  gSysExFont = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  DialogContext dialogContext{};
  dialogContext.data = context;
  const int32_t result = RunModalDialog(kAssignSliderDialog, AssignSliderDialogProc, &dialogContext);
  // The font is deleted only after the modal dialog has ended, since the text field draws with it
  // until then.
  if (gSysExFont != 0) DeleteObject(gSysExFont);
  gSysExFont = 0;
  // The dialog borrowed the dummy track; it is a fresh empty track again.
  gDummyTrack.eventList = 0;
  InitDummyTrack();
  // Needed after Cancel as well, because a rejected OK before it has already pointed gCurrentTrack
  // at the dummy track.
  RefreshCurrentTrack();
  return result;
}
