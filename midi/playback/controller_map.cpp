// The map of controllers to the outputs they change, rebuilt only when the
// outputs table changed. Every index it hands out is bounded by the records
// the table's block really holds when the map was checked.
#include "midi/playback/controller_map.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"

namespace {

constexpr int32_t kControllers = 256;  // a damaged record's byte is matched as it stands
constexpr int16_t kNoEntry = -1;

// What a main output contributes to the map; compared whole to notice edits.
struct OutputKey {
  uint8_t slotMask;
  uint8_t type;
  uint8_t port;
  uint8_t channel;
  uint8_t panController;
  uint8_t volumeController;
  bool operator==(const OutputKey& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct MapEntry {
  uint8_t type;
  uint8_t port;
  bool isPan;
  int16_t output;
  int16_t next;  // the next entry of the same bucket, in output order
};

struct ControllerMap {
  const OutputChannel* table = nullptr;
  int32_t outputs = 0;
  OutputKey keys[kMaxMainOutputs];
  // Bucket heads by controller and channel, and each bucket's last entry.
  int16_t head[kControllers * kMidiChannelCount];
  int16_t tail[kControllers * kMidiChannelCount];
  MapEntry entries[2 * kMaxMainOutputs];
  int32_t entryCount = 0;
};
ControllerMap gMap;

OutputKey KeyOf(const OutputChannel& output) {
  return {output.slotMask,         output.slotType[0], output.slotPort[0], uint8_t(output.slotChannel[0] & 0x0F),
          output.panController, output.volumeController};
}

int32_t Bucket(uint8_t controller, int32_t channel) { return controller * kMidiChannelCount + channel; }

void AddEntry(const OutputKey& key, int32_t output, uint8_t controller, bool isPan) {
  const int32_t bucket = Bucket(controller, key.channel);
  const auto index = int16_t(gMap.entryCount++);
  gMap.entries[index] = {key.type, key.port, isPan, int16_t(output), kNoEntry};
  gControllerMapSummary.channelsOf[controller] |= uint16_t(1u << key.channel);
  if (gMap.tail[bucket] == kNoEntry) {
    gMap.head[bucket] = index;
  } else {
    gMap.entries[gMap.tail[bucket]].next = index;
  }
  gMap.tail[bucket] = index;
}

void Rebuild(const OutputChannel* table, int32_t outputs) {
  gMap.table = table;
  std::fill(std::begin(gControllerMapSummary.channelsOf), std::end(gControllerMapSummary.channelsOf), 0);
  gMap.outputs = outputs;
  gMap.entryCount = 0;
  std::fill(std::begin(gMap.head), std::end(gMap.head), kNoEntry);
  std::fill(std::begin(gMap.tail), std::end(gMap.tail), kNoEntry);
  for (int32_t i = 0; i < outputs; ++i) {
    const OutputKey key = KeyOf(table[i]);
    gMap.keys[i] = key;
    if ((key.slotMask & 0x01) == 0) continue;
    // The pan controller is asked first, so a volume controller equal to it
    // adds nothing.
    AddEntry(key, i, key.panController, true);
    if (key.volumeController != key.panController) AddEntry(key, i, key.volumeController, false);
  }
}

bool StillMatches(const OutputChannel* table, int32_t outputs) {
  if (table != gMap.table || outputs != gMap.outputs) return false;
  for (int32_t i = 0; i < outputs; ++i) {
    if (!(KeyOf(table[i]) == gMap.keys[i])) return false;
  }
  return true;
}

// No outputs table lies at the summary's own address.
const OutputChannel* NotChecked() { return reinterpret_cast<const OutputChannel*>(&gControllerMapSummary); }

void Check() {
  gControllerMapSummary.checkedOutputs = gOutputs;
  const int32_t outputs = std::clamp(std::min(gMainOutputCount, OutputRecordCount()), 0, kMaxMainOutputs);
  const OutputChannel* table = outputs > 0 ? gOutputs : nullptr;
  if (!StillMatches(table, outputs)) Rebuild(table, outputs);
}

}  // namespace

ControllerMapSummary gControllerMapSummary = {NotChecked(), {}};

void RecheckControllerMap() { gControllerMapSummary.checkedOutputs = NotChecked(); }

OutputChannel* FindControllerOutput(int32_t deviceType, int32_t port, int32_t channel, uint8_t controller,
                                    bool* isPan) {
  // A table that moved since the check is checked again rather than read
  // through the old address.
  if (gControllerMapSummary.checkedOutputs != gOutputs) Check();
  if (gMap.outputs == 0 || channel < 0 || channel >= kMidiChannelCount) return nullptr;
  for (int16_t e = gMap.head[Bucket(controller, channel)]; e != kNoEntry; e = gMap.entries[e].next) {
    const MapEntry& entry = gMap.entries[e];
    if (entry.type != deviceType || entry.port != port) continue;
    *isPan = entry.isPan;
    return &gOutputs[entry.output];
  }
  return nullptr;
}

OutputChannel* WalkForControllerOutput(int32_t deviceType, int32_t port, int32_t channel, uint8_t controller,
                                       bool* isPan) {
  const int32_t outputs = std::min(gMainOutputCount, OutputRecordCount());
  for (int32_t i = 0; i < outputs; ++i) {
    OutputChannel& output = gOutputs[i];
    const OutputKey key = KeyOf(output);
    if ((key.slotMask & 0x01) == 0 || key.type != deviceType || key.port != port || key.channel != channel) continue;
    if (controller != key.panController && controller != key.volumeController) continue;
    *isPan = controller == key.panController;
    return &output;
  }
  return nullptr;
}
