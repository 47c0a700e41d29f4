// The cursor goes to the window layer, which records it on the headless
// desktop. A program cursor is looked up in the program's
// resources first and in the system's second, so that the program can give
// a standard cursor its own look.
#include "ui/toolkit/cursors.h"

#include "platform/win/manager/cursor.h"

namespace {

// The program's own resources, as LoadCursor takes them.
constexpr HINSTANCE kProgramInstance = 1;

HCURSOR ProgramCursor(int16_t id) { return LoadCursor(kProgramInstance, uint16_t(id)); }

HCURSOR CursorOfKind(int16_t n) {
  switch (n) {
    case kCursorArrow: return LoadCursor(0, IDC_ARROW);
    case kCursorIBeam: return LoadCursor(0, IDC_IBEAM);
    case 5: return ProgramCursor(502);
    case kCursorNotAllowed: return LoadCursor(0, IDC_NO);
    case kCursorWait: return LoadCursor(0, IDC_WAIT);
    case kCursorHand:
    case 10: return LoadCursor(0, IDC_HAND);
    case kCursorSizeDiagonal: return LoadCursor(0, IDC_SIZENWSE);
    case 17: return ProgramCursor(506);
    default: break;
  }
  if (n >= kFirstBusyCursor && n <= kLastBusyCursor) return LoadCursor(0, IDC_WAIT);
  const HCURSOR own = ProgramCursor(n);
  return own != 0 ? own : LoadCursor(0, uint16_t(n));
}

}  // namespace

OSErr SetCursorKind(int16_t n) {
  const HCURSOR cursor = CursorOfKind(n);
  if (cursor == 0) {
    SetCursor(LoadCursor(0, IDC_ARROW));
    return kErrFileNotFound;
  }
  SetCursor(cursor);
  return noErr;
}

void ShowArrowCursor() {
  while (ShowCursor(true) < 0) {
  }
  SetCursor(LoadCursor(0, IDC_ARROW));
}
