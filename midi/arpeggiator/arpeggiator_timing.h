// The timing of an arpeggiator page: its step length, the swing pairs that
// stretch every even step and shorten the odd one after it, the flam gap
// between the tones of a step, and where a step lies from the page start.
// Pure functions over the page bytes (and the song's resolution): the clock
// thread calls them, the tests compute with them.
#pragma once
#include <cstdint>

// Two steps of a page in swing: the even step lasts `current`, the odd one
// `second`, the two together twice the page's step length (`base`). A
// pending first length is the pair a page's timing asks for next.
struct ArpSwingPair {
  int32_t current = 0;
  int32_t second = 0;
  int32_t base = 0;
  int32_t pendingFirst = 0;
};

// A page's step length in ticks, from its sync index when none is stored.
int32_t StepLengthOf(const uint8_t* page);
// The steps a page plays (1 to 32).
int32_t StepCountOf(const uint8_t* page);
// Asks for the page's pair: the pending first length becomes the step
// length stretched by the page's swing (50 straight; 0 and 100 and more
// read as straight), at least a tick.
void ApplyPageTiming(ArpSwingPair* pair, const uint8_t* page);
// Makes `first` and its partner the current pair and clears the pending
// length; a first length of 0 leaves the pair as it is. The partner is
// 2 x base - first, or `first` again where that leaves no tick.
void SetSwingPair(ArpSwingPair* pair, int32_t first, int32_t base);
// The length of the step with the pattern's step counter (its parity picks
// the step of the pair).
int32_t SwungStepLength(const uint8_t* page, int32_t stepCounter);
// The ticks between the starts of a step's tones (the flam): the step's
// own percentage or the page's (turned round on odd steps under Alt Flam)
// of the page's step length, negative when the tones start from the top.
int32_t SetGateLength(const uint8_t* page, const uint8_t* step, int32_t stepIndex);
// The step itself, or the nearest step before it that is not a tie (step 0
// when every one down to it is).
int32_t PreviousNonTieStep(const uint8_t* page, int32_t step);
// The ticks from the page start to a step: the swung lengths of the steps
// before it, a tie counting from the step it continues. The step count
// gives the length of one pass of the page.
int32_t StepTickOffset(const uint8_t* page, int32_t step);
