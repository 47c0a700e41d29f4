// Lanes chosen by the instrument a track plays.
#include "editors/instrument_lanes.h"

// STAND-IN(editors): the instrument and drum lanes come with the graphic
// editor's lane kinds; until then the track keeps the lane it shows.
void ChooseInstrumentLanes(const PluginInstance*) {}
