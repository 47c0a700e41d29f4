/*
 * Measures the screen and keeps what depends on it in step: the column buffers, the depth, the
 * deep-display bit and the frame class's background brush. InitDisplayInfo runs the whole
 * measurement and calls UpdateScreenBounds, which remakes the buffers only when the width differs
 * from the one they were made for. The brush is separate and follows the colour scheme, so it
 * needs the frame window and the scheme's colour table to exist.
 */
#include "ui/screen_display.h"

#include <cstdlib>

#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "platform/win/manager/window.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

Rect gScreenRect = {0, 0, 0, 0};
uint8_t* gColumnBuffer = nullptr;
uint8_t* gColumnBuffers[kColumnBufferCount] = {};
uint8_t gEditorDisplayOptions = 0;
HBRUSH gClassBackgroundBrush = 0;

namespace {

// No real screen has this width, so the first UpdateScreenBounds makes the buffer.
int16_t gColumnBufferWidth = -1;

// Pointers copied from these globals earlier are dead after this call. The sixteen further buffers
// are left null, so their users must allocate them again; a width of 1920 gives a main buffer of
// 7681 bytes.
void RemakeColumnBuffers(int16_t width) {
  for (uint8_t*& buffer : gColumnBuffers) {
    std::free(buffer);
    buffer = nullptr;
  }
  std::free(gColumnBuffer);
  gColumnBuffer = static_cast<uint8_t*>(std::calloc(size_t(width) * 4 + 1, 1));
  if (gColumnBuffer == nullptr) ShowFatalMemoryError(kErrMemFull);
  gColumnBufferWidth = width;
}

}  // namespace

void UpdateScreenBounds() {
  Rect area{};
  GetMonitorWorkArea(&area, &gScreenRect);
  const auto width = int16_t(gScreenRect.right - gScreenRect.left);
  if (width != gColumnBufferWidth) RemakeColumnBuffers(width);
}

void UpdateClassBackgroundBrush() {
  const HWND frame = gProgram.GetFrameWindow();
  if (frame == 0 || gSchemeColorTable == 0) return;
  const HBRUSH brush = CreateSolidBrush(SchemeColorRef(kFrameBackgroundColour));
  // The new brush is installed before the old one is deleted, so the class never refers to a
  // deleted brush. Only brushes made here are deleted, not the one the class was registered with.
  SetClassLongPtr(frame, GCLP_HBRBACKGROUND, brush);
  if (gClassBackgroundBrush != 0) DeleteObject(gClassBackgroundBrush);
  gClassBackgroundBrush = brush;
}

void InitDisplayInfo() {
  // Cleared first and set again below only for more than one bit per pixel, so a change to a
  // shallower display takes the bit away.
  gOptionBits = uint8_t(gOptionBits & ~kOptionDeepDisplay);
  if (gGraphicEditorWindow != nullptr) SetPortToWindow(gGraphicEditorWindow);
  UpdateScreenBounds();
  gScratchRect = gScreenRect;
  gEditorDisplayOptions |= kEditorDisplaySetUp;
  gScreenDepth = GetDisplayBitsPerPixel();
  if (gScreenDepth > 1) gOptionBits |= kOptionDeepDisplay;
}
