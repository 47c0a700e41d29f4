// STAND-IN(transport counter entry): the rows keep the values drawn at
// start-up; each range cycles through its 32 values until the refill
// exists.
#include "midi/velocity.h"

void RefillVelocityRows() {}
