// The cue range and the four locator memories of the transport. A memory is
// a start and an end locator; the section keeps each as two triples (tick,
// low 32 bits of the sample position, rate) at header offset 220 + 24 x
// memory, so a song reopens with its locators.
#pragma once
#include <cstdint>

#include "model/position_record.h"

constexpr int32_t kLocatorMemories = 4;
constexpr uint8_t kLocatorRecallMark = 0x10;  // bit 4 of gLocatorMask

struct LocatorMemory {
  PositionRecord start;
  PositionRecord end;
};

// The audio thread reads the two cue ticks (the transport cycle) while the
// song plays: they change through SetCueTick, whole records through
// SetCurrentRange.
extern PositionRecord gCueStart;
extern PositionRecord gCueEnd;
extern LocatorMemory gLocatorTable[kLocatorMemories];
// Bits 0-3: the memories that are set; bit 4: the mark of the last recall.
extern uint8_t gLocatorMask;

// The transport's current range: with start before end, the two positions
// become the cue start and end.
void SetCurrentRange(const PositionRecord* start, const PositionRecord* end);
// Stores the tick of a cue record as one atomic word.
void SetCueTick(PositionRecord* cue, int32_t tick);

// With store, the cue range goes into the memory (and the section); without,
// a set memory becomes the edit range and the cue, an empty one loses its
// mask bit. Memories outside 0..3 are ignored.
void StoreOrRecallLocator(int32_t memory, bool store);
