// STAND-IN(windows): until the windows fill gRenderProgress, a render shows
// no progress and is never stopped, no key is held, and there are no
// messages to handle and no idle updates to run.
#include "audio/render/render_progress.h"
#include "core/hook_slots.h"
#include "platform/status.h"

namespace {

OSErr BeginProgressStandIn(int16_t, int64_t) { return noErr; }
OSErr UpdateProgressStandIn(int64_t) { return noErr; }
void EndProgressStandIn() {}
bool IdleKeyDownStandIn() { return false; }
void PumpMessagesStandIn() {}
void RunIdleUpdatesStandIn() {}

constexpr auto kRenderProgressSlots = [](auto&& slot) {
  slot("BeginProgress", &RenderProgressHooks::BeginProgress, BeginProgressStandIn);
  slot("UpdateProgress", &RenderProgressHooks::UpdateProgress, UpdateProgressStandIn);
  slot("EndProgress", &RenderProgressHooks::EndProgress, EndProgressStandIn);
  slot("IdleKeyDown", &RenderProgressHooks::IdleKeyDown, IdleKeyDownStandIn);
  slot("PumpMessages", &RenderProgressHooks::PumpMessages, PumpMessagesStandIn);
  slot("RunIdleUpdates", &RenderProgressHooks::RunIdleUpdates, RunIdleUpdatesStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(RenderProgressHooks, gRenderProgress, kRenderProgressSlots);
