// STAND-IN(audio): the region streams, stream positions and live re-sync
// are being built: a node plays no regions (its stream ends at once), and
// the stop and edit paths have nothing to wait for.
#include "audio/channel_node.h"
#include "audio/region_stream.h"
#include "audio/stream_positions.h"

void SetNodeSamplePositions(int32_t, AudioChannelNode*, int32_t, PositionRecord*, PositionRecord*, float) {}
int64_t WrapReadPosition(AudioChannelNode* node, int32_t half, uint32_t, int32_t) {
  return node->halfRegionPosition[half & 1];
}
bool SecondsElapsed(int32_t) { return true; }
void StopNodeStream(AudioChannelNode*, bool) {}
void StopAllStreams() {}
void WaitStreamIdle(AudioChannelNode*, uint32_t) {}
OSErr LiveTrackEdit(int32_t, uint8_t) { return noErr; }
