// The Toolbox-style services over windows and input that the program's
// classic-shaped code calls: the event record and its modifier keys, the
// mouse button, and showing, hiding and handing messages of the window of
// a graphics port. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// An event in the Toolbox's form: its kind, its message word, when it came
// (milliseconds, as GetMessageTime counts them), where the mouse was (screen
// coordinates) and the modifier keys.
struct EventRecord {
  uint16_t what;
  uint32_t message;
  uint32_t when;
  Point where;
  uint16_t modifiers;
};

// Modifier bits with their classic values. The button bit is set while the
// mouse button is up, as the Toolbox has it. A PC keyboard has Ctrl where
// the classic one has the command key and Alt for the option key; no key
// stands for the classic control key, so the right button held stands for
// it, as a control-click is the classic secondary click.
constexpr uint16_t kModifierActive = 0x0001;
constexpr uint16_t kModifierButtonUp = 0x0080;
constexpr uint16_t kModifierCommand = 0x0100;
constexpr uint16_t kModifierShift = 0x0200;
constexpr uint16_t kModifierCapsLock = 0x0400;
constexpr uint16_t kModifierOption = 0x0800;
constexpr uint16_t kModifierControl = 0x1000;

// The event record of a message: its number as the kind, its wParam as the
// message word, its time and position, and the modifiers from the key state
// as of the last message taken (GetKeyState).
void TbEventRecordFill(const MSG* message, EventRecord* out);
// Whether a mouse button (left, right or middle) is down now.
bool TbMouseButtonDown();

// The port's window takes its messages through proc from now on; nothing
// for a port of no window.
void TbWindowProcSet(TbPort* port, WNDPROC proc);
// Shows the port's window without activating it, or hides it.
void TbWindowShow(TbPort* port);
void TbWindowHide(TbPort* port);
