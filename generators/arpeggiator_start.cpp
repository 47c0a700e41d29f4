// The flag that the arpeggiator reads when it exists.
#include "generators/arpeggiator_start.h"

std::atomic<uint8_t> gArpeggiatorStartFlag{0};
