// STAND-IN(editors): until the editors fill gClipboardEditorHooks, no lane
// gives a key, so a copy made in a lane keeps no automation, no pane shows a
// mixer channel or holds automation to paste into, and random
// velocities are drawn over the whole range of sounding velocities.
#include "commands/clipboard_editor_hooks.h"
#include "core/hook_slots.h"
#include "model/audio_records.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kSoftestSounding = 1, kLoudest = 127;

OSErr KeepNoLaneAutomationStandIn(Handle record) {
  if (AudioChannelData* data = AudioChannelDataOf(record)) data->automation = 0;
  return noErr;
}
uint8_t NoLaneMixerChannelStandIn() { return 0; }
Handle NoLaneAutomationOwnerStandIn() { return 0; }
void WholeVelocityRangeStandIn(int32_t* low, int32_t* high) {
  *low = kSoftestSounding;
  *high = kLoudest;
}

constexpr auto kClipboardEditorSlots = [](auto&& slot) {
  slot("KeepLaneAutomation", &ClipboardEditorHooks::KeepLaneAutomation, KeepNoLaneAutomationStandIn);
  slot("LaneMixerChannel", &ClipboardEditorHooks::LaneMixerChannel, NoLaneMixerChannelStandIn);
  slot("LaneAutomationOwner", &ClipboardEditorHooks::LaneAutomationOwner, NoLaneAutomationOwnerStandIn);
  slot("RandomVelocityRange", &ClipboardEditorHooks::RandomVelocityRange, WholeVelocityRangeStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(ClipboardEditorHooks, gClipboardEditorHooks, kClipboardEditorSlots);
