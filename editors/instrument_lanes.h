// The graphic editor's lanes for a track that plays a plug-in instrument:
// a multi-output instrument shows the instrument's lanes, a drum instrument
// the drum lane. User-interface thread only.
#pragma once

struct PluginInstance;

// Chooses the current track's lane for the instrument it now plays.
void ChooseInstrumentLanes(const PluginInstance* instrument);
