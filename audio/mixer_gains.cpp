// The nodes of an output are found in the run's tables, which only the
// user-interface thread builds and releases; the values themselves cross
// to the rendering threads through each node's mailbox.
#include "audio/mixer_gains.h"

#include "audio/engine_start.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/mixer_mailbox.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"

namespace {

// The bus node of an aux bus or the master, or null.
AudioChannelNode* BusNodeOfOutput(int32_t outputIndex) {
  const int32_t bus = outputIndex - gMainOutputCount;
  if (bus < 0 || bus > gAuxChannelCount || bus >= kChannelNodeCount) return nullptr;
  return gChannelNodes[bus];
}

}  // namespace

bool EnginePlaysOutput(int32_t outputIndex) {
  const OutputChannel* output = GetOutputRecord(outputIndex);
  return output != nullptr && gEngineRunning.load() != 0 && FindOutputDriver(output->slotType[0]) != nullptr;
}

void PostOutputToEngine(int32_t outputIndex, int32_t page) {
  if (!EnginePlaysOutput(outputIndex)) return;
  OutputChannel* output = GetOutputRecord(outputIndex);
  const OutputLevel level = OutputChannelLevel(output);
  if (outputIndex >= gMainOutputCount) {
    if (AudioChannelNode* bus = BusNodeOfOutput(outputIndex)) PostNodeLevel(bus, level.level, level.pan);
    return;
  }
  const bool sendPage = page >= 1 && page <= kNodeSendCount;
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr || node->internalTrack != 0 || node->outputIndex != outputIndex) continue;
    if (!sendPage) {
      PostNodeLevel(node, level.level, level.pan);
    } else {
      const SendSlot& slot = output->sends[page - 1];
      PostNodeSend(node, page - 1, OutputSendLevel(slot), slot.pan, OutputSendPostFader(slot));
    }
  }
}
