// STAND-IN(windows, the track meters): the levels column stays empty and
// no level is shown.
#include "windows/track_meters.h"

void SetupMeterGeometry() {}
void DrawTrackMeterCell(bool) {}
void DrawTrackMeterLevels(int32_t, int32_t) {}
