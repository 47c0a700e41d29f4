// A playing node's positions in frames, the stop of every stream with
// bounded waits, and the live re-sync that lets an audio track be edited
// while it plays.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

struct AudioChannelData;
struct AudioChannelNode;

// Start, current, loop and end frames of the node from ticks at the rate.
void SetNodeSamplePositions(int32_t startTick, AudioChannelNode* node, int32_t loopTicks, PositionRecord* startRecord,
                            PositionRecord* endRecord, float rate);
// The half's read position moved by the offset within the node's loop.
int64_t WrapReadPosition(AudioChannelNode* node, int32_t half, uint32_t offsetLow, int32_t offsetHigh);
// True once n seconds passed since the engine started.
bool SecondsElapsed(int32_t n);

// Stops the node's stream: no fill is under way when it returns; a
// player's halves become silence and, with resetControllers, its sustain
// pedal is let up on every channel.
void StopNodeStream(AudioChannelNode* node, bool resetControllers);
// Tells the node's player that no more data will come.
void MarkNodeStreamEnd(AudioChannelNode* node);
void StopAllStreams();
// Waits (at most 40 platform ticks from startTicks) while the node's stream
// is busy.
void WaitStreamIdle(AudioChannelNode* node, uint32_t startTicks);
// Begins (state 3) or applies (state 9) an edit of the current track while
// its node plays. Every wait is bounded; a wait that runs out ends the edit
// with kMsgAudioHardwareMissing.
OSErr LiveTrackEdit(int32_t streamState, uint8_t phase);
// The current track's loop was switched while the song plays: its node's
// copy of the table is cut again for the loop as the track now has it, and
// the reader finds its place in it from its next half on. A node that had
// run out is brought back at the song's place by the thread that renders
// it. Nothing when no node plays the track.
OSErr RestartStreamForRange();
// The node's automation list becomes `list` (0: none), once the fader
// stage's walk lets go of the busy flag (bounded); the next walk finds its
// place in it. False when the wait ran out and the node kept its list.
bool SwapAutomationList(AudioChannelNode* node, Handle list);
// Hands the channel's automation list, as it stands after an edit, to the
// node that plays it (true at once when none does) (scaled when the node's rate differs from its
// driver's): from its next block on the node plays the edited list. The
// list is never edited while a node holds it: an edit builds a new list,
// stores it in the record and then calls this. False when the node's walk
// kept the flag too long (the node plays its old list).
bool ResyncNodeAutomation(AudioChannelData* data);
// Puts `list` in place of the owner's list (the owner: a handle to an
// AudioChannelData) and hands it to the node that plays the owner: from
// its next block on the node plays it. The old list is freed once no node
// holds it. When the node's walk kept its flag too long the owner keeps its
// old list, `list` is freed and the answer is kMsgAudioHardwareMissing, as
// for any live edit the engine cannot follow; kErrParam (and `list` freed)
// when the owner is no channel record.
OSErr ReplaceChannelAutomation(Handle owner, Handle list);
// The transport cycles over the cue locators.
bool TransportCycles();
