// The track audio accessors. An audio data block counts as holding regions
// only when it is a whole AudioChannelData whose region table holds at least
// one whole record.
#include "audiofiles/track_audio.h"

#include "audiofiles/audio_edit_commands.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "platform/memory.h"

namespace {
Handle WithRegions(Handle data) {
  const AudioChannelData* channel = AudioChannelDataOf(data);
  if (channel == nullptr) return 0;
  const Handle table = channel->regions;
  return table != 0 && TbHandleSize(table) >= kRegionSize ? data : 0;
}
}  // namespace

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
