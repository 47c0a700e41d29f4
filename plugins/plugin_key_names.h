// The names an instrument plug-in gives its keys (for drum sets made from
// them). User-interface thread.
#pragma once
#include <vector>

#include "model/drum_set_store.h"

struct PluginInstance;
// A CLAP plug-in's names through its note-name extension, in its order,
// keys outside 0..127 left out; a VST 2 plug-in's asked key by key for
// keys 0..127 on the first channel and its current program; none for a
// plug-in that names no key or throws, or another format.
std::vector<DrumKeyName> ReadPluginKeyNames(PluginInstance* instance);
// A drum set from the key names of the current track's soft synth (the
// first instrument of the rack its synth port plays; not a bridged plug-in
// nor a shell's member), stored under the plug-in's name, replacing a set
// of that name, and used for the instrument from then on. *outId: its id,
// 0 when no name was left (nothing stored). kErrParam when the track plays
// no such synth.
OSErr MakeDrumSetFromPlugin(int16_t* outId);
