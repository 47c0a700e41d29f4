// The track audio accessors. An audio data block counts as holding regions
// only when it is a whole AudioChannelData whose region table holds at least
// one whole record.
#include "audiofiles/track_audio.h"

#include "audiofiles/audio_edit_commands.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
// The play flag that says the track's output is switched off; the engine
// then leaves its level automation alone.
constexpr uint8_t kPlayFlagOutputOff = 0x08;

void NoNodeToReach(AudioChannelNode*, uint8_t) {}

Handle WithRegions(Handle data) {
  const AudioChannelData* channel = AudioChannelDataOf(data);
  if (channel == nullptr) return 0;
  const Handle table = channel->regions;
  return table != 0 && TbHandleSize(table) >= kRegionSize ? data : 0;
}
}  // namespace

AudioNodeHooks gAudioNodeHooks = {NoNodeToReach};

Handle GetTrackAudioData(Track* track) {
  if (track == nullptr) track = gCurrentTrack;
  return track ? WithRegions(track->audioData) : 0;
}

Handle GetCurrentAudioData() { return gCurrentTrack ? WithRegions(GetTrackAudioHandle()) : 0; }

bool IsCurrentTrackAudio(Track* track) {
  if (track == nullptr) track = gCurrentTrack;
  return track != nullptr && track->kind == kTrackKindAudio && GetTrackAudioData(track) != 0;
}

bool CurrentTrackHasRegions() { return IsCurrentTrackAudioOrRouted() && GetTrackAudioData(nullptr) != 0; }

AudioChannelNode* GetChannelAudioNode(Handle audioData) {
  int32_t size = 0;
  const void* data = audioData != 0 ? TbHandleDerefSized(audioData, &size) : nullptr;
  if (data == nullptr || size < kAudioDataSize) return nullptr;
  const uint64_t node = LoadField<uint64_t>(data, offsetof(AudioChannelData, node));
  return reinterpret_cast<AudioChannelNode*>(uintptr_t(node));
}

void SetAudioNodeFlags(const OutputChannel* output, uint8_t flags) {
  if (gCurrentTrack == nullptr) return;
  AudioChannelNode* node = GetChannelAudioNode(GetTrackAudioHandle());
  if (node == nullptr) return;
  flags &= uint8_t(~kPlayFlagOutputOff);
  // Outside the section that plays, no track of it is heard.
  if (gCurrentSection == nullptr || (gCurrentSection->playFlags & kSectionAudioPlaying) == 0) {
    flags &= uint8_t(~kTrackAudible);
  }
  if (output == nullptr) {
    const int32_t index = GetTrackOutputIndex();
    output = index >= 0 ? GetOutputRecord(index) : nullptr;
  }
  if (output != nullptr && (output->flags & kOutputMadeByInit) == 0) flags |= kPlayFlagOutputOff;
  gAudioNodeHooks.StoreNodePlayFlags(node, flags);
}
