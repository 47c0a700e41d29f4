// The Remote Control window's rows and actions.
#include "windows/remote_control_window.h"

#include <algorithm>
#include <new>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "midi/input/remote_control_entry.h"
#include "midi/input/remote_control_list_file.h"
#include "model/document_header.h"
#include "model/undo_store.h"
#include "model/midi_bytes.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "ui/colour_resources.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_ranges.h"
#include "windows/remote_control_sysex.h"

int32_t gRemoteShownList = kRemoteListGlobal;

namespace {

constexpr int16_t kCommandNames = 504;
constexpr int16_t kFaderTypes = 221;
constexpr int16_t kMessageKinds = 222;
constexpr int32_t kCommandCount = 84;
constexpr int32_t kLastNamedCommand = 82;
constexpr char kLastCommandName[] = "Track Program (+/-)";
constexpr char kToggleWord[] = "Toggle";
// The message kinds by their place in the Add menu.
constexpr uint8_t kKindStatuses[] = {0x90, 0x80, 0xB0, 0xC0, 0xE0, 0xD0, 0xA0, kRemoteNoteBlocker};
// What an added entry of a kind matches first: a middle C for the note
// kinds, the modulation wheel for controllers and programs.
constexpr uint8_t kMiddleC = 60;
constexpr uint8_t kFirstNumber = 1;
constexpr uint8_t kAnyByte = kRemoteAnyData | kMidiDataMask;
// Row layout.
constexpr int16_t kRowHeight = 16;
constexpr int16_t kListTop = 4;
constexpr int16_t kCheckWidth = 16;
constexpr int16_t kBaselineOffset = 12;
constexpr int16_t kColumns[] = {kCheckWidth + 4, 170, 320, 420, 530};
constexpr size_t kCommandColumn = 1;
constexpr size_t kArgumentColumn = 2;
// The message popup: the kinds with a channel, then the channels.
constexpr int32_t kChannelKinds = 7;
constexpr int32_t kMidiChannels = 16;
constexpr UINT kChannelCommandBase = 100;
// The argument popups: the fader types, the arpeggiators.
constexpr int32_t kFaderTypeCount = 16;
constexpr int32_t kArpeggiators = 8;
constexpr size_t kInputColumn = 3;
constexpr TbRGBColor kDimmed = {0x8000, 0x8000, 0x8000};
constexpr TbRGBColor kText = {0, 0, 0};
// The Add menu's feedback entries: their names in a list of their own, in
// the order of the state codes they stand for.
constexpr int16_t kFeedbackNames = 225;
constexpr uint8_t kFeedbackCodes[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 19, 20, 21, 22, 23, 24};
// An added feedback entry sends when its state turns on.
constexpr uint8_t kFeedbackOnStatus = kRemoteFeedbackFirst | 1;
// The Add menu's commands: a message kind's place + 1, then a feedback
// entry's place + kFeedbackCommandBase.
constexpr UINT kFeedbackCommandBase = 100;

std::string IndexedText(int16_t list, int32_t index) {
  Str255 text = {};
  AppendIndexedString(list, int16_t(index), text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string NoteText(int32_t note) {
  Str255 text = {};
  FormatNoteName(text, int16_t(note & kMidiDataMask), 0);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool IsNoteKind(uint8_t kind) { return kind == 0x80 || kind == 0x90 || kind == 0xA0; }

// What a new entry of a kind matches first: a middle C for the note kinds,
// the modulation wheel for controllers and programs, any data 1 else.
uint8_t FirstData1(uint8_t kind) {
  if (IsNoteKind(kind)) return kMiddleC;
  return kind == 0xB0 || kind == 0xC0 ? kFirstNumber : kAnyByte;
}

std::string MessageText(const uint8_t* entry) {
  const uint8_t status = entry[kRemoteStatusAt];
  if (status == kRemoteNoteBlocker) return IndexedText(kMessageKinds, int32_t(std::size(kKindStatuses)) - 1);
  if (status >= kRemoteFeedbackFirst && status <= kRemoteFeedbackLast) {
    const uint8_t code = entry[kRemoteData1At];
    const auto* found = std::find(std::begin(kFeedbackCodes), std::end(kFeedbackCodes), code);
    if (found != std::end(kFeedbackCodes)) return IndexedText(kFeedbackNames, int32_t(found - std::begin(kFeedbackCodes)));
    return "Feedback " + std::to_string(code);
  }
  const uint8_t kind = status & kStatusKindMask;
  const auto* found = std::find(std::begin(kKindStatuses), std::end(kKindStatuses), kind);
  std::string text = IndexedText(kMessageKinds, int32_t(found - std::begin(kKindStatuses)));
  text += " " + std::to_string((status & kStatusChannelMask) + 1);
  const uint8_t data1 = entry[kRemoteData1At];
  if ((data1 & kRemoteAnyData) != 0) return text;
  return text + " " + (IsNoteKind(kind) ? NoteText(data1) : "#" + std::to_string(data1));
}

std::string ArgumentText(const uint8_t* entry) {
  const int32_t number = RemoteArgumentNumber(entry);
  switch (RemoteCommand(entry)) {
    case kRcOutputVolume:
    case kRcOutputPan:
    case kRcOutputVolumeStep:
    case kRcOutputPanStep: return "Output " + std::to_string(number + 1);
    case kRcTrackVolume:
    case kRcTrackPan:
    case kRcTrackVolumeStep:
    case kRcTrackPanStep:
    case kRcVolume:
    case kRcPan: return IndexedText(kFaderTypes, number);
    case kRcMuteTrack:
    case kRcSoloTrack:
    case kRcArmTrack: return "Track " + std::to_string(number + 1);
    case kRemoteController: return "#" + std::to_string(number);
    case kRemoteNote: return NoteText(number);
    case kRemoteToggleOption: return "Option " + std::to_string(entry[kRemoteOptionBitAt]);
    case kRcArpPattern: return "Arp " + std::to_string(number + 1);
    default: return "";
  }
}

bool IsSwitchCommand(uint16_t command) {
  return (command >= kRcMuteTrack && command <= kRcArmTrack) || (command >= kRcMute && command <= kRcArm);
}

std::string RangeText(const uint8_t* entry, size_t lowAt, size_t highAt) {
  return std::to_string(RemoteField32(entry, lowAt)) + "-" + std::to_string(RemoteField32(entry, highAt));
}

uint8_t* ShownEntry(int32_t row) {
  std::vector<uint8_t>& list = gRemoteLists[gRemoteShownList];
  if (row < 0 || size_t(row + 1) * kRemoteEntrySize > list.size()) return nullptr;
  return list.data() + size_t(row) * kRemoteEntrySize;
}

// Changes the shown list's entry flags as the one holder of the lists.
OSErr ChangeFlags(int32_t row, uint8_t set, uint8_t clear, bool toggle) {
  uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  if (!LockRemoteLists(true)) return kErrRunAgain;
  if (toggle) {
    entry[kRemoteFlagsAt] ^= set;
  } else {
    entry[kRemoteFlagsAt] = uint8_t((entry[kRemoteFlagsAt] & ~clear) | set);
  }
  UnlockRemoteLists();
  return noErr;
}

void DrawText(int16_t h, int16_t v, const std::string& text) {
  Str255 pascal = {};
  TbPenMoveTo(h, v);
  TbTextDraw(PascalFromString(text, pascal));
}

// Writes a changed entry of the shown list as the one holder of the lists;
// the song's lists mark it changed.
OSErr ReplaceShownEntry(int32_t row, const uint8_t* changed) {
  uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  if (!LockRemoteLists(true)) return kErrRunAgain;
  std::copy_n(changed, kRemoteEntrySize, entry);
  UnlockRemoteLists();
  if (gRemoteShownList != kRemoteListGlobal) gDocumentDirty = 1;
  RedrawRemoteControlWindow();
  return noErr;
}

// A popup at the pointer owned by the window (or the frame); the command
// chosen, 0 for none.
intptr_t RunRemotePopup(HMENU menu) {
  POINT at{};
  GetCursorPos(&at);
  const WindowRecord* window = GetWindowByKind(kKindRemoteControl);
  const HWND owner = window != nullptr && window->window != 0 ? window->window : gProgram.GetFrameWindow();
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr);
  DestroyMenu(menu);
  return chosen;
}

}  // namespace

void RedrawRemoteControlWindow() {
  if (gRemoteControlWindow != nullptr && gRemoteControlWindow->window != 0)
    InvalidateRect(gRemoteControlWindow->window, nullptr, false);
}

std::string GetRemoteCommandName(int32_t command) {
  if (command == kLastNamedCommand + 1) return kLastCommandName;
  if (command < 0 || command >= kCommandCount) return "";
  return IndexedText(kCommandNames, command);
}

std::vector<RemoteRowTexts> RemoteControlRows() {
  std::vector<RemoteRowTexts> rows;
  const std::vector<uint8_t>& list = gRemoteLists[gRemoteShownList];
  for (size_t at = 0; at + kRemoteEntrySize <= list.size(); at += kRemoteEntrySize) {
    const uint8_t* entry = list.data() + at;
    RemoteRowTexts row;
    row.message = MessageText(entry);
    row.command = GetRemoteCommandName(RemoteCommand(entry));
    row.argument = ArgumentText(entry);
    row.input = RangeText(entry, kRemoteInLowAt, kRemoteInHighAt);
    const bool toggles = IsSwitchCommand(RemoteCommand(entry)) && (entry[kRemoteFlagsAt] & kRemoteMapToOutput) == 0;
    row.output = toggles ? kToggleWord : RangeText(entry, kRemoteOutLowAt, kRemoteOutHighAt);
    // A note blocker only stops notes: it has no command and no ranges.
    if (entry[kRemoteStatusAt] == kRemoteNoteBlocker) row.command = row.argument = row.input = row.output = "";
    row.disabled = (entry[kRemoteFlagsAt] & kRemoteDisabled) != 0;
    row.marked = (entry[kRemoteFlagsAt] & kRemoteMarked) != 0;
    rows.push_back(row);
  }
  return rows;
}

OSErr AddRemoteEntryOfKind(int32_t kind) {
  if (kind < 0 || kind >= int32_t(std::size(kKindStatuses))) return kErrParam;
  const uint8_t status = kKindStatuses[kind];
  const OSErr added =
      AddRemoteControlEntry(status, FirstData1(status), kAnyByte, kRemoteDefaultCommand, 0, gRemoteShownList);
  RedrawRemoteControlWindow();
  return added;
}

OSErr AddRemoteFeedbackEntry(uint8_t code) {
  if (std::find(std::begin(kFeedbackCodes), std::end(kFeedbackCodes), code) == std::end(kFeedbackCodes))
    return kErrParam;
  const OSErr added = AddRemoteControlEntry(kFeedbackOnStatus, code, kAnyByte, kRemoteNote, 0, gRemoteShownList);
  RedrawRemoteControlWindow();
  return added;
}

void ChooseRemoteEntryToAdd() {
  const HMENU menu = CreatePopupMenu();
  for (int32_t kind = 0; kind < int32_t(std::size(kKindStatuses)); ++kind)
    AppendMenu(menu, MF_STRING, UINT(kind + 1), IndexedText(kMessageKinds, kind).c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  for (int32_t n = 0; n < int32_t(std::size(kFeedbackCodes)); ++n)
    AppendMenu(menu, MF_STRING, kFeedbackCommandBase + UINT(n), IndexedText(kFeedbackNames, n).c_str());
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return;
  if (chosen >= intptr_t(kFeedbackCommandBase)) {
    const intptr_t n = chosen - intptr_t(kFeedbackCommandBase);
    if (n < intptr_t(std::size(kFeedbackCodes))) AddRemoteFeedbackEntry(kFeedbackCodes[n]);
  } else {
    AddRemoteEntryOfKind(int32_t(chosen - 1));
  }
}

OSErr ChooseRemoteEntryMessage(int32_t row) {
  const uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  const uint8_t status = entry[kRemoteStatusAt];
  // A note blocker and a feedback entry have no message kind to change.
  if (status < kRemoteFirstChannelStatus) return kErrParam;
  const HMENU menu = CreatePopupMenu();
  for (int32_t kind = 0; kind < kChannelKinds; ++kind)
    AppendMenu(menu, MF_STRING | ((status & kStatusKindMask) == kKindStatuses[kind] ? MF_CHECKED : 0), UINT(kind + 1),
               IndexedText(kMessageKinds, kind).c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  for (int32_t channel = 0; channel < kMidiChannels; ++channel)
    AppendMenu(menu, MF_STRING | ((status & kStatusChannelMask) == channel ? MF_CHECKED : 0),
               kChannelCommandBase + UINT(channel), std::to_string(channel + 1).c_str());
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return 1;
  uint8_t changed[kRemoteEntrySize];
  std::copy_n(entry, kRemoteEntrySize, changed);
  if (chosen >= intptr_t(kChannelCommandBase)) {
    changed[kRemoteStatusAt] = uint8_t((status & kStatusKindMask) | ((chosen - kChannelCommandBase) & kStatusChannelMask));
  } else {
    const uint8_t kind = kKindStatuses[chosen - 1];
    changed[kRemoteStatusAt] = uint8_t(kind | (status & kStatusChannelMask));
    // A note names its key, a controller or program its number, the other
    // kinds match any: data 1 starts afresh when its meaning changes.
    if (FirstData1(kind) != FirstData1(status & kStatusKindMask)) changed[kRemoteData1At] = FirstData1(kind);
  }
  return ReplaceShownEntry(row, changed);
}

OSErr ChooseRemoteEntryArgument(int32_t row) {
  const uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  const int32_t current = RemoteArgumentNumber(entry);
  std::vector<std::string> names;
  switch (RemoteCommand(entry)) {
    case kRcTrackVolume:
    case kRcTrackPan:
    case kRcTrackVolumeStep:
    case kRcTrackPanStep:
    case kRcVolume:
    case kRcPan:
      for (int32_t type = 0; type < kFaderTypeCount; ++type) names.push_back(IndexedText(kFaderTypes, type));
      break;
    case kRemoteController:
      for (int32_t n = 0; n <= kMidiDataMask; ++n) names.push_back("#" + std::to_string(n));
      break;
    case kRemoteNote:
      for (int32_t n = 0; n <= kMidiDataMask; ++n) names.push_back(NoteText(n));
      break;
    case kRcArpPattern:
      for (int32_t n = 0; n < kArpeggiators; ++n) names.push_back("Arp " + std::to_string(n + 1));
      break;
    default: return kErrParam;
  }
  const HMENU menu = CreatePopupMenu();
  for (size_t n = 0; n < names.size(); ++n)
    AppendMenu(menu, MF_STRING | (int32_t(n) == current ? MF_CHECKED : 0), UINT(n + 1), names[n].c_str());
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return 1;
  uint8_t changed[kRemoteEntrySize];
  std::copy_n(entry, kRemoteEntrySize, changed);
  // The number is the argument's high half; the low half stays.
  const uint32_t low = uint32_t(RemoteField32(entry, kRemoteArgumentAt)) & ((1u << kRemoteArgumentNumberShift) - 1);
  SetRemoteField32(changed, kRemoteArgumentAt, int32_t((uint32_t(chosen - 1) << kRemoteArgumentNumberShift) | low));
  return ReplaceShownEntry(row, changed);
}

OSErr ChooseRemoteEntryCommand(int32_t row) {
  const uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  if (entry[kRemoteStatusAt] == kRemoteNoteBlocker) return kErrParam;
  const HMENU menu = CreatePopupMenu();
  for (int32_t command = 0; command < kCommandCount; ++command)
    AppendMenu(menu, MF_STRING | (RemoteCommand(entry) == command ? MF_CHECKED : 0), UINT(command + 1),
               GetRemoteCommandName(command).c_str());
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return 1;
  uint8_t changed[kRemoteEntrySize];
  std::copy_n(entry, kRemoteEntrySize, changed);
  StoreField<uint16_t>(changed, kRemoteCommandAt, uint16_t(chosen - 1));
  return ReplaceShownEntry(row, changed);
}

OSErr ToggleRemoteEntryDisabled(int32_t row) {
  const OSErr changed = ChangeFlags(row, kRemoteDisabled, 0, true);
  RedrawRemoteControlWindow();
  return changed;
}

OSErr MarkRemoteEntry(int32_t row, bool only) {
  if (ShownEntry(row) == nullptr) return kErrParam;
  if (only) {
    const int32_t rows = int32_t(gRemoteLists[gRemoteShownList].size() / kRemoteEntrySize);
    for (int32_t other = 0; other < rows; ++other)
      if (other != row)
        if (const OSErr cleared = ChangeFlags(other, 0, kRemoteMarked, false); cleared != noErr) return cleared;
  }
  const OSErr marked = ChangeFlags(row, kRemoteMarked, 0, false);
  RedrawRemoteControlWindow();
  return marked;
}

OSErr DeleteMarkedRemoteEntries() {
  std::vector<uint8_t> kept;
  const std::vector<uint8_t>& list = gRemoteLists[gRemoteShownList];
  try {
    for (size_t at = 0; at + kRemoteEntrySize <= list.size(); at += kRemoteEntrySize)
      if ((list[at + kRemoteFlagsAt] & kRemoteMarked) == 0)
        kept.insert(kept.end(), list.begin() + long(at), list.begin() + long(at + kRemoteEntrySize));
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  const OSErr installed = InstallRemoteList(gRemoteShownList, kept, false);
  RedrawRemoteControlWindow();
  return installed;
}

void ClearMarkedRemoteEntries() {
  // An undo step taken before would put back song state the list no
  // longer matches.
  ClearUndoHistory();
  DeleteMarkedRemoteEntries();
}

void ArmLearnForShownList() {
  // Learned entries start as added ones do: the command a user changes
  // afterwards, the full output range.
  ArmRemoteLearnFor(RemoteLearn{kRemoteDefaultCommand, 0, gRemoteShownList, 0, kMidiDataMask});
}

void DrawRemoteControlList() {
  DrawEmptyWindow();
  if (TbPortCurrentGet() == nullptr) return;
  const std::vector<RemoteRowTexts> rows = RemoteControlRows();
  for (size_t n = 0; n < rows.size(); ++n) {
    const RemoteRowTexts& row = rows[n];
    const int16_t top = int16_t(kListTop + int32_t(n) * kRowHeight);
    const Rect check = {int16_t(top + 2), 2, int16_t(top + kRowHeight - 2), int16_t(kCheckWidth - 2)};
    TbRectFrame(&check);
    if (!row.disabled) DrawText(4, int16_t(top + kBaselineOffset), "x");
    if (row.disabled) TbColorForeSet(&kDimmed);
    const std::string* columns[] = {&row.message, &row.command, &row.argument, &row.input, &row.output};
    for (size_t c = 0; c < std::size(columns); ++c) DrawText(kColumns[c], int16_t(top + kBaselineOffset), *columns[c]);
    TbColorForeSet(&kText);
    if (row.marked) {
      const Rect band = {top, kCheckWidth, int16_t(top + kRowHeight), kColumns[std::size(kColumns) - 1] + 200};
      TbRectInvert(&band);
    }
  }
}

void ShowRemoteControlWindow() {}

void UseButtonFaceColors() {}

void ClickRemoteControlWindow() {
  const int32_t row = (gMousePoint.v - kListTop) / kRowHeight;
  if (gMousePoint.v < kListTop || ShownEntry(row) == nullptr) return;
  if (gMousePoint.h < kCheckWidth) {
    ToggleRemoteEntryDisabled(row);
  } else {
    MarkRemoteEntry(row, true);
    // The ranges' columns open their dialog, a SysEx entry's argument its
    // message.
    if (gMousePoint.h >= kColumns[kInputColumn]) {
      EditRemoteEntryRanges(row);
    } else if (gMousePoint.h >= kColumns[kArgumentColumn]) {
      if (RemoteCommand(ShownEntry(row)) == kRemoteSysex) {
        EditRemoteEntrySysEx(row);
      } else {
        ChooseRemoteEntryArgument(row);
      }
    } else if (gMousePoint.h >= kColumns[kCommandColumn]) {
      ChooseRemoteEntryCommand(row);
    } else {
      ChooseRemoteEntryMessage(row);
    }
  }
}

void HandleRemoteControlButton(int16_t button) {
  switch (button) {
    case kRemoteButtonList: gRemoteShownList = (gRemoteShownList + 1) % kRemoteListCount; break;
    case kRemoteButtonAdd: ChooseRemoteEntryToAdd(); break;
    case kRemoteButtonRefresh: break;
    case kRemoteButtonLearn: ArmLearnForShownList(); break;
    case kRemoteButtonDelete: DeleteMarkedRemoteEntries(); break;
    default: return;
  }
  RedrawRemoteControlWindow();
}
