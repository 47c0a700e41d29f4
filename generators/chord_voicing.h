// The chord the chord chooser has made current, voiced at a root pitch:
// the pencil's command-click enters it as one chord. User-interface thread
// only.
#pragma once
#include <cstdint>

constexpr int32_t kMaxChordNotes = 12;

// The chord's pitches at root (those within 0..127) into pitches; returns
// how many.
int32_t VoiceCurrentChord(int32_t root, uint8_t pitches[kMaxChordNotes]);
