// The program's small modal loops: the message pump that long work runs
// between steps, the press loop of custom-drawn buttons, and a call made
// with the dialog-editing state put aside. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// What PumpMessages dispatches: paint messages, activation messages, and
// (any of the input bits) one input message per pass. kPumpEverything takes
// every kind of message.
constexpr uint16_t kPumpPaint = 0x40;
constexpr uint16_t kPumpActivation = 0x100;
constexpr uint16_t kPumpInput = 0x1E;
constexpr uint16_t kPumpEverything = 0xFFFF;

// While it is set, the frame turns key presses into characters for it
// instead of dispatching them.
using IdleCallback = void (*)();
extern IdleCallback gIdleCallback;

// Runs at most six passes over the waiting messages of the kinds the flags
// name, holding gBeepPending; stops at once when the program is asked to
// quit. Not re-entrant.
void PumpMessages(uint16_t flags);
// Dispatches at most `limit` waiting messages of any kind, in the order they
// wait; a quit met on the way is left for the main loop.
void RunPendingMessages(int limit);
// PumpMessages with the current event record and drawing port kept.
void PumpMessagesKeepPort(uint16_t flags);
// Lets windows repaint and activate with no idle callback in the way.
void PumpPaintAndActivation();
// The client rectangle of the frame window (0, 0, 0, 0 before there is one).
void GetFrameClientRect(Rect* out);

// Follows a press of the mouse on gScratchRect until the button is
// released: hilite (argument, true) while the mouse is inside, (argument,
// false) while it is outside, and repeat (argument) on every pass inside
// when given. gMousePoint is the same afterwards. Returns whether the
// button was released inside.
using PressRepeatRoutine = void (*)(intptr_t argument);
using PressHiliteRoutine = void (*)(intptr_t argument, bool inside);
bool TrackMousePress(PressRepeatRoutine repeat, PressHiliteRoutine hilite, intptr_t argument);

// The dialog-editing state of the dialog being edited: the chosen radio
// button, four further words, and the word that each nested call pushes on
// a stack of kDialogEditDepth (the stack's height is the word after it).
constexpr int kDialogEditDepth = 4;
extern int32_t gRadioValue;
// Radio groups: gRadioOffset is added to a group's first and last values.
extern int32_t gRadioOffset;
// True when gRadioValue lies in first + gRadioOffset .. last + gRadioOffset.
bool IsRadioValueInRange(int32_t first, int32_t last);
extern int32_t gDialogEditWords[4];
extern int32_t gDialogEditStacked;
extern int32_t gDialogEditStack[kDialogEditDepth];
extern int32_t gDialogEditHeight;
// Calls the routine with the argument as a modal operation (gModalActive
// 1), with the current port, gModalActive and the dialog-editing state put
// back afterwards; returns the routine's result.
using SavedUiStateRoutine = intptr_t (*)(intptr_t argument);
intptr_t CallWithSavedUiState(SavedUiStateRoutine routine, intptr_t argument);
