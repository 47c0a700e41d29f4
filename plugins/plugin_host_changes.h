// Changes a plug-in announces from any thread (its channel counts through
// audioMasterIOChanged, a latency it sets only once it has processed a
// block) that only the user-interface thread may apply: the effect is
// noted in a lock-free set, and the next service pass (or the next block
// of a render to file) reads the counts and the latency again, under the
// instance's lock, and has the engine make up a new latency.
#pragma once
#include <cstdint>

struct AEffect;

struct PluginInstance;

// Any thread, never blocks nor allocates: notes that the effect's counts or
// latency may have changed. False when the set is full (the change then
// waits for the effect's next notice).
bool NotePluginHostChange(const AEffect* effect);
// User-interface thread: reads the instance's input and output counts
// (bounded) and its latency from its effect again. When the counts changed
// the instance has one stereo pin again and the effects window redraws;
// when the latency changed the engine is told. True when anything changed.
bool ApplyPluginHostChanges(PluginInstance* instance);
// User-interface thread, before a run's first block: every switched-on
// VST 2 instance of the chain processes one block of silence, so that a
// plug-in that sets its latency (or its counts) only once it has processed
// a block has done so, and its counts and latency are read again. The
// engine is not told: the run about to start reads the chain's latency
// afterwards.
void ProcessChainSilentBlock(PluginInstance* head, int32_t frames);
// Any thread: a plug-in ended a parameter gesture, so the pending parameter
// edit ends. On the user-interface thread at once; from any other thread
// (the engine's, a plug-in's own) at the next service pass.
void RequestParameterEditFlush();
// User-interface thread: ends a parameter edit asked for meanwhile, and
// applies every noted change whose effect still belongs to an instance.
void ServicePluginHostChanges();
