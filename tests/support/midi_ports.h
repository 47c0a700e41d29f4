// Finding a MIDI device of the platform layer by its name, as the tests that
// play through the loopback ports do.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/midi.h"

// The number of the device named `name` among `count` devices whose
// capabilities `getCaps` reads, or -1 when none has it.
template <typename Caps>
int32_t DeviceNumber(uint32_t count, MidiResult (*getCaps)(uint32_t, Caps*, uint32_t), const char* name) {
  for (uint32_t n = 0; n < count; ++n) {
    Caps caps{};
    if (getCaps(n, &caps, sizeof(caps)) == MMSYSERR_NOERROR && std::strcmp(caps.name, name) == 0) return int32_t(n);
  }
  return -1;
}

inline int32_t OutputNumber(const char* name) { return DeviceNumber(midiOutGetNumDevs(), midiOutGetDevCapsA, name); }
inline int32_t InputNumber(const char* name) { return DeviceNumber(midiInGetNumDevs(), midiInGetDevCapsA, name); }
