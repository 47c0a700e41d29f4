/*
 * Defines the shared options byte, which starts with every bit clear.
 */
#include "ui/display_options.h"

uint8_t gDisplayOptions = 0;
