// Finding a MIDI device of the platform layer by its name, as the tests that
// play through the loopback ports do.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/midi.h"

// The device number of the output named `name`, or -1 when none has it.
inline int32_t OutputNumber(const char* name) {
  for (uint32_t n = 0; n < midiOutGetNumDevs(); ++n) {
    MidiOutCaps caps{};
    if (midiOutGetDevCapsA(n, &caps, sizeof(caps)) == MMSYSERR_NOERROR && std::strcmp(caps.name, name) == 0) {
      return int32_t(n);
    }
  }
  return -1;
}

// The device number of the input named `name`, or -1 when none has it.
inline int32_t InputNumber(const char* name) {
  for (uint32_t n = 0; n < midiInGetNumDevs(); ++n) {
    MidiInCaps caps{};
    if (midiInGetDevCapsA(n, &caps, sizeof(caps)) == MMSYSERR_NOERROR && std::strcmp(caps.name, name) == 0) {
      return int32_t(n);
    }
  }
  return -1;
}
