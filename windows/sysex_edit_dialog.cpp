// The text is checked when OK is pressed, before anything is written: the
// dialog stays up on a text that is no whole message, and the event is
// changed only once the dialog has ended, inside its undo step.
#include "windows/sysex_edit_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/sysex_text.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "midi/arpeggiator/arpeggiator_dump.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/document_header.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/window.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/track_event.h"
#include "model/undo_wrappers.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "ui/file_choosers.h"
#include "ui/modal_dialogs.h"
#include "ui/progress_window.h"
#include "ui/toolkit/dialog_context.h"
#include "windows/event_dialog_fields.h"

namespace {

struct SysExEdit {
  int32_t offset = -1;
  std::string text;
  std::string name;
  int32_t time = 0;
  OSErr status = noErr;
};
SysExEdit gSysExEdit;
// The message is read in a fixed-width face, each byte's digits in line.
HFONT gSysExDataFont = 0;
constexpr int32_t kSysExDataFontHeight = -12;

const SysexMessageHead* EventAt(int32_t offset) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || offset < 0 || block.end - block.start - offset < int32_t(sizeof(SysexMessageHead)))
    return nullptr;
  const auto* e = reinterpret_cast<const TrackEvent*>(block.start + offset);
  if (e->time == 0 || (e->status & 0xF0) != kEventKindSysex || CheckedEventLength(e, block.end) == 0) return nullptr;
  return reinterpret_cast<const SysexMessageHead*>(e);
}

// gSysExText holds the text; false when memory ran out.
bool SetSysExText(const std::string& text) {
  if (gSysExText != 0) TbHandleDispose(gSysExText);
  gSysExText = 0;
  return TbHandleFromBytes(text.data(), &gSysExText, int32_t(text.size())) == noErr;
}

void FillDialog(HWND dialog) {
  const SysexMessageHead* head = EventAt(gSysExEdit.offset);
  const int nameLength = std::min<int>(head->name[0], kSysExNameLength);
  SetDlgItemText(dialog, kSysExNameItem,
                 std::string(reinterpret_cast<const char*>(head->name + 1), size_t(nameLength)).c_str());
  ShowStartItems(dialog, kSysExBarItem, head->time);
  SetDlgItemText(dialog, kSysExTextItem, gSysExEdit.text.c_str());
  SetDlgItemInt(dialog, kSysExSizeItem, UINT(head->messageLength + 1), false);
}

// The whole text of the data field, however long the message.
std::string DataText(HWND dialog) {
  const HWND field = GetDlgItem(dialog, kSysExTextItem);
  std::vector<char> text(size_t(std::max(GetWindowTextLength(field), 0)) + 1, 0);
  GetDlgItemText(dialog, kSysExTextItem, text.data(), int32_t(text.size()));
  return text.data();
}

// OK: the text checked first; the dialog stays up on one that is no whole
// message, the data field focused.
bool ReadDialog(HWND dialog) {
  const std::string text = DataText(dialog);
  if (!SetSysExText(text)) {
    ReportError(kErrMemFull);
    return false;
  }
  std::vector<uint8_t> message;
  if (ValidateSysExText(&message) != noErr) {
    SetFocus(GetDlgItem(dialog, kSysExTextItem));
    return false;
  }
  gSysExEdit.text = text;
  gSysExEdit.name = DialogItemString(dialog, kSysExNameItem).substr(0, kSysExNameLength);
  bool clamped = false;
  gSysExEdit.time = ReadStartItems(dialog, kSysExBarItem, &clamped);
  return true;
}

// OK's change, one undo step: the message, the name and the time written
// into the event (the list sorted again for a new time).
void CommitSysExEdit() {
  OSErr status = ApplySysExTextToEvent(gSysExEdit.offset);
  const EventBlock block = CurrentTrackEventBlock();
  if (status == noErr && block.start != nullptr) {
    auto* e = reinterpret_cast<TrackEvent*>(block.start + gSysExEdit.offset);
    auto* head = reinterpret_cast<SysexMessageHead*>(e);
    std::memset(head->name, 0, sizeof head->name);
    head->name[0] = uint8_t(gSysExEdit.name.size());
    std::memcpy(head->name + 1, gSysExEdit.name.data(), gSysExEdit.name.size());
    if (gSysExEdit.time != e->time) status = MoveTrackEventTo(gSysExEdit.offset, gSysExEdit.time);
  }
  FinishEventDialogEdit(kItemOk, status);
  gSysExEdit.status = status;
}

// --- "Save As Arp..." -------------------------------------------------------

constexpr const char* kArpPresetExtension = ".KRT";
constexpr int16_t kNoProgressMessage = 0;

// The message of the data field as bytes after its F0; empty when the
// text is no whole message.
std::vector<uint8_t> MessageAfterStart(HWND dialog) {
  std::vector<uint8_t> message;
  if (!SetSysExText(DataText(dialog)) || !SysExTextMessage(&message)) return {};
  return std::vector<uint8_t>(message.begin() + 1, message.end());
}

// The button is there only while the text is an arpeggiator dump.
void ShowSaveAsArp(HWND dialog) {
  ShowWindow(GetDlgItem(dialog, kSysExSaveAsArpItem), IsArpeggiatorDump(MessageAfterStart(dialog)) ? SW_SHOW : SW_HIDE);
}

// A pattern name as a file name: a character that a path would read as a
// folder, or any that is not plain printable text, becomes '_'.
std::string PresetFileName(const std::string& name) {
  std::string file = name.empty() ? std::string("Arpeggiator") : name;
  for (char& c : file)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') c = '_';
  if (file == "." || file == "..") file = "Arpeggiator";
  return file + kArpPresetExtension;
}

// The preset file of a pattern in the arpeggiator presets folder, the folder
// made when missing.
OSErr ArpPresetSpec(const std::string& name, FileSpec* spec) {
  if (const OSErr status = gPresetFolders.MakePresetFolderSpec(spec, kArpeggiatorPresetFolder); status != noErr) return status;
  std::string path = StringFromPascal(spec->name);
  if (const OSErr status = NativeFolderCreate(path.c_str()); status != noErr) return status;
  if (!path.empty() && path.back() != '/') path += '/';
  path += PresetFileName(name);
  if (path.size() > sizeof spec->name - 1) return kErrParam;
  PascalFromString(path, spec->name);
  return noErr;
}

// The dump's first pattern becomes the current arpeggiator, each later one
// a preset file; a pattern without steps is passed over and one of too many
// steps ends the conversion, as does a file that cannot be written (its
// error shown).
void SaveSysExAsArp(HWND dialog) {
  const std::vector<uint8_t> dump = MessageAfterStart(dialog);
  if (!IsArpeggiatorDump(dump)) return;
  // The groups follow the four bytes that mark a dump; the F7 ends them.
  const std::vector<uint8_t> patterns =
      UnpackSevenBitGroups(dump.data() + kArpDumpHeaderBytes, dump.size() - kArpDumpHeaderBytes - 1);
  const size_t count = patterns.size() / kArpDumpPatternSize;
  // The window shows how far the patterns are; its Stop ends the
  // conversion after the pattern in hand.
  BeginProgressDefault(kNoProgressMessage, 0, int64_t(count), 0);
  bool first = true;
  for (size_t at = 0; at + kArpDumpPatternSize <= patterns.size(); at += kArpDumpPatternSize) {
    if (UpdateProgress(int64_t(at / kArpDumpPatternSize)) != noErr) break;
    std::vector<uint8_t> record;
    std::string name;
    const DumpPattern made = ArpeggiatorFromDumpPattern(patterns.data() + at, &record, &name);
    if (made == DumpPattern::kEnds) break;
    if (made == DumpPattern::kSkipped) continue;
    if (first) {
      if (LoadArpeggiatorRecord(record.data(), int32_t(record.size()), -1) == nullptr) {
        ReportError(kErrMemFull);
        break;
      }
      gDocumentDirty = 1;
      first = false;
      continue;
    }
    FileSpec spec{};
    if (const OSErr status = ArpPresetSpec(name, &spec); status != noErr) {
      ReportError(status);
      break;
    }
    if (WriteArpeggiatorPresetFile(&spec, record) != noErr) break;
  }
  EndProgress();
}

}  // namespace

intptr_t SysExEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Its help icon opens the dialog's page.
  GetDialogContext(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    if (gSysExDataFont != 0) SendDlgItemMessage(dialog, kSysExTextItem, WM_SETFONT, WPARAM(gSysExDataFont), 0);
    FillDialog(dialog);
    ShowSaveAsArp(dialog);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kSysExTextItem && HIWORD(wParam) == EN_CHANGE) {
    ShowSaveAsArp(dialog);
    return 1;
  }
  if (item == kSysExSaveAsArpItem) {
    SaveSysExAsArp(dialog);
    return 1;
  }
  if (item == kItemOk) {
    if (ReadDialog(dialog)) EndDialog(dialog, kItemOk);
    return 1;
  }
  if (item == kItemCancel) {
    EndDialog(dialog, kItemCancel);
    return 1;
  }
  return 0;
}

int32_t RunSysExEditDialog(int32_t eventOffset) {
  const SysexMessageHead* head = EventAt(eventOffset);
  if (head == nullptr) return kItemCancel;
  Handle text = 0;
  int32_t count = 0;
  if (SysExEventToHexText(reinterpret_cast<const uint8_t*>(head), &text, &count) != noErr) {
    ReportError(kErrMemFull);
    return kItemCancel;
  }
  int32_t length = 0;
  const auto* chars = static_cast<const char*>(TbHandleDerefSized(text, &length));
  gSysExEdit = SysExEdit{};
  gSysExEdit.offset = eventOffset;
  gSysExEdit.text.assign(chars, size_t(length));
  TbHandleDispose(text);
  DialogContext context{};
  gSysExDataFont = CreateFont(kSysExDataFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  const int32_t item = RunModalDialog(kSysExEditDialog, SysExEditDialogProc, &context);
  if (gSysExDataFont != 0) DeleteObject(gSysExDataFont);
  gSysExDataFont = 0;
  if (item == kItemOk) RunUndoableCurrentTrack(CommitSysExEdit);
  if (gSysExText != 0) TbHandleDispose(gSysExText);
  gSysExText = 0;
  return item;
}
