// Resizing section blocks and track records, and inserting or deleting bytes
// inside any block. A section block that moves while the MIDI clock thread
// may walk it is only moved under the engine lock, and the play-chain links
// that pointed at it are repaired afterwards.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kResizeInPlayMode = 2;
constexpr int32_t kEngineLockResizeSpins = 100000;

OSErr HandleInsertBytes(Handle block, int32_t offset, int32_t count, bool quiet);
void HandleDeleteBytes(Handle block, int32_t offset, int32_t count);
void HandleShrinkBy(Handle block, int32_t count);

OSErr ResizeCurrentSection(int32_t size, int32_t mode);
// size 0 removes the record; a failure sets gWalkAbort.
void ResizeCurrentTrack(int32_t size);
// True while playback runs and the current section is the first of the play
// chain, or one of its tracks plays its loop record.
bool IsSectionInPlay();
