// The pump takes messages without waiting, so long work never stalls on
// it, and at most six passes, so a window that keeps invalidating itself
// cannot hold the work up. A WM_QUIT it meets is posted again for the main
// loop and ends the pump.
#include "ui/toolkit/modal_loops.h"

#include <cstdlib>

#include "core/ui_hooks.h"
#include "platform/draw/port.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

IdleCallback gIdleCallback = nullptr;
int32_t gRadioValue = 0;
int32_t gDialogEditWords[4] = {};
int32_t gDialogEditStacked = 0;
int32_t gDialogEditStack[kDialogEditDepth] = {};
int32_t gDialogEditHeight = 0;

namespace {

constexpr int kPumpPasses = 6;
constexpr int kPaintsPerPass = 8;
constexpr int kFrameGoneExitCode = 2;

enum class Taken { kNone, kMessage, kQuit };

// Takes one waiting message of the range (0, 0: any) and dispatches it.
Taken DispatchOne(UINT low, UINT high) {
  MSG message;
  if (!PeekMessage(&message, 0, low, high, PM_REMOVE)) return Taken::kNone;
  if (message.message == WM_QUIT) {
    WinRepostQuit(message);
    return Taken::kQuit;
  }
  gProgram.TranslateAndDispatchMessage(&message);
  return Taken::kMessage;
}

// One input message: keys first, then the mouse.
Taken DispatchOneInput() {
  const Taken key = DispatchOne(WM_KEYFIRST, WM_KEYLAST);
  return key != Taken::kNone ? key : DispatchOne(WM_MOUSEFIRST, WM_MOUSELAST);
}

// A pass that takes every kind: false when the pump is to stop.
bool PumpEverythingPass() {
  const Taken any = DispatchOne(0, 0);
  if (any != Taken::kMessage) return false;
  const HWND frame = gProgram.GetFrameWindow();
  if (frame != 0 && !IsWindow(frame)) std::exit(kFrameGoneExitCode);
  if (DispatchOneInput() == Taken::kQuit) return false;
  for (int i = 0; i < kPaintsPerPass; ++i) {
    const Taken paint = DispatchOne(WM_PAINT, WM_PAINT);
    if (paint == Taken::kQuit) return false;
    if (paint == Taken::kNone) break;
  }
  return true;
}

// A pass over the kinds still named in flags (bits of kinds found empty
// are cleared): false when the pump is to stop.
bool PumpSelectedPass(uint16_t& flags) {
  if (flags & kPumpPaint) {
    const Taken paint = DispatchOne(WM_PAINT, WM_PAINT);
    if (paint == Taken::kQuit) return false;
    if (paint == Taken::kNone) flags = uint16_t(flags & ~kPumpPaint);
  }
  if (flags & kPumpActivation) {
    Taken activation = DispatchOne(WM_ACTIVATE, WM_ACTIVATE);
    if (activation == Taken::kNone) activation = DispatchOne(WM_CHILDACTIVATE, WM_CHILDACTIVATE);
    if (activation == Taken::kQuit) return false;
    if (activation == Taken::kNone) flags = uint16_t(flags & ~kPumpActivation);
  }
  Taken input = Taken::kNone;
  if (flags & kPumpInput) input = DispatchOneInput();
  if (input == Taken::kQuit) return false;
  return input == Taken::kMessage || (flags & (kPumpPaint | kPumpActivation)) != 0;
}

void IgnoreIdle() {}

}  // namespace

void PumpMessages(uint16_t flags) {
  const uint8_t beepPending = gBeepPending;
  gBeepPending = 1;
  for (int pass = 0; pass < kPumpPasses && !gQuitRequested; ++pass) {
    const bool more = flags == kPumpEverything ? PumpEverythingPass() : PumpSelectedPass(flags);
    if (!more) break;
  }
  gBeepPending = beepPending;
}

void RunPendingMessages(int limit) {
  for (int i = 0; i < limit; ++i) {
    if (DispatchOne(0, 0) != Taken::kMessage) return;
  }
}

void PumpMessagesKeepPort(uint16_t flags) {
  const EventRecord event = gEventRecord;
  TbPort* const port = TbPortCurrentGet();
  PumpMessages(flags);
  if (port != nullptr) TbPortCurrentSet(port);
  gEventRecord = event;
}

void PumpPaintAndActivation() {
  const IdleCallback idle = gIdleCallback;
  const EventRecord event = gEventRecord;
  gIdleCallback = IgnoreIdle;
  PumpMessages(kPumpPaint | kPumpActivation);
  gIdleCallback = idle;
  gEventRecord = event;
}

void GetFrameClientRect(Rect* out) {
  RECT client{};
  if (!GetClientRect(gProgram.GetFrameWindow(), &client)) client = {};
  *out = Rect{int16_t(client.top), int16_t(client.left), int16_t(client.bottom), int16_t(client.right)};
}

bool TrackMousePress(PressRepeatRoutine repeat, PressHiliteRoutine hilite, intptr_t argument) {
  const HWND window = CurrentPortWindow();
  if (window != 0) SetCapture(window);
  const Point pressedAt = gMousePoint;
  bool inside = true;
  auto show = [&] {
    hilite(argument, inside);
    if (window != 0) WinSurfaceChanged(window, nullptr);
  };
  auto follow = [&] {
    if (IsMouseInScratchRect() == inside) return;
    inside = !inside;
    show();
  };
  show();
  do {
    follow();
    if (inside && repeat != nullptr) repeat(argument);
    UpdateMousePosition();
  } while (IsMouseButtonStillDown());
  // The mouse may have crossed the edge between the last look and the
  // release: the answer is where it was let go.
  follow();
  if (window != 0) ReleaseCapture();
  gMousePoint = pressedAt;
  return inside;
}

intptr_t CallWithSavedUiState(SavedUiStateRoutine routine, intptr_t argument) {
  TbPort* const port = TbPortCurrentGet();
  const int32_t modal = gModalActive;
  const int32_t radio = gRadioValue;
  int32_t words[4];
  for (int i = 0; i < 4; ++i) words[i] = gDialogEditWords[i];
  const int32_t height = gDialogEditHeight;
  if (gDialogEditHeight < kDialogEditDepth) gDialogEditStack[gDialogEditHeight++] = gDialogEditStacked;
  const int32_t stacked = gDialogEditStacked;
  gModalActive = 1;
  const intptr_t result = routine(argument);
  gDialogEditStacked = height < kDialogEditDepth ? gDialogEditStack[height] : stacked;
  gDialogEditHeight = height;
  for (int i = 0; i < 4; ++i) gDialogEditWords[i] = words[i];
  gRadioValue = radio;
  gModalActive = modal;
  if (port != nullptr) TbPortCurrentSet(port);
  return result;
}

int32_t gRadioOffset = 0;

bool IsRadioValueInRange(int32_t first, int32_t last) {
  const int64_t value = gRadioValue;
  return value >= int64_t(first) + gRadioOffset && value <= int64_t(last) + gRadioOffset;
}
