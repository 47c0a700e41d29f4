// The Remote Control window: the entries of one of the three lists as rows
// (message, command, argument, input range, output range), with buttons to
// choose the list, add an entry, redraw, learn the next message moved and
// delete the marked rows. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// The list the window shows (0 the program's, 1 the song's, 2 the
// arpeggiators').
extern int32_t gRemoteShownList;

// The window's buttons, in the order the frame lays them out.
enum RemoteWindowButton : int16_t {
  kRemoteButtonList = 0,
  kRemoteButtonAdd = 1,
  kRemoteButtonRefresh = 2,
  kRemoteButtonLearn = 3,
  kRemoteButtonDelete = 4,
};
// The command an added or learned entry starts with: "Play and Stop".
constexpr uint16_t kRemoteDefaultCommand = 2;
// The beep of a value the window's dialogs clamp, in the beep's units.
constexpr int16_t kRemoteDialogBeepUnits = 1;

// A command's name ("Play", ..., "Track Program (+/-)"); "" past the last.
std::string GetRemoteCommandName(int32_t command);

// What one row shows.
struct RemoteRowTexts {
  std::string message;   // "Controller 1 #7", "Note on 2 C3", "Block All Notes"
  std::string command;
  std::string argument;  // in the command's own form; "" when it takes none
  std::string input;     // "low-high"
  std::string output;
  bool disabled = false;
  bool marked = false;
};
std::vector<RemoteRowTexts> RemoteControlRows();

// The window's actions on the shown list: 0, or why nothing changed
// (kErrRunAgain while the matchers held the lists, kErrMemFull, kErrParam
// for a row that does not exist).
OSErr AddRemoteEntryOfKind(int32_t kind);
// A feedback entry for a state code (the lights, "Display", "Fader"): it
// sends a note (command "Note") when its state turns on.
OSErr AddRemoteFeedbackEntry(uint8_t code);
// The Add button's menu: the message kinds, then the feedback entries.
void ChooseRemoteEntryToAdd();
// A row's message kind and channel, and its command, from popups: 0 when
// one was chosen and stored, 1 for none, kErrParam for no such row (or a
// note blocker, whose message and command are fixed), kErrRunAgain while
// the matchers held the lists.
OSErr ChooseRemoteEntryMessage(int32_t row);
OSErr ChooseRemoteEntryCommand(int32_t row);
// The argument of a row whose command takes a fader type, a controller
// number, a note, an arpeggiator, an output, a track or a key, from a popup
// of them (kErrParam for a command whose argument has no popup here).
OSErr ChooseRemoteEntryArgument(int32_t row);
// A keystroke row's key, from the keys that have a name.
OSErr ChooseRemoteEntryKey(int32_t row);
OSErr ToggleRemoteEntryDisabled(int32_t row);
OSErr MarkRemoteEntry(int32_t row, bool only);
OSErr DeleteMarkedRemoteEntries();
// Edit > Clear with the window in front: the marked entries deleted and
// the undo history dropped.
void ClearMarkedRemoteEntries();
// The next message an input receives becomes an entry of the shown list.
void ArmLearnForShownList();

// The header above the rows holds the popups: the list shown, the presets,
// Add, and a refresh. One list row high and 3 pixels more.
enum RemoteHeaderPopup : int32_t {
  kRemotePopupList = 0,
  kRemotePopupPresets = 1,
  kRemotePopupAdd = 2,
  kRemotePopupRefresh = 3,
};
constexpr int32_t kRemoteHeaderPopups = 4;
int16_t RemoteControlHeaderHeight();
int16_t RemoteControlRowHeight();
// A header popup's box, local to the window.
void GetRemoteHeaderPopupRect(int32_t popup, Rect* out);
// Whole rows that fit below the header, and the first row shown (the
// scroll bar's value).
int32_t VisibleRemoteControlRows();
int32_t FirstVisibleRemoteControlRow();
// Maximum and page of the vertical bar from the shown list's entries.
void UpdateRemoteControlScrollBar();

// The list popup: the list chosen is shown from its first row.
void ChooseRemoteListToShow();
void ShowRemoteList(int32_t list);
// The presets popup: the preset files of the preset folder, "Save Preset
// As..." and "Load Preset...". A preset chosen replaces the shown list, or
// with `append` (Shift held) follows its entries.
void ChooseRemotePreset(bool append);

// A keystroke entry's key: "Shift+", "Alt+", "Ctrl+" as its key flags say,
// then a digit or capital letter as itself, else the key's virtual-key name.
std::string FormatRemoteKeyName(const uint8_t* entry);

// An edit of the shown list: the song that keeps it is marked changed, and
// the list has changes no preset holds ("Save?" is asked before a preset
// replaces them). Loading or saving a preset clears the mark.
void MarkShownRemoteListChanged();
bool RemoteListHasUnsavedChanges(int32_t list);

// The window drawn again (its rows or the states its entries show).
void RedrawRemoteControlWindow();
// The port table changed (flag 1 from its reconciliation). The entries
// name their inputs and plug-ins by ids a new table leaves as they are, so
// there is nothing to re-read: the window is drawn again, unless the
// program is quitting.
void RefreshRemoteControlPorts(int32_t flag);
void DrawRemoteControlList();
// The header: its popups and the shown preset's name.
void ShowRemoteControlWindow();
// The system's button face as the back colour and its text colour as the
// fore colour, while colour drawing is on.
void UseButtonFaceColors();
// A press at a point local to the window, with the event's modifiers.
void RemoteControlWindowClick(Point where, uint16_t modifiers);
// A press at gMousePoint with the global event's modifiers.
void ClickRemoteControlWindow();
void HandleRemoteControlButton(int16_t button);
