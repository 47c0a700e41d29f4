// The editing commands of the Edit and Options menus as the menu bar
// reaches them, and the checks they share.
#pragma once
#include <cstdint>

#include "platform/status.h"

OSErr DoEditMenuCommand(int16_t item);
// An Options item; the argument is the direction of the items only keys
// send (below), 0 from the menu.
void DoOptionsMenuCommand(int16_t item, int16_t argument);
// The Options items only keys send, with a direction (-1 or +1) as the
// argument: the nudge of the selection in time, and the transpose of the
// selection by that many semitones (a negative count raising the pitches).
constexpr int16_t kOptionsNudge = 0, kOptionsKeyTranspose = 12;
void ExpandCommand(int16_t item);
// Chooses what the edit commands act on from the front window, stores it in
// gEditFocusKind, installs the walk's filters for it and gives it; mode 1
// as a menu command asks.
int16_t GetEditFocusKind(int16_t mode);
// True when a time range is selected; otherwise "Nothing Selected!" shows.
bool RequireTimeSelection();
// Puts the events of the section that the current track's reference plays,
// from its tick 1 over the length, into the current track at the time, in
// place of the subsection event there with that reference word; the track's
// event list may move.
void ExpandSubsectionEvent(uint16_t referenceWord, int32_t time, int32_t length);
// The "Nudging" dialog (544).
void RunNudgingDialog();
// The Nudging dialog's velocity step (1..127) of the arrow keys.
uint8_t GetNudgeVelocity();
