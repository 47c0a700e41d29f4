// The soft-synth port block of a document over arbitrary bytes, read as
// either record size: a block that is not whole records leaves the table
// empty; one that is becomes the table, whose every lookup stays inside it,
// and which a save writes back as the bytes it came from (run-time words
// cleared).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/bytes.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_service.h"
#include "plugins/synth_ports.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

KESTEL_FUZZ_TARGET(synth_port_block_fuzz) {
  static const bool started = TbLayerInit(0x47) == noErr;
  Check(started);
  if (size < 1) return 0;
  const int32_t version = (data[0] & 1) != 0 ? kSynthPortRecordVersion : kSynthPortRecordVersion - 1;
  const int32_t stored = StoredSynthPortSize(version);
  Handle block = 0;
  Check(TbHandleFromBytes(data + 1, &block, int32_t(size - 1)) == noErr && block != 0);
  const OSErr status = ReadSynthPorts(block, version);
  const int32_t records = int32_t(size - 1) / stored;
  if ((size - 1) % size_t(stored) != 0) {
    Check(status == kErrRecordBadSize && gSynthPortCount == 0);
    return 0;
  }
  Check(status == noErr && gSynthPortCount == records);
  for (int32_t i = 0; i < gSynthPortCount; ++i) {
    const SynthPort* port = SynthPortAt(i);
    Check(port->ring == nullptr && port->instance == nullptr);
    uint8_t name[64] = {};
    GetSynthPortName(int32_t(port->number), name);
    Check(name[0] <= 31);
    Check(FindSynthPortById(int32_t(port->number), 0) != nullptr);
    GetSynthPortChannelData(port, nullptr);
  }
  Check(CountSynthPorts(true) <= gSynthPortCount);
  OSErr copyStatus = kErrParam;
  const Handle copy = CopySynthPortsForDocument(&copyStatus);
  Check(copyStatus == noErr && TbHandleSize(copy) == records * kSynthPortRecordSize);
  const auto* written = static_cast<const uint8_t*>(TbHandleDeref(copy));
  const int32_t compared = std::min(stored, int32_t(offsetof(SynthPort, ring)));
  // What reading changes: the words at 48 and 56 of an older record become
  // 0, and port 254 is hidden while the metronome has no channel.
  for (int32_t i = 0; i < records; ++i) {
    const uint8_t* from = data + 1 + i * stored;
    const uint8_t* to = written + i * kSynthPortRecordSize;
    const bool metronome = ReadBE32(from + offsetof(SynthPort, number)) == uint32_t(kMetronomeSynthPort);
    for (int32_t at = 0; at < compared; ++at) {
      const bool cleared = stored != kSynthPortRecordSize && ((at >= 48 && at < 52) || (at >= 56 && at < 60));
      if (metronome && at >= 44 && at < 46) continue;
      Check(to[at] == (cleared ? 0 : from[at]));
    }
  }
  if (copy != 0) TbHandleDispose(copy);
  ReadSynthPorts(0, version);
  return 0;
}
