// No track renumbering exists in this build: references keep their numbers.
#include "windows/track_renumbering.h"

uint8_t RenumberTrackReference(const TrackRenumberContext*, uint8_t reference) { return reference; }
