// The bits of the engine's warning word: conditions that play on but that
// the graphic editor lists under "Warnings:" (each set bit n by its text n,
// "All Systems Go" when none is set).
#pragma once
#include <cstdint>

constexpr uint32_t kWarningEightBitAudio = 0x01;       // "8 bit audio"
constexpr uint32_t kWarningRateConverting = 0x02;      // "Sample rate converting"
constexpr uint32_t kWarningTrackFrozen = 0x04;         // "Track frozen"
constexpr uint32_t kWarningSoundConverter = 0x08;      // "Using sound converter"
constexpr uint32_t kWarningFeedbackProtection = 0x10;  // "Feedback protection activated"
constexpr uint32_t kWarningMetronomeFailed = 0x20;     // "Metronome failed to load"
