// The program's key commands: a key typed into any of its windows (or a
// transport command of the frame's menus, which arrives as a special key
// code) does what the front window makes of it. Keys arrive as classic
// character codes (1 Home, 3 Enter, 4 End, 8 Backspace, 9 Tab, 11 Page Up,
// 12 Page Down, 13 Return, 27 Escape, 28 to 31 left, right, up, down) with
// the event's modifier word. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/toolbox_windows.h"

// The classic codes the key table names.
constexpr uint8_t kKeyHome = 1, kKeyEnter = 3, kKeyEnd = 4, kKeyHelp = 5, kKeyBackspace = 8, kKeyTab = 9,
                  kKeyPageUp = 11, kKeyPageDown = 12, kKeyReturn = 13, kKeyEscape = 27, kKeyLeft = 28,
                  kKeyRight = 29, kKeyUp = 30, kKeyDown = 31;
// Codes above the characters: the frame's transport commands send them.
constexpr uint8_t kSpecialCue = 141, kSpecialSolo = 167, kSpecialRecord = 168, kSpecialCounterBar = 169,
                  kSpecialMuteOrSolo = 181, kSpecialNothing = 185, kSpecialReturn = 189, kSpecialPlayStop = 202,
                  kSpecialMuteOrSoloAlt = 229, kSpecialSoloAlt = 234;

// The key code a key event's message carries beside its character, in
// bits 8 to 15: the virtual key that typed it, which tells the keypad's
// keys from the main keyboard's.
constexpr uint32_t kEventKeyCodeShift = 8, kEventKeyCodeMask = 0xFF;
// The key code of a key event.
uint8_t EventKeyCode(const EventRecord* event);

// The song position to the next plain marker or cue point after it, or
// backwards to the last one before it (tick 1 when there is none), the
// marker shown in the views.
void LocateToMarker(bool backwards);

// The entry of a typed character: an in-window number being typed takes it
// first, then the front window's key commands.
void DispatchKeyDown(uint16_t character, EventRecord* event);
// A character typed into a window, with its key event (the window
// procedure's entry).
void HandleKeyEvent(uint16_t character, EventRecord* event);
// The key commands for the front window; the character when the key did
// something, 0 when not. keyCode is the key that typed it (0 when not
// known): '/' and '.' act so only from the keypad.
uint16_t HandleWindowKey(uint16_t character, uint16_t modifiers, uint8_t keyCode = 0);
// The codes above the characters; the code when handled, 0 when not.
uint16_t HandleSpecialKeyCode(uint8_t code, uint16_t modifiers);
// A transport command of the frame's menus as its special key code.
void HandleTransportKey(uint8_t key);
