// STAND-IN(audiofiles): the playback copy of a region table is cut and
// linked for its loops by region table editing, which is not built yet. The
// engine plays the track's table as it stands, so the copy is left as it is
// and the cut reports success.
#include "audiofiles/region_editing.h"

OSErr PrepareRegionLoops(Handle, PositionRecord*, PositionRecord*, int32_t, bool) { return noErr; }
