// The engine's song with a ramp for track C to play: file frame i holds
// i / 2^20, so the capture tells which file frame sounded at every frame
// (the master halves it; the output is centred at unity). The halves are
// small, so that the song turns many of them within a bar.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "audio/streams/region_stream.h"
#include "tests/audio/engine_song.h"

constexpr double kRampStep = 1.0 / 1048576.0;
constexpr int32_t kRampHalfBytes = 16384;

class RampSong : public EngineSong {
 protected:
  void SetUp() override {
    savedHalfBytes_ = gPlaybackBufferBytes;
    gPlaybackBufferBytes = kRampHalfBytes;
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    std::vector<uint8_t> ramp(size_t(kSongFrames) * 4);
    for (int64_t i = 0; i < kSongFrames; ++i) {
      const float v = float(double(i) * kRampStep);
      std::memcpy(ramp.data() + i * 4, &v, 4);
    }
    ramp_ = WriteAudioFile("ramp.wav", kFileTypeWave, 1, kDeviceRate, 32, FourCC("23lf"), ramp);
  }
  void TearDown() override {
    EngineSong::TearDown();
    gPlaybackBufferBytes = savedHalfBytes_;
  }

  // The ramp's file frame heard at a capture frame of track C.
  static int64_t HeardFrame(int64_t frame) {
    return std::llround(double(CapturedSample(kTrackC, frame, 0)) * 2.0 / kRampStep);
  }
  // The first capture frame in [from, to) where C did not play `expected`
  // (the file frame as a function of the capture frame), or -1.
  static int64_t FirstMismatch(int64_t from, int64_t to, const std::function<int64_t(int64_t)>& expected) {
    for (int64_t f = from; f < to; ++f) {
      if (HeardFrame(f) != expected(f)) return f;
    }
    return -1;
  }
  // Plays the song from its start on the stepped capture device: the node
  // that streams track C, or null (with a failure).
  AudioChannelNode* PlayTrackCStepped() {
    InstallCapture(256, 32, false);
    PlayFromStart();
    AudioChannelNode* node = gPlaying != 0 ? NodeOfTrack(kTrackC) : nullptr;
    if (node == nullptr || node->halfFrames <= 0) {
      ADD_FAILURE() << "track C does not stream";
      return nullptr;
    }
    return node;
  }
  static int64_t Captured() { return gCaptureDevice.capturedFrames.load(std::memory_order_acquire); }
  // The stepped device renders up to capture frame `frames`, or until the
  // engine reports an error.
  static void StepTo(int64_t frames) {
    while (Captured() < frames && gEngineError.load() == 0) StepCaptureBlocks(1);
  }

  FixtureFile ramp_{};

 private:
  int32_t savedHalfBytes_ = 0;
};
