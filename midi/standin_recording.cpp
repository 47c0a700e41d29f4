// STAND-IN(recording): recording's defaults until recording is built. A
// record request starts no pass (its end procedure returns the transport to
// rest), and with no record buffer a received SysEx is kept in the
// destination's SysEx buffer when it fits there, and dropped otherwise.
#include "midi/recording.h"

#include <cstring>

#include "midi/input_queues.h"
#include "midi/sync_input.h"

void StartRecordingRoutine() {}

void RecordReceivedSysEx(MidiInputQueue* destination, const uint8_t* bytes, int32_t count) {
  if (destination == nullptr || destination->sysexBuffer == nullptr || count <= 0) return;
  if (count > destination->sysexCapacity) return;
  std::memcpy(destination->sysexBuffer, bytes, size_t(count));
}

// The tempo list belongs to the record buffer, which does not exist yet:
// there is no list to append to.
OSErr RecordTempoChange(int32_t, uint16_t) { return noErr; }
