// The setup values kept until the setup record is read.
#include "midi/record_play_setup.h"

uint8_t gMidiOptionByte = 0;
