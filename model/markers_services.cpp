// No audio regions, audio engine or track
// renumbering exist in this build: regions and the engine have nothing to
// follow, and references keep their numbers.
#include "model/markers_services.h"

void RetimeAudioTracks() {}
void UpdateAudioRegionTimes(bool) {}
void SetAudioTickDuration(int32_t) {}
uint8_t RenumberTrackReference(const TrackRenumberContext*, uint8_t reference) { return reference; }
