// For one test, device type 24 stands for an audio driver in the engine's
// slot 0, so that outputs of that type count as audio outputs; the
// engine's hooks come back when the test's scope ends.
#pragma once
#include <cstdint>

#include "model/audio_hooks.h"

class AudioDriverForTest {
 public:
  static constexpr uint8_t kType = 24;
  AudioDriverForTest() : saved_(gAudioEngine) {
    gAudioEngine.GetTrackOutputDriver = [](int32_t slot) {
      return slot == 0 ? reinterpret_cast<AudioDriverOps*>(const_cast<uint8_t*>(&kTypeByte)) : nullptr;
    };
    gAudioEngine.AudioDriverDeviceType = [](const AudioDriverOps* driver) {
      return *reinterpret_cast<const uint8_t*>(driver);
    };
  }
  ~AudioDriverForTest() { gAudioEngine = saved_; }
  AudioDriverForTest(const AudioDriverForTest&) = delete;
  AudioDriverForTest& operator=(const AudioDriverForTest&) = delete;

 private:
  static constexpr uint8_t kTypeByte = kType;
  AudioEngineHooks saved_;
};
