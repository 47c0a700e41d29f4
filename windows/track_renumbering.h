// Track references after the tracks were renumbered. No renumbering context
// is ever built in this build, so a reference keeps its number.
#pragma once
#include <cstdint>

// A track reference (number + 1, 0 none) after tracks were renumbered.
struct TrackRenumberContext;
uint8_t RenumberTrackReference(const TrackRenumberContext* context, uint8_t reference);
