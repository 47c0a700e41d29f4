// A standard cursor's handle is its id; a resource cursor's handle carries
// the resource id above kResourceCursorBase, so the two never meet. The
// cursor belongs to the user-interface thread, but nothing stops a worker
// from asking which one shows: the state is atomic.
#include "platform/win/manager/cursor.h"

#include <atomic>

#include "platform/resources.h"

namespace {

constexpr HCURSOR kResourceCursorBase = 0x10000;
constexpr ResType kCursorResource = FourCC("CURS");

std::atomic<HCURSOR> gCurrentCursor{HCURSOR(IDC_ARROW)};
std::atomic<int32_t> gShowCount{0};

bool IsStandardCursor(uintptr_t name) {
  switch (name) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL: case IDC_NO: case IDC_HAND:
    case IDC_APPSTARTING:
      return true;
    default:
      return false;
  }
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, uintptr_t name) {
  if (instance == 0) return IsStandardCursor(name) ? HCURSOR(name) : 0;
  if (name > 0xFFFF) return 0;
  const int16_t id = int16_t(uint16_t(name));
  // The resource stays loaded: others may hold the same block.
  if (TbResourceGet(kCursorResource, id) == 0) return 0;
  return kResourceCursorBase + uint16_t(id);
}

HCURSOR SetCursor(HCURSOR cursor) { return gCurrentCursor.exchange(cursor); }

HCURSOR GetCursor() { return gCurrentCursor.load(); }

int32_t ShowCursor(bool show) { return show ? ++gShowCount : --gShowCount; }
