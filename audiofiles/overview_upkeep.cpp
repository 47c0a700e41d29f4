// Overview upkeep. Patches work on the unpacked channels and store a new
// block: edits are rare beside drawing, which reads the packed block.
#include "audiofiles/overview_upkeep.h"

#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_jobs.h"
#include "core/ui_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "platform/memory.h"

namespace {

// The audio data's overview unpacked; false when it has none (or a damaged
// one, which is then dropped).
bool UnpackedOverview(Handle audioData, std::vector<OverviewChannel>* channels, int16_t* trackChannels) {
  const AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data == nullptr || data->overview == 0) return false;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(data->overview, &size));
  if (bytes != nullptr && UnpackOverviewChannels(bytes, size, channels, trackChannels)) return true;
  // A block that does not unpack is of no use to a patch, so it goes and the next drawing asks for
  // a new one.
  DropTrackOverview(audioData);
  return false;
}

// Replaces the overview with the channels packed; dropped when that fails.
void StorePatchedOverview(Handle audioData, const std::vector<OverviewChannel>& channels) {
  const Handle block = PackOverviewChannels(channels);
  // The old overview still shows the audio before the edit, so without a new block it is dropped
  // rather than kept.
  if (block == 0) {
    DropTrackOverview(audioData);
    return;
  }
  // The stamp is taken from the region table and the current section as they are now. The edit
  // must therefore be in the table already, and the track's section must be the current one, or
  // the patched overview would count as out of date.
  StampOverview(block, OverviewFingerprint(audioData, gCurrentSection));
  AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data->overview != 0) TbHandleDispose(data->overview);
  data->overview = block;
  data->overviewState = kOverviewStateReady;
  RequestWindowUpdate(kKindGraphicEditor);
  RequestWindowUpdate(kKindTracks);
}

// Runs the patch on each unpacked channel, then packs and stores them all as a new block. If a
// build was pending, cancelling it has dropped the overview, and there is nothing left to patch.
template <typename Patch>
void PatchOverview(Handle audioData, Patch patch) {
  if (CancelTrackOverviewBuild(audioData)) return;
  std::vector<OverviewChannel> channels;
  int16_t trackChannels = 0;
  if (!UnpackedOverview(audioData, &channels, &trackChannels)) return;
  for (OverviewChannel& channel : channels) patch(channel);
  StorePatchedOverview(audioData, channels);
}

}  // namespace

// Takes ownership of the overview: it is either stored or disposed of here.
void StoreBuiltOverview(Handle audioData, Handle overview) {
  AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data == nullptr) {
    if (overview != 0) TbHandleDispose(overview);
    return;
  }
  if (overview == 0) {
    // A negative state, such as the -2 of an unreadable format, is kept. An overview already
    // stored stays too.
    if (data->overviewState >= 0) data->overviewState = kOverviewStateNone;
    return;
  }
  // Storing the handle already held must not free it.
  if (data->overview != 0 && data->overview != overview) TbHandleDispose(data->overview);
  data->overview = overview;
  data->overviewState = kOverviewStateReady;
}

// Leaves the ready state with no block, which makes the next drawing ask for a build; the "none"
// state would have the track drawn from its samples.
void DropTrackOverview(Handle audioData) {
  AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data == nullptr) return;
  if (data->overview != 0) TbHandleDispose(data->overview);
  data->overview = 0;
  data->overviewState = kOverviewStateReady;
}

bool CancelTrackOverviewBuild(Handle audioData) {
  if (!IsOverviewJobPending(audioData)) return false;
  // This stops the whole builder, so jobs queued for other tracks are dropped too and asked for
  // again when drawn.
  WaitForOverviewBuilder();
  DropTrackOverview(audioData);
  return true;
}

void OverviewInsertTicks(Handle audioData, int32_t tick, int32_t count) {
  PatchOverview(audioData, [&](OverviewChannel& channel) { InsertOverviewTicks(&channel, tick, count); });
}

// Works on the entries alone, without reading samples.
void OverviewDeleteTicks(Handle audioData, int32_t tick, int32_t count) {
  PatchOverview(audioData, [&](OverviewChannel& channel) { DeleteOverviewTicks(&channel, tick, count); });
}

// Rebuilds ticks first to end - 1 and splices them in: first 5 and end 9 build ticks 5 to 8, and
// exactly 4 ticks must come back. Expects the checks RefreshOverviewRange makes beforehand.
void RebuildOverviewRange(Handle audioData, int32_t first, int32_t end) {
  std::vector<OverviewChannel> channels;
  int16_t trackChannels = 0;
  if (!UnpackedOverview(audioData, &channels, &trackChannels)) return;
  const AudioChannelData* data = AudioChannelDataOf(audioData);
  OSErr status = noErr;
  const Handle range = BuildTrackOverview(audioData, first, end - 1, &status);
  std::vector<OverviewChannel> built;
  int16_t builtChannels = 0;
  const bool unpacked = range != 0 && UnpackOverviewChannels(static_cast<const uint8_t*>(TbHandleDeref(range)),
                                                             TbHandleSize(range), &built, &builtChannels);
  if (range != 0) TbHandleDispose(range);
  // A range that no longer matches the channels (or that the audio's end
  // cut short) is no patch: the whole overview is built again when next
  // drawn.
  if (!unpacked || trackChannels != data->format.channels || built.size() != channels.size() ||
      OverviewTickCount(built[0]) != end - first) {
    // For example, ticks 90 to 99 of audio ending at tick 95 come back as 6 ticks instead of 10.
    DropTrackOverview(audioData);
    return;
  }
  // The built channels count from their own tick 1, which lands at first.
  for (size_t c = 0; c < channels.size(); ++c) SpliceOverviewRange(&channels[c], first, built[c]);
  StorePatchedOverview(audioData, channels);
}

void RefreshOverviewRange(Handle audioData, int32_t first, int32_t end) {
  // These bounds keep end - 1 at 1 or more; a last tick of 0 would make BuildTrackOverview run to
  // the audio's end.
  if (first < 1 || end <= first) return;
  if (CancelTrackOverviewBuild(audioData)) return;
  RebuildOverviewRange(audioData, first, end);
}
