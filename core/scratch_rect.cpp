/*
 * Defines the shared scratch rectangle, which starts out empty.
 */
#include "core/scratch_rect.h"

Rect gScratchRect = {0, 0, 0, 0};
