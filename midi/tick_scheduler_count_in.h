// The count-in before play: the clock runs the count-in handler, which
// clicks the bars of count-in without sending MIDI clock, then begins play.
#pragma once
#include <cstdint>

// The tick at which play begins after the count-in.
extern int32_t gPlayStartTick;

void InstallCountIn();
void CountInTickHandler();
void BeginPlayAfterCountIn();
