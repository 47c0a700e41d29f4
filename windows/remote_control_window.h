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
// number, a note or an arpeggiator, from a popup of them (kErrParam for a
// command whose argument has no popup here).
OSErr ChooseRemoteEntryArgument(int32_t row);
OSErr ToggleRemoteEntryDisabled(int32_t row);
OSErr MarkRemoteEntry(int32_t row, bool only);
OSErr DeleteMarkedRemoteEntries();
// Edit > Clear with the window in front: the marked entries deleted and
// the undo history dropped.
void ClearMarkedRemoteEntries();
// The next message an input receives becomes an entry of the shown list.
void ArmLearnForShownList();

// The window drawn again (its rows or the states its entries show).
void RedrawRemoteControlWindow();
void DrawRemoteControlList();
void ShowRemoteControlWindow();
void UseButtonFaceColors();
void ClickRemoteControlWindow();
void HandleRemoteControlButton(int16_t button);
