// An audio driver that has only inputs to name, made the default audio
// device for as long as the object lives: channel n is "In n+1", the pair
// it begins "In n+1+n+2".
#pragma once
#include <cstring>
#include <string>

#include "audio/devices/driver_record.h"
#include "midi/ports/midi_settings.h"
#include "model/audio_hooks.h"

// Swaps two audio engine hooks and the default device type on construction and puts them back on
// destruction. In between, a lookup of slot 0 yields this object's record, whose callbacks answer
// the input count and names. The callbacks capture nothing, so they read static members shared
// between objects, and only one object may live at a time.
class NamedInputDriver {
 public:
  NamedInputDriver(uint8_t deviceType, int32_t inputChannels) {
    channels_ = inputChannels;
    ops_.deviceType = deviceType;
    ops_.GetInputChannelCount = [] { return channels_; };
    ops_.GetInputChannelName = [](int32_t channel, int32_t form, Str255 name) {
      const std::string text = form == 1 ? PairName(channel) : ChannelName(channel);
      // The name is a Pascal string: a length byte, then the text with no terminator. For channel
      // 0, form 1 gives 6 and "In 1+2"; another form gives 4 and "In 1".
      name[0] = uint8_t(text.size());
      std::memcpy(name + 1, text.data(), text.size());
    };
    current_ = &ops_;
    // Saved before the hooks are replaced, or the destructor would put back the lambdas below.
    savedDriver_ = gAudioEngine.GetTrackOutputDriver;
    savedType_ = gAudioEngine.AudioDriverDeviceType;
    savedDefault_ = gDefaultDeviceType;
    gAudioEngine.GetTrackOutputDriver = [](int32_t slot) { return slot == 0 ? current_ : nullptr; };
    gAudioEngine.AudioDriverDeviceType = [](const AudioDriverOps* driver) { return driver->deviceType; };
    gDefaultDeviceType = deviceType;
  }
  ~NamedInputDriver() {
    gAudioEngine.GetTrackOutputDriver = savedDriver_;
    gAudioEngine.AudioDriverDeviceType = savedType_;
    gDefaultDeviceType = savedDefault_;
    current_ = nullptr;
  }
  NamedInputDriver(const NamedInputDriver&) = delete;
  NamedInputDriver& operator=(const NamedInputDriver&) = delete;

  static std::string ChannelName(int32_t channel) { return "In " + std::to_string(channel + 1); }
  static std::string PairName(int32_t channel) {
    return "In " + std::to_string(channel + 1) + "+" + std::to_string(channel + 2);
  }

 private:
  static inline int32_t channels_ = 0;
  static inline AudioDriverOps* current_ = nullptr;
  AudioDriverOps ops_{};
  AudioDriverOps* (*savedDriver_)(int32_t) = nullptr;
  uint8_t (*savedType_)(const AudioDriverOps*) = nullptr;
  uint8_t savedDefault_ = 0;
};
