// One instance's share of a block on the engine thread: its MIDI, its
// processing call, and the CLAP side of both (the conversions of the
// block's MIDI events into CLAP events, the merge of the event queues, the
// transport, and the events a CLAP plug-in sends back). The rack-wide
// routines the engine calls are in plugins/plugin_chain.h.
#pragma once
#include <cstdint>

struct PluginInstance;
struct PluginEventList;
struct VstTimeInfo;
struct clap_input_events;

// Hands one list to one instance; nothing when it is bypassed.
void DeliverPluginMidi(PluginInstance* instance, PluginEventList* events);
// One processing call under the instance's lock.
void ProcessPluginInstance(PluginInstance* instance, float** inputs, float** outputs, int32_t frames,
                           int32_t outputCount);

// The block's MIDI events appended to the instance's CLAP note events in
// its MIDI dialect (0 raw MIDI, 1 CLAP notes and expressions).
void ConvertEventsForClap(PluginInstance* instance, const PluginEventList* events);
// The events of one process call: the note events alone, or the merge of
// the user-interface queue, the note events and the parameter events by
// time (a parameter event before a note at the same time).
const clap_input_events* MergeClapInputEvents(PluginInstance* instance);
// The instance's transport from the time information of the block.
void FillClapTransport(PluginInstance* instance, const VstTimeInfo* time);
// The CLAP process call with its state changes (start and stop of
// processing), the transport, the events and the steady time.
void CallClapProcess(PluginInstance* instance, float** inputs, float** outputs, int32_t frames);
void HandleClapOutputEvents(PluginInstance* instance);
