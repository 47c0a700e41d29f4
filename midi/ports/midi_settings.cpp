/*
 * Defines the shared MIDI settings with their start values; all begin at zero except the default
 * device type.
 */
#include "midi/ports/midi_settings.h"

namespace {
constexpr uint8_t kPlatformAudioDevice = 24;
}  // namespace

int32_t gSysexInputBufferSize = 0;
std::atomic<int32_t> gRecordCriteria{0};
uint8_t gDisplayOptions = 0;
uint8_t gDefaultDeviceType = kPlatformAudioDevice;
uint8_t gDefaultPort = 0;
uint8_t gDestinationPopupMask = 0;
uint8_t gMidiOptionByte = 0;
int16_t gNewTrackPortId = 0;
int16_t gMetronomePortId = 0;
