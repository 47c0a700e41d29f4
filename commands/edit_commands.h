// The editing commands of the Edit and Options menus as the menu bar
// reaches them, and the checks they share.
#pragma once
#include <cstdint>

#include "platform/status.h"

OSErr DoEditMenuCommand(int16_t item);
// An Options item; `fromKey` when a key command runs it.
void RunOptionsCommand(int16_t item, int16_t fromKey);
void ExpandCommand(int16_t item);
// Chooses the target of the edit commands from the front window and gives
// its kind (0 none); mode 1 as a menu command asks.
int16_t GetEditFocusKind(int16_t mode);
// True when a time range is selected; otherwise "Nothing Selected!" shows.
bool RequireTimeSelection();
// Puts the events of the section that the current track's reference plays,
// from its tick 1 over the length, into the current track at the time; the
// track's event list may move.
void ExpandSubsectionEvent(uint16_t referenceWord, int32_t time, int32_t length);
// The "Nudging" dialog (544).
void RunNudgingDialog();
// The "Drum Set Editor" dialog (537).
void RunDrumSetEditor();
// "Continuous Audio Data" on an automation lane of the graphic editor (its
// lane kind, and the effect parameter or send of the lane): the lane's
// automation over the time selection set to `from` (mode 0), added to (1),
// scaled by percent (2) or replaced by a ramp from `from` to `to` (3). A
// negative `from` starts from the lane's value at the selection start.
void ChangeAutomationData(uint8_t laneKind, int32_t parameter, int16_t mode, double from, double to);
// The walkers' event filters for input: any note first, then any event.
void InstallInputEventFilter();
