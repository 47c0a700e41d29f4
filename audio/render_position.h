// The audio engine's render position: non-zero while it renders to a file,
// when the MIDI clock leaves the pitch-bend LFOs alone.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> gRenderPosition;
