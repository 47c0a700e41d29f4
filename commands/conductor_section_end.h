// The section end that the conductor range edits leave behind.
#pragma once
#include <cstdint>

// The current section's highest used tick becomes the tick after the last
// conductor event, or the given tick when that is later and the edit
// selection is not empty.
void UpdateSectionEndFromConductor(int32_t tick);
