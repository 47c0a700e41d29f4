// STAND-IN(audio): the region streams, stream positions and live re-sync
// are being built: a node plays no regions (its stream ends at once), and
// the stop and edit paths have nothing to wait for.
#include "audio/channel_node.h"
#include "audio/region_stream.h"
#include "audio/stream_positions.h"

OSErr InitNodeStream(const PositionRecord*, AudioChannelNode* node, AudioDriverOps*, int32_t, int32_t, int32_t, bool) {
  node->finished.store(1);
  return noErr;
}
OSErr SetupNodeReader(AudioChannelNode*, int32_t, double, int32_t engineBits, int32_t, int32_t, bool) {
  return engineBits == 0 ? kErrParam : noErr;
}
int32_t SeekRegionStream(AudioChannelNode*, Handle, int64_t, int32_t) { return 1; }
void SetNodeRegion(AudioChannelNode* node, AudioRegion* region) {
  node->currentRegion = region;
  node->hasRegions = 0;
}
void WrapFillPosition(AudioChannelNode*, int32_t, int32_t) {}
int32_t FetchStreamBlock(AudioChannelNode* node, int32_t, WorkerNode*, WorkerNode*) {
  node->finished.store(1);
  return 1;
}
int32_t FetchStreamBlockBackward(AudioChannelNode* node, int32_t) {
  node->finished.store(1);
  return 1;
}
int32_t FetchStream(AudioChannelNode* node, int32_t, WorkerNode*) {
  node->finished.store(1);
  return 1;
}
void InitNodeLevels(AudioChannelNode*, AudioDriverOps*, int32_t, int32_t, PositionRecord*, double, bool) {}
void AttachRegionsToNode(AudioChannelNode*, Handle) {}
void SelectNodeTrack(AudioChannelNode*) {}
Handle GetTrackAudioStream(AudioChannelData*) { return 0; }
void ReleaseNodeReader(AudioChannelNode*, bool) {}
void ReleaseRegionMemory(AudioChannelData*, Handle) {}
void ReleaseTrackStream(AudioChannelNode*, AudioChannelData*, int32_t) {}

void SetNodeSamplePositions(int32_t, AudioChannelNode*, int32_t, PositionRecord*, PositionRecord*, float) {}
int64_t WrapReadPosition(AudioChannelNode* node, int32_t half, uint32_t, int32_t) {
  return node->halfRegionPosition[half & 1];
}
bool SecondsElapsed(int32_t) { return true; }
void StopNodeStream(AudioChannelNode*, bool) {}
void StopAllStreams() {}
void WaitStreamIdle(AudioChannelNode*, uint32_t) {}
OSErr LiveTrackEdit(int32_t, uint8_t) { return noErr; }
