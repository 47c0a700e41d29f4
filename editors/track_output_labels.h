// What a track plays through, as its row in the Tracks window and its pane
// header in the graphic editor name it: the outputs of the outputs table it
// is routed to, or its port's label; and the plug-ins of the rack it plays
// through. User-interface thread only.
#pragma once
#include "platform/types.h"

struct Track;

// The names of the outputs the track plays through, joined by ", ", or
// "Port:" and its port's label for a track played straight to a port.
void TrackOutputLabel(const Track* track, StringPtr label);
// The names of the plug-ins in the rack the current track (the track) plays
// through: its soft-synth port's or its own audio channel's, never the
// mixer's current channel, which belongs to no track; joined by the
// separator. Empty when it plays through none.
void RackPluginNames(const Track* track, StringPtr names, ConstStringPtr separator);
