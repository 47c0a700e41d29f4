// Building waveform overviews from a track's samples: for each tick, the
// frames from the tick's sample position to the next tick's (the section's
// tempo map at the track's rate), read through the region table, give the
// lowest and highest level of each channel.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "model/section.h"
#include "platform/files.h"
#include "platform/types.h"

// What a build reads: the region table, the samples' layout and the tempo
// map that places the ticks.
struct OverviewSource {
  Handle regions = 0;
  int16_t bits = 0;
  int16_t channels = 0;
  int16_t formatClass = 0;
  float rate = 0.0f;
  const Section* section = nullptr;
  // The file of each record of the table, taken from the audio file table
  // beforehand, for a build on another thread; null: looked up there.
  const NativeFile* regionFiles = nullptr;
  int32_t regionFileCount = 0;
};

// The read buffer of a build: 64 KB, the size of the chunks read.
constexpr int32_t kOverviewReadBufferBytes = 65536;

// The source of the audio data's samples placed by the section's tempo map;
// kErrUnreadableSamples for a format no reader takes (class 0), -50 for
// data without a region table, a rate or a channel count of 1 or 2.
OSErr OverviewSourceOf(Handle audioData, const Section* section, OverviewSource* source);

// Builds the overview of ticks first .. last, one channel per source
// channel, each from its own tick 1 = first. Stops with -128 as soon as
// *cancel is set (looked at before every chunk read); a read error gives
// its status. Any thread, as long as the table, the audio file table and
// the section stay as they are (the builder's copies, or the caller's
// thread).
OSErr BuildOverviewChannels(const OverviewSource& source, int32_t first, int32_t last,
                            const std::atomic<bool>* cancel, uint8_t* buffer, int32_t bufferBytes,
                            std::vector<OverviewChannel>* channels);

// The last tick an overview of the audio data covers: the end of its last
// region that is not a gap, never below 1.
int32_t OverviewLastTick(Handle audioData);

// What an overview depends on, as one number: the regions of the table
// (their files as their entries describe them, offsets, lengths and
// kinds), the sample layout and rate, and the section's tempo map. An
// overview whose stamp differs no longer shows the track's audio, whatever
// changed it.
uint32_t OverviewFingerprint(Handle audioData, const Section* section);

// On the user-interface thread, through the current section: the overview
// of ticks first .. last (last 0 or beyond the audio's end: up to the end)
// of the audio data as a block stamped with its fingerprint, 0 when it cannot be built (the status in
// *status when given; a class-0 format also sets the overview state -2).
Handle BuildTrackOverview(Handle audioData, int32_t first, int32_t last, OSErr* status);
