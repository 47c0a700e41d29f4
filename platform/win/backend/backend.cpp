// The choice of backend: a record of the running backend's entries, empty
// for the headless one, so the layer's hooks cost a test of a pointer when
// nothing is shown.
#include "platform/win/backend/backend.h"

#include <atomic>

#include "platform/win/backend/backend_drop.h"
#include "platform/win/backend/backend_ops.h"

namespace {

// Other threads' pumps and compositions look at it.
std::atomic<const WinBackendOps*> gRunning{nullptr};  // null: headless

}  // namespace

bool WinBackendStart(WinBackendKind kind) {
  WinBackendStop();
  if (kind == kWinBackendHeadless) return true;
  const WinBackendOps* ops = WinSdlBackendOps();
  if (!ops->start()) return false;
  gRunning = ops;
  return true;
}

void WinBackendStop() {
  const WinBackendOps* ops = gRunning.exchange(nullptr);
  if (ops != nullptr) ops->stop();
}

WinBackendKind WinBackendRunning() { return gRunning == nullptr ? kWinBackendHeadless : kWinBackendSdl; }

bool WinBackendBeep(uint32_t milliseconds) {
  const WinBackendOps* ops = gRunning;
  return ops != nullptr && ops->beep(milliseconds);
}

void WinBackendPoll() {
  if (const WinBackendOps* ops = gRunning) ops->poll();
}

uint64_t WinBackendNextPollUs() {
  const WinBackendOps* ops = gRunning;
  return ops == nullptr ? UINT64_MAX : ops->nextPollUs();
}

void WinBackendFrame(DrawSurface* desktop, const cairo_region_t* changed) {
  if (const WinBackendOps* ops = gRunning) ops->frame(desktop, changed);
}

void WinBackendClipboardPut(const std::string& text) {
  if (const WinBackendOps* ops = gRunning) ops->clipboardPut(text);
}

bool WinBackendClipboardGet(std::string* text) {
  const WinBackendOps* ops = gRunning;
  return ops != nullptr && ops->clipboardGet(text);
}

bool WinBackendDropFiles(const std::vector<std::string>& paths, POINT screen) {
  if (const WinBackendOps* ops = gRunning) return ops->dropFiles(paths, screen);
  return WinDropFiles(paths, screen);
}
