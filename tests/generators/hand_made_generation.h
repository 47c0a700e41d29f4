// The current track as a generation over a range leaves it, with parts the
// test makes itself: a generator state whose source is the track's own
// list, the selection the range, each of the eight parts the list the test
// gives for it.
#pragma once
#include <cstdint>
#include <functional>

#include "generators/generator_engine.h"
#include "model/current_state.h"
#include "model/selection_range.h"
#include "platform/types.h"

// Null when the state could not be made.
inline GeneratorState* HandMadeGeneration(int32_t start, int32_t end, const std::function<Handle(int32_t)>& part) {
  gSelectionStartTick = start;
  gSelectionEndTick = end;
  GeneratorState* state = GetTrackGeneratorState();
  if (state == nullptr) return nullptr;
  state->source = gCurrentTrack->eventList;
  state->selectionStart = start;
  state->selectionEnd = end;
  for (int32_t p = 0; p < kGeneratorParts; ++p) state->parts[p] = part(p);
  return state;
}
