// What playback shares with the song model: whether the song plays, the
// section that plays and the first block of the chain that the MIDI clock
// thread walks through raw pointers. The song's section blocks own the
// chain: when one moves or is freed, the model repairs the links and the
// start. The chain start is only changed under the engine lock while the
// clock may read it.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

extern uint8_t gPlaying;                     // set while playback runs
extern Handle gPlaySectionHandle;            // the section that plays, 0 none
extern std::atomic<Section*> gPlayChainStart;  // its block, null: empty chain

// Makes the section (or the first section of the song when 0) the section
// that plays and remembers its block.
void SetPlaySection(Handle section);
