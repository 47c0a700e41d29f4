// The Remote Control window's rows and actions.
#include "windows/remote_control_window.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/input/remote_control_entry.h"
#include "midi/input/remote_control_list_file.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/undo_store.h"
#include "model/midi_bytes.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/files.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "ui/colour_resources.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/file_choosers.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_panes.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_display.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_ranges.h"
#include "windows/remote_control_storage.h"
#include "windows/remote_control_sysex.h"

// Builds, draws and edits the rows of the Remote Control window, where each row is one fixed-size
// entry in the byte list picked by gRemoteShownList. Reading goes from that list through
// RemoteControlRows, which turns entries into texts, to DrawRemoteControlList. A click runs the
// other way: RemoteControlWindowClick works out the row and column and runs a popup menu or a
// dialog. The popup editors here change a private copy of the entry and hand it to
// ReplaceShownEntry, which writes it back under the lists' lock, marks the list changed and
// redraws.
int32_t gRemoteShownList = kRemoteListGlobal;

namespace {
// The lists edited since a preset was last loaded into them or saved from
// them.
bool gRemoteListChanged[kRemoteListCount] = {};
}  // namespace

namespace {

constexpr int16_t kCommandNames = 504;
constexpr int16_t kFaderTypes = 221;
constexpr int16_t kMessageKinds = 222;
constexpr int32_t kCommandCount = 84;
// Commands 0 to 82 take their names from the indexed list, while command 83 takes the literal
// below. kCommandCount therefore has to stay at this number + 2 for the command menu to end with
// that literal.
constexpr int32_t kLastNamedCommand = 82;
constexpr char kLastCommandName[] = "Track Program (+/-)";
constexpr char kToggleWord[] = "Toggle";
// The message kinds by their place in the Add menu.
constexpr uint8_t kKindStatuses[] = {0x90, 0x80, 0xB0, 0xC0, 0xE0, 0xD0, 0xA0, kRemoteNoteBlocker};
// What an added entry of a kind matches first: a middle C for the note
// kinds, the modulation wheel for controllers and programs.
constexpr uint8_t kMiddleC = 60;
constexpr uint8_t kFirstNumber = 1;
// With the any-data bit set, MessageText leaves the number or note off the end of the row's text.
constexpr uint8_t kAnyByte = kRemoteAnyData | kMidiDataMask;
// Row layout: the header is a list row and this much more.
constexpr int16_t kHeaderExtra = 3;
constexpr int16_t kCheckWidth = 16;
constexpr int16_t kCheckInset = 2;
// The header's popups: their width and the space between them.
constexpr int16_t kPopupWidth = 100;
constexpr int16_t kPopupGap = 4;
// The list popup's entries, by list; the presets popup's own entries.
constexpr const char* kListNames[] = {"Global", "Document", "Arpeggiator"};
// The first title is blank because the list popup shows the name of the shown list in its place.
constexpr const char* kPopupTitles[] = {"", "Presets", "Add", "Refresh"};
constexpr char kSavePresetItem[] = "Save Preset As...";
constexpr char kLoadPresetItem[] = "Load Preset...";
// How the "Save?" question ends when a preset would replace the entries.
constexpr char kPresetLoadEnding[] = "loading another preset";
// The left edges of the message, command, argument, input and output columns. Drawing and click
// handling both read them, so moving an edge here moves the text and its click area together.
constexpr int16_t kColumns[] = {kCheckWidth + 4, 170, 320, 420, 530};
constexpr size_t kCommandColumn = 1;
constexpr size_t kArgumentColumn = 2;
// The message popup: the kinds with a channel, then the channels.
constexpr int32_t kChannelKinds = 7;
constexpr int32_t kMidiChannels = 16;
// The menu commands for the kinds are 1 to 7 and for the channels 100 to 115, so one comparison
// with this base tells which group was chosen.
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
// A code's place here is also the index of its name in the kFeedbackNames list, so a code added or
// moved here needs the same change there.
constexpr uint8_t kFeedbackCodes[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 19, 20, 21, 22, 23, 24};
// An added feedback entry sends when its state turns on.
constexpr uint8_t kFeedbackOnStatus = kRemoteFeedbackFirst | 1;
// The Add menu's commands: a message kind's place + 1, then a feedback
// entry's place + kFeedbackCommandBase.
constexpr UINT kFeedbackCommandBase = 100;

// The virtual keys' names by code (the codes with none are left out): a
// keystroke entry shows its key by them unless it is a digit or a letter.
struct KeyName {
  uint8_t code;
  const char* name;
};
// Digits, letters, keypad digits and function keys are absent because KeyCodeName works those out
// by range before it searches this table.
constexpr KeyName kKeyNames[] = {
    {0x01, "VK_LBUTTON"}, {0x02, "VK_RBUTTON"}, {0x03, "VK_CANCEL"}, {0x04, "VK_MBUTTON"},
    {0x05, "VK_XBUTTON1"}, {0x06, "VK_XBUTTON2"}, {0x08, "VK_BACK"}, {0x09, "VK_TAB"},
    {0x0C, "VK_CLEAR"}, {0x0D, "VK_RETURN"}, {0x10, "VK_SHIFT"}, {0x11, "VK_CONTROL"},
    {0x12, "VK_MENU"}, {0x13, "VK_PAUSE"}, {0x14, "VK_CAPITAL"}, {0x15, "VK_KANA"},
    {0x16, "VK_IME_ON"}, {0x17, "VK_JUNJA"}, {0x18, "VK_FINAL"}, {0x19, "VK_KANJI"},
    {0x1A, "VK_IME_OFF"}, {0x1B, "VK_ESCAPE"}, {0x1C, "VK_CONVERT"}, {0x1D, "VK_NONCONVERT"},
    {0x1E, "VK_ACCEPT"}, {0x1F, "VK_MODECHANGE"}, {0x20, "VK_SPACE"}, {0x21, "VK_PRIOR"},
    {0x22, "VK_NEXT"}, {0x23, "VK_END"}, {0x24, "VK_HOME"}, {0x25, "VK_LEFT"},
    {0x26, "VK_UP"}, {0x27, "VK_RIGHT"}, {0x28, "VK_DOWN"}, {0x29, "VK_SELECT"},
    {0x2A, "VK_PRINT"}, {0x2B, "VK_EXECUTE"}, {0x2C, "VK_SNAPSHOT"}, {0x2D, "VK_INSERT"},
    {0x2E, "VK_DELETE"}, {0x2F, "VK_HELP"}, {0x5B, "VK_LWIN"}, {0x5C, "VK_RWIN"},
    {0x5D, "VK_APPS"}, {0x5F, "VK_SLEEP"}, {0x6A, "VK_MULTIPLY"}, {0x6B, "VK_ADD"},
    {0x6C, "VK_SEPARATOR"}, {0x6D, "VK_SUBTRACT"}, {0x6E, "VK_DECIMAL"}, {0x6F, "VK_DIVIDE"},
    {0x90, "VK_NUMLOCK"}, {0x91, "VK_SCROLL"}, {0xA0, "VK_LSHIFT"}, {0xA1, "VK_RSHIFT"},
    {0xA2, "VK_LCONTROL"}, {0xA3, "VK_RCONTROL"}, {0xA4, "VK_LMENU"}, {0xA5, "VK_RMENU"},
    {0xA6, "VK_BROWSER_BACK"}, {0xA7, "VK_BROWSER_FORWARD"}, {0xA8, "VK_BROWSER_REFRESH"},
    {0xA9, "VK_BROWSER_STOP"}, {0xAA, "VK_BROWSER_SEARCH"}, {0xAB, "VK_BROWSER_FAVORITES"},
    {0xAC, "VK_BROWSER_HOME"}, {0xAD, "VK_VOLUME_MUTE"}, {0xAE, "VK_VOLUME_DOWN"}, {0xAF, "VK_VOLUME_UP"},
    {0xB0, "VK_MEDIA_NEXT_TRACK"}, {0xB1, "VK_MEDIA_PREV_TRACK"}, {0xB2, "VK_MEDIA_STOP"},
    {0xB3, "VK_MEDIA_PLAY_PAUSE"}, {0xB4, "VK_LAUNCH_MAIL"}, {0xB5, "VK_LAUNCH_MEDIA_SELECT"},
    {0xB6, "VK_LAUNCH_APP1"}, {0xB7, "VK_LAUNCH_APP2"}, {0xBA, "VK_OEM_1"}, {0xBB, "VK_OEM_PLUS"},
    {0xBC, "VK_OEM_COMMA"}, {0xBD, "VK_OEM_MINUS"}, {0xBE, "VK_OEM_PERIOD"}, {0xBF, "VK_OEM_2"},
    {0xC0, "VK_OEM_3"}, {0xDB, "VK_OEM_4"}, {0xDC, "VK_OEM_5"}, {0xDD, "VK_OEM_6"},
    {0xDE, "VK_OEM_7"}, {0xDF, "VK_OEM_8"}, {0xE2, "VK_OEM_102"}, {0xE5, "VK_PROCESSKEY"},
    {0xE7, "VK_PACKET"},
};
// The runs of keys named by a number: the keypad's digits and F1 to F24.
constexpr uint8_t kFirstKeypadDigit = 0x60, kLastKeypadDigit = 0x69;
constexpr uint8_t kFirstFunctionKey = 0x70, kLastFunctionKey = 0x87;
// The last code a keystroke's popup offers.
constexpr int32_t kLastKeyCode = 0xE7;
// A keystroke's key code is the lowest byte of its argument; the other bytes are carried through
// unchanged when the key is edited.
constexpr uint32_t kKeyCodeMask = 0xFF;
// The tracks a track command can name.
constexpr int32_t kRemoteTracks = 32;

// The name of a virtual key: a digit or capital letter as itself; "" for a
// code without a name.
std::string KeyCodeName(int32_t code) {
  // Windows gives these keys the codes of their ASCII characters, so 0x41 is simply "A".
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, char(code));
  if (code >= kFirstKeypadDigit && code <= kLastKeypadDigit)
    return "VK_NUMPAD" + std::to_string(code - kFirstKeypadDigit);
  // Counting starts at 1 here, unlike the keypad: 0x70 gives VK_F1 and 0x87 gives 0x17 + 1,
  // VK_F24.
  if (code >= kFirstFunctionKey && code <= kLastFunctionKey) return "VK_F" + std::to_string(code - kFirstFunctionKey + 1);
  for (const KeyName& key : kKeyNames)
    if (key.code == code) return key.name;
  // Callers test for the empty text: the key menu skips such a code, and FormatRemoteKeyName shows
  // its number instead.
  return "";
}

std::string IndexedText(int16_t list, int32_t index) {
  // A Pascal string keeps its length in byte 0 and its characters from byte 1. Zeroing it makes it
  // empty, so the appended name is all it holds.
  Str255 text = {};
  AppendIndexedString(list, int16_t(index), text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string NoteText(int32_t note) {
  Str255 text = {};
  // The mask keeps the note within the MIDI data range, whatever other bits the caller's value
  // carries.
  FormatNoteName(text, int16_t(note & kMidiDataMask), 0);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Expects the kind with its channel bits already removed: 0x90 counts as a note kind but 0x91 does
// not. 0xA0 belongs here because the first data byte of polyphonic aftertouch is a key number.
bool IsNoteKind(uint8_t kind) { return kind == 0x80 || kind == 0x90 || kind == 0xA0; }

// What a new entry of a kind matches first: a middle C for the note kinds,
// the modulation wheel for controllers and programs, any data 1 else.
uint8_t FirstData1(uint8_t kind) {
  // ChooseRemoteEntryMessage also compares these results for two kinds to decide whether data 1
  // still means the same, so a changed starting value affects that test too.
  if (IsNoteKind(kind)) return kMiddleC;
  return kind == 0xB0 || kind == 0xC0 ? kFirstNumber : kAnyByte;
}

// Tests the two special sorts of status before the channel messages, because their bytes are not a
// kind joined to a channel and must not be split by the masks below.
std::string MessageText(const uint8_t* entry) {
  const uint8_t status = entry[kRemoteStatusAt];
  // The blocker is the last entry of kKindStatuses, so its name sits at index 7 of the message
  // names.
  if (status == kRemoteNoteBlocker) return IndexedText(kMessageKinds, int32_t(std::size(kKindStatuses)) - 1);
  if (status >= kRemoteFeedbackFirst && status <= kRemoteFeedbackLast) {
    const uint8_t code = entry[kRemoteData1At];
    const auto* found = std::find(std::begin(kFeedbackCodes), std::end(kFeedbackCodes), code);
    // The place in the code table, not the code itself, selects the name: code 16 is at place 9
    // and takes name 9.
    if (found != std::end(kFeedbackCodes)) return IndexedText(kFeedbackNames, int32_t(found - std::begin(kFeedbackCodes)));
    return "Feedback " + std::to_string(code);
  }
  const uint8_t kind = status & kStatusKindMask;
  const auto* found = std::find(std::begin(kKindStatuses), std::end(kKindStatuses), kind);
  std::string text = IndexedText(kMessageKinds, int32_t(found - std::begin(kKindStatuses)));
  // Channels are stored from 0 and shown from 1. A status of 0xB2 with data 1 of 7 becomes the
  // controller kind's name followed by "3 #7".
  text += " " + std::to_string((status & kStatusChannelMask) + 1);
  const uint8_t data1 = entry[kRemoteData1At];
  if ((data1 & kRemoteAnyData) != 0) return text;
  return text + " " + (IsNoteKind(kind) ? NoteText(data1) : "#" + std::to_string(data1));
}

std::string ArgumentText(const uint8_t* entry) {
  // This comes before any look at the command, since a display entry's argument text is its
  // rectangle and not a number.
  if (IsRemoteDisplayEntry(entry)) return FormatRemoteDisplayRect(entry);
  // Numbers are stored from 0. Outputs, tracks and arpeggiators are shown from 1, whereas
  // controller numbers are shown as they are.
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
    // The option is read from a byte of its own in the entry, not from the argument number used by
    // the cases around it.
    case kRemoteToggleOption: return "Option " + std::to_string(entry[kRemoteOptionBitAt]);
    case kRcArpPattern: return "Arp " + std::to_string(number + 1);
    case kRemoteKeystroke: return FormatRemoteKeyName(entry);
    default: return "";
  }
}

bool IsSwitchCommand(uint16_t command) {
  // Both tests rely on the command codes between their two ends being contiguous switch commands;
  // a code of another sort placed inside either run would be shown as a toggle.
  return (command >= kRcMuteTrack && command <= kRcArmTrack) || (command >= kRcMute && command <= kRcArm);
}

// Takes the byte offsets of the two bounds within the entry, so the same code serves the input and
// the output range. Bounds of 0 and 127 give "0-127".
std::string RangeText(const uint8_t* entry, size_t lowAt, size_t highAt) {
  return std::to_string(RemoteField32(entry, lowAt)) + "-" + std::to_string(RemoteField32(entry, highAt));
}

int32_t ShownRowCount() { return int32_t(GetRemoteList(gRemoteShownList).size() / kRemoteEntrySize); }

// The result points into the list's own storage, so it lasts only until that list is replaced or
// resized. Look the row up again after anything that may do so. A row outside the list gives null.
uint8_t* ShownEntry(int32_t row) {
  std::vector<uint8_t>& list = GetRemoteList(gRemoteShownList);
  // The negative test has to come first, as the conversion to size_t would turn a negative row
  // into a huge one. Comparing the end of the row also refuses an incomplete entry at the list's
  // tail.
  if (row < 0 || size_t(row + 1) * kRemoteEntrySize > list.size()) return nullptr;
  return list.data() + size_t(row) * kRemoteEntrySize;
}

// Changes the shown list's entry flags as the one holder of the lists.
OSErr ChangeFlags(int32_t row, uint8_t set, uint8_t clear, bool toggle) {
  uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  // When the lock is refused, nothing has been altered and the caller can try again.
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
  // Release comes before the marking and redrawing, which do not need the lists to be held.
  UnlockRemoteLists();
  MarkShownRemoteListChanged();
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
  // TPM_RETURNCMD makes the call wait for the user and return the chosen command, which lets each
  // editor carry on in a straight line instead of handling a later message.
  const intptr_t chosen = TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr);
  DestroyMenu(menu);
  return chosen;
}

}  // namespace

void MarkShownRemoteListChanged() {
  // The song keeps the document's list and the arpeggiators' one; the
  // program's own list is written to its preferences at quit anyway.
  if (gRemoteShownList != kRemoteListGlobal) gDocumentDirty = 1;
  // This flag is separate from the document's: it drives the offer to save before a preset
  // replaces the list, and is kept for the global list as well.
  gRemoteListChanged[gRemoteShownList] = true;
}

bool RemoteListHasUnsavedChanges(int32_t list) {
  // The range test guards the array, so an unknown list number simply reports no changes.
  return list >= 0 && list < kRemoteListCount && gRemoteListChanged[list];
}

void RedrawRemoteControlWindow() {
  if (gRemoteControlWindow == nullptr || gRemoteControlWindow->window == 0) return;
  // The number of rows may have changed since the last paint, so the bar's range is renewed before
  // the repaint is requested.
  UpdateRemoteControlScrollBar();
  // This only queues a paint. The background is not erased here, as DrawRemoteControlList starts
  // by clearing the window itself.
  InvalidateRect(gRemoteControlWindow->window, nullptr, false);
}

void RefreshRemoteControlPorts(int32_t) {
  // During a quit the request is dropped, so no repaint is started for a window about to go.
  if (gQuitRequested == 0) RedrawRemoteControlWindow();
}

// Puts the held keys first in a fixed order and then the key: code 0x41 with the Shift and Ctrl
// flags gives "Shift+Ctrl+A".
std::string FormatRemoteKeyName(const uint8_t* entry) {
  const uint8_t flags = entry[kRemoteKeyFlagsAt];
  std::string text;
  if ((flags & kRemoteKeyShift) != 0) text += "Shift+";
  if ((flags & kRemoteKeyAlt) != 0) text += "Alt+";
  if ((flags & kRemoteKeyCtrl) != 0) text += "Ctrl+";
  const int32_t code = int32_t(uint32_t(RemoteField32(entry, kRemoteArgumentAt)) & kKeyCodeMask);
  const std::string name = KeyCodeName(code);
  if (!name.empty()) return text + name;
  // A code without a name shows as a number that no digit key looks like.
  char number[8];
  // The mask above limits the code to two hex digits, so four characters and the terminator fit
  // the buffer. Code 0x07, which has no name, shows as "0x07".
  std::snprintf(number, sizeof number, "0x%02X", unsigned(code));
  return text + number;
}

std::string GetRemoteCommandName(int32_t command) {
  // This test must come ahead of the range check: 83 is below kCommandCount and would otherwise be
  // looked up in the indexed list.
  if (command == kLastNamedCommand + 1) return kLastCommandName;
  if (command < 0 || command >= kCommandCount) return "";
  return IndexedText(kCommandNames, command);
}

// Returns texts that are independent of the list, one per complete entry and in list order, so a
// row's place here is the row number the editing functions take.
std::vector<RemoteRowTexts> RemoteControlRows() {
  std::vector<RemoteRowTexts> rows;
  const std::vector<uint8_t>& list = GetRemoteList(gRemoteShownList);
  for (size_t at = 0; at + kRemoteEntrySize <= list.size(); at += kRemoteEntrySize) {
    const uint8_t* entry = list.data() + at;
    RemoteRowTexts row;
    row.message = MessageText(entry);
    row.command = GetRemoteCommandName(RemoteCommand(entry));
    row.argument = ArgumentText(entry);
    row.input = RangeText(entry, kRemoteInLowAt, kRemoteInHighAt);
    // A switch command normally flips its target and so has no output values to show. With the
    // map-to-output flag set it uses the output range, and the numbers are shown instead.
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

// The kind is a place in the Add menu, not a status byte: place 2 adds an entry with status 0xB0
// and data 1 of 1.
OSErr AddRemoteEntryOfKind(int32_t kind) {
  if (kind < 0 || kind >= int32_t(std::size(kKindStatuses))) return kErrParam;
  const uint8_t status = kKindStatuses[kind];
  const OSErr added =
      AddRemoteControlEntry(status, FirstData1(status), kAnyByte, kRemoteDefaultCommand, 0, gRemoteShownList);
  // A failed addition leaves the list's changed mark alone, though the window is redrawn either
  // way.
  if (added == noErr) MarkShownRemoteListChanged();
  RedrawRemoteControlWindow();
  return added;
}

OSErr AddRemoteFeedbackEntry(uint8_t code) {
  // Codes outside the table are refused, so entries added here have a place in the name list.
  if (std::find(std::begin(kFeedbackCodes), std::end(kFeedbackCodes), code) == std::end(kFeedbackCodes))
    return kErrParam;
  // The code goes where a channel message keeps data 1, which is where MessageText looks for it.
  const OSErr added = AddRemoteControlEntry(kFeedbackOnStatus, code, kAnyByte, kRemoteNote, 0, gRemoteShownList);
  if (added == noErr) MarkShownRemoteListChanged();
  RedrawRemoteControlWindow();
  return added;
}

// Kinds take commands 1 to 8 and feedback entries 100 to 115. The choice is turned back into a
// place by subtracting 1 or kFeedbackCommandBase, so the kinds must stay fewer than 100.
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

// Offers kinds and channels in one menu; a choice changes one of them and keeps the other. Returns
// 1 when the menu is dismissed, kErrParam for a row that cannot be edited this way, or the result
// of ReplaceShownEntry.
OSErr ChooseRemoteEntryMessage(int32_t row) {
  const uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  const uint8_t status = entry[kRemoteStatusAt];
  // A note blocker and a feedback entry have no message kind to change.
  if (status < kRemoteFirstChannelStatus) return kErrParam;
  const HMENU menu = CreatePopupMenu();
  // Stops before the eighth kind, the note blocker, because it has no channel to combine with.
  for (int32_t kind = 0; kind < kChannelKinds; ++kind)
    AppendMenu(menu, MF_STRING | ((status & kStatusKindMask) == kKindStatuses[kind] ? MF_CHECKED : 0), UINT(kind + 1),
               IndexedText(kMessageKinds, kind).c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  for (int32_t channel = 0; channel < kMidiChannels; ++channel)
    AppendMenu(menu, MF_STRING | ((status & kStatusChannelMask) == channel ? MF_CHECKED : 0),
               kChannelCommandBase + UINT(channel), std::to_string(channel + 1).c_str());
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return 1;
  RemoteControlEntry copy;
  uint8_t* changed = copy.bytes;
  std::copy_n(entry, kRemoteEntrySize, changed);
  if (chosen >= intptr_t(kChannelCommandBase)) {
    // For a status of 0x93, choosing channel 5 returns 104; taking off 100 leaves 4, and the new
    // status is 0x94.
    changed[kRemoteStatusAt] = uint8_t((status & kStatusKindMask) | ((chosen - kChannelCommandBase) & kStatusChannelMask));
  } else {
    const uint8_t kind = kKindStatuses[chosen - 1];
    // The channel survives a change of kind: 0x93 changed to a controller becomes 0xB3. Its data 1
    // then restarts at 1, while a change from controller to program keeps the number, as both
    // start from the same value.
    changed[kRemoteStatusAt] = uint8_t(kind | (status & kStatusChannelMask));
    // A note names its key, a controller or program its number, the other
    // kinds match any: data 1 starts afresh when its meaning changes.
    if (FirstData1(kind) != FirstData1(status & kStatusKindMask)) changed[kRemoteData1At] = FirstData1(kind);
  }
  return ReplaceShownEntry(row, changed);
}

// A keystroke's key from the keys that have a name; the argument's low
// byte takes it, the rest of the argument stays.
OSErr ChooseRemoteEntryKey(int32_t row) {
  const uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  const uint32_t argument = uint32_t(RemoteField32(entry, kRemoteArgumentAt));
  const HMENU menu = CreatePopupMenu();
  for (int32_t code = 1; code <= kLastKeyCode; ++code) {
    const std::string name = KeyCodeName(code);
    if (!name.empty())
      AppendMenu(menu, MF_STRING | (uint32_t(code) == (argument & kKeyCodeMask) ? MF_CHECKED : 0), UINT(code),
                 name.c_str());
  }
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return 1;
  RemoteControlEntry copy;
  uint8_t* changed = copy.bytes;
  std::copy_n(entry, kRemoteEntrySize, changed);
  // An argument of 0x00020041 with key 0x42 chosen becomes 0x00020042.
  SetRemoteField32(changed, kRemoteArgumentAt, int32_t((argument & ~kKeyCodeMask) | uint32_t(chosen)));
  return ReplaceShownEntry(row, changed);
}

// Builds a list of names in which a name's place equals the argument number it stands for, so one
// piece of code at the end can check the current item and store the choice. Commands without such
// a list return kErrParam, and a dismissed menu returns 1.
OSErr ChooseRemoteEntryArgument(int32_t row) {
  const uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  const int32_t current = RemoteArgumentNumber(entry);
  std::vector<std::string> names;
  // The groups and wording mirror ArgumentText; a command given a numbered argument there needs
  // its choices here for the user to be able to change it.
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
    case kRcOutputVolume:
    case kRcOutputPan:
    case kRcOutputVolumeStep:
    case kRcOutputPanStep:
      // At least one output is offered even when the count is zero, so the menu is not empty.
      for (int32_t n = 0; n < std::max<int32_t>(gMainOutputCount, 1); ++n)
        names.push_back("Output " + std::to_string(n + 1));
      break;
    case kRcMuteTrack:
    case kRcSoloTrack:
    case kRcArmTrack:
      for (int32_t n = 0; n < kRemoteTracks; ++n) names.push_back("Track " + std::to_string(n + 1));
      break;
    // Keys need a menu of their own: unnamed codes leave gaps, so place and code differ, and the
    // key is kept in the argument's low byte instead of its high half.
    case kRemoteKeystroke: return ChooseRemoteEntryKey(row);
    default: return kErrParam;
  }
  const HMENU menu = CreatePopupMenu();
  for (size_t n = 0; n < names.size(); ++n)
    AppendMenu(menu, MF_STRING | (int32_t(n) == current ? MF_CHECKED : 0), UINT(n + 1), names[n].c_str());
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return 1;
  RemoteControlEntry copy;
  uint8_t* changed = copy.bytes;
  std::copy_n(entry, kRemoteEntrySize, changed);
  // The number is the argument's high half; the low half stays.
  const uint32_t low = uint32_t(RemoteField32(entry, kRemoteArgumentAt)) & ((1u << kRemoteArgumentNumberShift) - 1);
  // Choosing the third name returns 3, so 2 is stored in the high half: an argument of 0x00050001
  // becomes 0x00020001.
  SetRemoteField32(changed, kRemoteArgumentAt, int32_t((uint32_t(chosen - 1) << kRemoteArgumentNumberShift) | low));
  return ReplaceShownEntry(row, changed);
}

// Replaces the command field alone. The argument and ranges keep their bytes and are read afresh
// under the new command, so the argument column may show something different afterwards.
OSErr ChooseRemoteEntryCommand(int32_t row) {
  const uint8_t* entry = ShownEntry(row);
  if (entry == nullptr) return kErrParam;
  // A note blocker carries no command, and its command column is blank.
  if (entry[kRemoteStatusAt] == kRemoteNoteBlocker) return kErrParam;
  const HMENU menu = CreatePopupMenu();
  for (int32_t command = 0; command < kCommandCount; ++command)
    AppendMenu(menu, MF_STRING | (RemoteCommand(entry) == command ? MF_CHECKED : 0), UINT(command + 1),
               GetRemoteCommandName(command).c_str());
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return 1;
  RemoteControlEntry copy;
  uint8_t* changed = copy.bytes;
  std::copy_n(entry, kRemoteEntrySize, changed);
  StoreField<uint16_t>(changed, kRemoteCommandAt, uint16_t(chosen - 1));
  return ReplaceShownEntry(row, changed);
}

OSErr ToggleRemoteEntryDisabled(int32_t row) {
  // With toggle on, the third argument plays no part; the flag just changes to its opposite.
  const OSErr changed = ChangeFlags(row, kRemoteDisabled, 0, true);
  if (changed == noErr) MarkShownRemoteListChanged();
  RedrawRemoteControlWindow();
  return changed;
}

// Marks are the window's selection, which DeleteMarkedRemoteEntries acts on. Setting them does not
// mark the list as changed, so picking a row alone brings up no offer to save.
OSErr MarkRemoteEntry(int32_t row, bool only) {
  if (ShownEntry(row) == nullptr) return kErrParam;
  if (only) {
    const int32_t rows = int32_t(GetRemoteList(gRemoteShownList).size() / kRemoteEntrySize);
    for (int32_t other = 0; other < rows; ++other)
      if (other != row)
        if (const OSErr cleared = ChangeFlags(other, 0, kRemoteMarked, false); cleared != noErr) return cleared;
  }
  const OSErr marked = ChangeFlags(row, kRemoteMarked, 0, false);
  RedrawRemoteControlWindow();
  return marked;
}

// Collects the unmarked entries in a new list and installs it in one go, rather than erasing in
// place. Running out of memory while collecting therefore leaves the shown list as it was.
OSErr DeleteMarkedRemoteEntries() {
  std::vector<uint8_t> kept;
  const std::vector<uint8_t>& list = GetRemoteList(gRemoteShownList);
  try {
    for (size_t at = 0; at + kRemoteEntrySize <= list.size(); at += kRemoteEntrySize)
      if ((list[at + kRemoteFlagsAt] & kRemoteMarked) == 0)
        kept.insert(kept.end(), list.begin() + long(at), list.begin() + long(at + kRemoteEntrySize));
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  // This must be worked out before the install, because list refers to the very list being
  // replaced and its size would no longer tell whether anything was removed.
  const bool removed = kept.size() != list.size();
  const OSErr installed = InstallRemoteList(gRemoteShownList, kept, false);
  if (installed == noErr && removed) MarkShownRemoteListChanged();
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

// Never less than 1, because RemoteControlWindowClick divides by this height.
int16_t RemoteControlRowHeight() { return gListRowHeight > 0 ? gListRowHeight : 1; }

int16_t RemoteControlHeaderHeight() { return int16_t(RemoteControlRowHeight() + kHeaderExtra); }

void GetRemoteHeaderPopupRect(int32_t popup, Rect* out) {
  // Popups sit side by side with a gap before each: popup 0 spans 4 to 104 and popup 1 spans 108
  // to 208.
  const int16_t left = int16_t(kPopupGap + popup * (kPopupWidth + kPopupGap));
  *out = {1, left, int16_t(RemoteControlHeaderHeight() - 2), int16_t(left + kPopupWidth)};
}

int32_t VisibleRemoteControlRows() {
  if (gRemoteControlWindow == nullptr || gRemoteControlWindow->port == nullptr) return 0;
  TbPort* saved = TbPortCurrentGet();
  // VisibleListRows is given only the header's height, so the window's port has to be current
  // while it counts. The caller's port is put back afterwards.
  TbPortCurrentSet(gRemoteControlWindow->port);
  const int32_t rows = VisibleListRows(RemoteControlHeaderHeight());
  TbPortCurrentSet(saved);
  return rows;
}

int32_t FirstVisibleRemoteControlRow() {
  if (gRemoteControlWindow == nullptr || gRemoteControlWindow->window == 0) return 0;
  // A negative bar value is raised to 0, so callers can use the result directly as a row index.
  return std::max<int32_t>(GetScrollBarValue(gRemoteControlWindow, 0, kAxisVertical), 0);
}

void UpdateRemoteControlScrollBar() {
  if (gRemoteControlWindow == nullptr || gRemoteControlWindow->window == 0) return;
  const int32_t visible = VisibleRemoteControlRows();
  SetScrollBarPage(gRemoteControlWindow, 0, kAxisVertical, visible);
  // The largest value is the first row shown when scrolled to the end: 30 rows with 12 visible
  // give 18. A list that fits gives 0.
  SetScrollBarMax(gRemoteControlWindow, 0, kAxisVertical, std::max<int32_t>(ShownRowCount() - visible, 0));
}

void ShowRemoteList(int32_t list) {
  if (list < 0 || list >= kRemoteListCount) return;
  gRemoteShownList = list;
  if (gRemoteControlWindow != nullptr && gRemoteControlWindow->window != 0)
    SetScrollBarValue(gRemoteControlWindow, 0, kAxisVertical, 0);
  RedrawRemoteControlWindow();
}

void ChooseRemoteListToShow() {
  const HMENU menu = CreatePopupMenu();
  for (int32_t list = 0; list < kRemoteListCount; ++list)
    AppendMenu(menu, MF_STRING | (list == gRemoteShownList ? MF_CHECKED : 0), UINT(list + 1), kListNames[list]);
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen > 0) ShowRemoteList(int32_t(chosen - 1));
}

// With append the preset's entries join the shown list; without it they replace the list, which is
// why the offer to save is made just in that case. Nothing is returned: a cancel or failure at any
// stage simply ends the action.
void ChooseRemotePreset(bool append) {
  const std::vector<RemotePresetFile> presets = RemotePresetFiles();
  const HMENU menu = CreatePopupMenu();
  for (size_t n = 0; n < presets.size(); ++n) AppendMenu(menu, MF_STRING, UINT(n + 1), presets[n].name.c_str());
  if (!presets.empty()) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // The two fixed items are numbered straight after the presets: with three presets, saving is 4
  // and loading is 5.
  const UINT save = UINT(presets.size() + 1), load = save + 1;
  AppendMenu(menu, MF_STRING, save, kSavePresetItem);
  AppendMenu(menu, MF_STRING, load, kLoadPresetItem);
  const intptr_t chosen = RunRemotePopup(menu);
  if (chosen <= 0) return;
  // Taken once before any dialog runs, so the saving, the question and the loading all concern the
  // same list.
  const int32_t shown = gRemoteShownList;
  if (UINT(chosen) == save) {
    if (SaveRemotePresetAs(shown) == noErr) gRemoteListChanged[shown] = false;
    return;
  }
  // Entries no preset holds are offered a save before a preset replaces
  // them; only Don't Save lets them go.
  if (!append && gRemoteListChanged[shown] && !GetRemoteList(shown).empty()) {
    Str255 name{};
    PascalFromString(gRemotePresetName.empty() ? kListNames[shown] : gRemotePresetName, name);
    Str255 ending{};
    PascalFromString(kPresetLoadEnding, ending);
    gUserFeedback.SetAskParams(name, ending, nullptr, nullptr);
    const uint16_t answer = AskUser(kSaveChangesAlert);
    if (answer == kSaveChangesSave) {
      // A save that fails or is cancelled also stops the load, since going on would discard the
      // entries the user asked to keep.
      if (SaveRemotePresetAs(shown) != noErr) return;
    } else if (answer != kSaveChangesDontSave) {
      return;
    }
  }
  OSErr loaded = kErrParam;
  if (UINT(chosen) == load) {
    static const OSType kTypes[] = {kRemotePresetFileType};
    FileReply reply{};
    if (gUserInterface.ChooseFileToOpen(kTypes, 1, &reply, kPresetFolderSlot) != noErr) return;
    char path[kMaxNativePath] = {};
    if (TbFileSpecToPath(&reply.spec, path, int32_t(sizeof path), 0) != noErr) return;
    loaded = ReadRemoteControlFile(shown, path, false, append);
  } else {
    // Preset commands start at 1, hence the subtraction to reach the place in the same vector that
    // filled the menu.
    loaded = ReadRemoteControlFile(shown, presets[size_t(chosen - 1)].path, false, append);
  }
  // Appended entries are changes of the list the preset does not hold.
  if (loaded == noErr) gRemoteListChanged[shown] = append;
  RedrawRemoteControlWindow();
}

void DrawRemoteControlList() {
  // Kept because updating the scroll bar may leave another port current; it is put back before
  // anything is drawn.
  TbPort* port = TbPortCurrentGet();
  // A window sized since the last paint brings its bar's range along.
  UpdateRemoteControlScrollBar();
  TbPortCurrentSet(port);
  DrawEmptyWindow();
  if (port == nullptr) return;
  const std::vector<RemoteRowTexts> rows = RemoteControlRows();
  const int16_t height = RemoteControlRowHeight(), header = RemoteControlHeaderHeight();
  const int32_t first = FirstVisibleRemoteControlRow();
  // The last row that shows in part is drawn as well.
  const int32_t end = std::min<int32_t>(int32_t(rows.size()), first + VisibleRemoteControlRows() + 1);
  for (int32_t n = first; n < end; ++n) {
    const RemoteRowTexts& row = rows[size_t(n)];
    // The first visible row sits directly under the header, and later rows follow at one row
    // height each, which is the layout RemoteControlWindowClick reverses.
    const int16_t top = int16_t(header + (n - first) * height);
    const int16_t baseline = int16_t(top + height - 1 - gListTextHeight);
    const Rect check = {int16_t(top + kCheckInset), kCheckInset, int16_t(top + height - kCheckInset),
                        int16_t(kCheckWidth - kCheckInset)};
    TbRectFrame(&check);
    // The "x" means the entry is active; a disabled row has an empty box and grey text.
    if (!row.disabled) DrawText(4, baseline, "x");
    if (row.disabled) TbColorForeSet(&kDimmed);
    const std::string* columns[] = {&row.message, &row.command, &row.argument, &row.input, &row.output};
    for (size_t c = 0; c < std::size(columns); ++c) DrawText(kColumns[c], baseline, *columns[c]);
    // The colour belongs to the port and outlasts the row, so it is put back to black for the next
    // one.
    TbColorForeSet(&kText);
    if (row.marked) {
      // The band starts to the right of the check box, leaving the box as drawn, and ends at 530 +
      // 200 = 730.
      const Rect band = {top, kCheckWidth, int16_t(top + height), kColumns[std::size(kColumns) - 1] + 200};
      // Inverting comes after the row's text so that the text is reversed along with its
      // background.
      TbRectInvert(&band);
    }
  }
}

// Draws the header into the current port: the four boxes with their titles, then the dividing
// line. It does not create or open a window, and does nothing without a port.
void ShowRemoteControlWindow() {
  if (TbPortCurrentGet() == nullptr) return;
  for (int32_t popup = 0; popup < kRemoteHeaderPopups; ++popup) {
    Rect box;
    GetRemoteHeaderPopupRect(popup, &box);
    TbRectErase(&box);
    TbRectFrame(&box);
    std::string title = popup == kRemotePopupList ? kListNames[gRemoteShownList] : kPopupTitles[popup];
    // The presets popup shows the preset last loaded or saved.
    if (popup == kRemotePopupPresets && !gRemotePresetName.empty()) title = gRemotePresetName;
    DrawText(int16_t(box.left + 4), int16_t(box.bottom - 1 - gListTextHeight), title);
  }
  // The line takes the last pixel row of the header, one below the bottom edge given to the
  // popups.
  const int16_t line = int16_t(RemoteControlHeaderHeight() - 1);
  Rect bounds{};
  GetPortBoundsLocal(TbPortCurrentGet(), &bounds);
  TbPenMoveTo(bounds.left, line);
  TbPenLineTo(bounds.right, line);
}

void UseButtonFaceColors() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_BTNTEXT);
  // Windows gives 8 bits for each colour part while these records hold 16, so a part of 0xF0
  // becomes 0xF000.
  const TbRGBColor back = {uint16_t(GetRValue(face) << 8), uint16_t(GetGValue(face) << 8),
                           uint16_t(GetBValue(face) << 8)};
  const TbRGBColor fore = {uint16_t(GetRValue(text) << 8), uint16_t(GetGValue(text) << 8),
                           uint16_t(GetBValue(text) << 8)};
  SetBackColorIfColor(&back);
  SetForeColorIfColor(&fore);
}

void ClickRemoteControlWindow() { RemoteControlWindowClick(gMousePoint, gEventRecord.modifiers); }

void RemoteControlWindowClick(Point where, uint16_t modifiers) {
  const int16_t header = RemoteControlHeaderHeight();
  // A click in the header ends here even when it falls between two popups, so it cannot reach a
  // row.
  if (where.v < header) {
    for (int32_t popup = 0; popup < kRemoteHeaderPopups; ++popup) {
      Rect box;
      GetRemoteHeaderPopupRect(popup, &box);
      if (!TbPointInRect(where, &box)) continue;
      switch (popup) {
        case kRemotePopupList: ChooseRemoteListToShow(); break;
        case kRemotePopupPresets: ChooseRemotePreset((modifiers & kModifierShift) != 0); break;
        case kRemotePopupAdd: ChooseRemoteEntryToAdd(); break;
        default: RedrawRemoteControlWindow(); break;
      }
    }
    return;
  }
  // With a row height of 16 the header is 19, so a click at 60 gives (60 - 19) / 16 = 2, and with
  // row 5 at the top it lands on row 7.
  const int32_t row = FirstVisibleRemoteControlRow() + (where.v - header) / RemoteControlRowHeight();
  // Clicks in the blank space under the last entry are ignored and leave the marks alone.
  if (ShownEntry(row) == nullptr) return;
  if (where.h < kCheckWidth) {
    ToggleRemoteEntryDisabled(row);
  } else {
    // The row is marked before any popup or dialog opens, so the user can see which entry is being
    // edited.
    MarkRemoteEntry(row, true);
    // The ranges' columns open their dialog, a SysEx entry's argument its
    // message, a display entry's its rectangle.
    if (where.h >= kColumns[kInputColumn]) {
      EditRemoteEntryRanges(row);
    } else if (where.h >= kColumns[kArgumentColumn]) {
      // The entry is looked up again instead of keeping the pointer from the earlier test. The
      // display test precedes the command test, so a display entry gets its rectangle dialog
      // whatever its command.
      if (IsRemoteDisplayEntry(ShownEntry(row))) {
        EditRemoteDisplayRect(row);
      } else if (RemoteCommand(ShownEntry(row)) == kRemoteSysex) {
        EditRemoteEntrySysEx(row);
      } else {
        ChooseRemoteEntryArgument(row);
      }
    } else if (where.h >= kColumns[kCommandColumn]) {
      ChooseRemoteEntryCommand(row);
    } else {
      ChooseRemoteEntryMessage(row);
    }
  }
}

void HandleRemoteControlButton(int16_t button) {
  switch (button) {
    // Steps to the next list and wraps from the last one to the first.
    case kRemoteButtonList: ShowRemoteList((gRemoteShownList + 1) % kRemoteListCount); break;
    case kRemoteButtonAdd: ChooseRemoteEntryToAdd(); break;
    // Nothing to do in this case, as the redraw after the switch is the refresh.
    case kRemoteButtonRefresh: break;
    case kRemoteButtonLearn: ArmLearnForShownList(); break;
    case kRemoteButtonDelete: DeleteMarkedRemoteEntries(); break;
    // An unknown button returns here and so skips the redraw.
    default: return;
  }
  RedrawRemoteControlWindow();
}
