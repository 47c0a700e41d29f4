// Reading and releasing a track's audio data. Handles inside the data are
// 32-bit ids at the start of their 8-byte slots; the plug-in rack slot holds
// a live chain pointer, or a rack handle when flag bit 4 or 5 says so. A
// block smaller than the record is released without reading its fields, and
// region tables are walked in whole records inside their blocks only.
#include "model/track_outputs_audio.h"

#include <cstring>

#include "core/alias_records.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/region_table.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {
// The data's bytes when the block holds the whole record, else null.
uint8_t* AudioDataBytes(Handle data) { return reinterpret_cast<uint8_t*>(AudioChannelDataOf(data)); }

Handle HandleAt(const uint8_t* bytes, int32_t offset) { return LoadField<Handle>(bytes, offset); }

void DisposeHandleAt(uint8_t* bytes, int32_t offset) {
  Handle h = HandleAt(bytes, offset);
  if (h) TbHandleDispose(h);
  StoreField<Handle>(bytes, offset, 0);
}

// A region's own temporary file goes when no entry of the audio file table
// has it open; its reference block goes in every case.
void ReleaseRegionFile(uint8_t* region) {
  const Handle reference = HandleAt(region, kRegionFileRef);
  if (reference == 0) return;
  if (LoadField<uint16_t>(region, kRegionFlags) & kRegionOwnFile) {
    FileSpec spec = {};
    bool changed = false;
    if (ResolveAliasToSpec(reference, &spec, &changed) == noErr) {
      uint8_t isNew = 0;
      gAudioFilesHooks.FindOpenAudioFile(&spec, &isNew, -1);
      if (isNew) TbFileDelete(&spec);
    }
  }
  TbHandleDispose(reference);
  StoreField<Handle>(region, kRegionFileRef, 0);
}

void ReleaseRegions(Handle table) {
  auto* regions = static_cast<uint8_t*>(TbHandleDeref(table));
  const int32_t count = regions ? TbHandleSize(table) / kRegionSize : 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* region = regions + i * kRegionSize;
    if (LoadField<uint16_t>(region, kRegionFlags) & kRegionPiece) continue;
    ReleaseRegionFile(region);
  }
}
}  // namespace

Handle TrackAudioHandle(const Track* track) {
  return (track->audioFlags & kTrackAudioSecondSlot) ? track->audioData2 : track->audioData;
}

Handle GetTrackAudioHandle() { return TrackAudioHandle(gCurrentTrack); }

float GetAudioDataSampleRate(Handle data) {
  const uint8_t* bytes = AudioDataBytes(data);
  return bytes ? LoadField<float>(bytes, kAudioDataSampleRate) : 0.0f;
}

bool CurrentTrackHasAudio() {
  const uint8_t* bytes = AudioDataBytes(GetTrackAudioHandle());
  return bytes != nullptr && AnyAudioInRegions(HandleAt(bytes, kAudioDataRegions));
}

uint8_t ReleaseAudioData(Handle* data) {
  if (*data == 0) return 0;
  uint8_t result = 0;
  if (uint8_t* bytes = AudioDataBytes(*data)) {
    const Handle regions = HandleAt(bytes, kAudioDataRegions);
    if (regions) ReleaseRegions(regions);
    DisposeHandleAt(bytes, kAudioDataRegions);
    DisposeHandleAt(bytes, kAudioDataAutomation);
    DisposeHandleAt(bytes, kAudioDataOverview);
    DisposeHandleAt(bytes, kAudioDataOverviewAlias);
    uint8_t& flags = bytes[kAudioDataFlags];
    if (flags & kAudioDataSavedRack) {
      Handle rack = HandleAt(bytes, kAudioDataRack);
      gWindows.DisposeSavedRack(&rack);
    } else if (flags & kAudioDataRackHandle) {
      flags &= uint8_t(~kAudioDataRackHandle);
      gPluginHost.RemoveRackPlugins(HandleAt(bytes, kAudioDataRack));
    } else {
      void* chain = nullptr;
      std::memcpy(&chain, bytes + kAudioDataRack, sizeof chain);
      if (chain) {
        result = bytes[kAudioDataChainByte];
        gPluginHost.ReleasePluginChain(*data, chain);
      }
    }
    std::memset(bytes + kAudioDataRack, 0, 8);
  }
  TbHandleDispose(*data);
  *data = 0;
  return result;
}

void ReleaseOutputsAudioData() {
  for (int32_t i = 0; i < OutputRecordCount(); ++i) ReleaseAudioData(&GetOutputRecord(i)->audioData);
}

namespace {
// Releases the data of one slot of the current track (flagged ones only
// when asked) and clears the slot.
Handle ReleaseSlot(Handle data, bool onlyFlagged) {
  const uint8_t* bytes = AudioDataBytes(data);
  if (onlyFlagged && (bytes == nullptr || (bytes[kAudioDataFlags] & kAudioDataReleaseWithTrack) == 0)) {
    return data;
  }
  ReleaseAudioData(&data);
  return data;
}
}  // namespace

void ReleaseTrackAudioIfFlagged() {
  gCurrentTrack->audioData = ReleaseSlot(gCurrentTrack->audioData, true);
  gCurrentTrack->audioData2 = ReleaseSlot(gCurrentTrack->audioData2, true);
}

void ReleaseTrackAudioData() {
  gCurrentTrack->audioData = ReleaseSlot(gCurrentTrack->audioData, false);
  gCurrentTrack->audioData2 = ReleaseSlot(gCurrentTrack->audioData2, false);
}
