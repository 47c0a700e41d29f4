// A node's automation played in step with its position: levels, pans,
// plug-in parameters and send levels taken at their exact frame.
#pragma once
#include <cstdint>

#include "audio/graph/channel_node.h"
#include "platform/types.h"

struct AutomationEvent;

// A send's destination, read whole: the engine's stop ends a node's send
// list while its last blocks may still walk it.
inline uint8_t SendDestination(const NodeSend& send) { return __atomic_load_n(&send.destination, __ATOMIC_RELAXED); }

// Applies one event to the node; framesLeft is what remains of the block.
void ApplyAutomationEvent(const AutomationEvent* event, AudioChannelNode* node, int32_t framesLeft);
// The state in force at a position, for a run that starts there; returns
// the first event after the position. The send arrays hold 8 entries, -1
// where no event set them.
AutomationEvent* CollectConductorStateAt(int64_t position, int32_t* level, Handle automationList, int16_t* pan,
                                         int32_t* sendLevels, int32_t* sendPans, AudioChannelNode* node);
// The send levels and pans that CollectConductorStateAt found in force
// (-1: none) applied to the node's sends.
void ApplySendState(AudioChannelNode* node, const int32_t* sendLevels, const int32_t* sendPans);
// Keeps the node's level and pan and its sends' levels and pans as its
// output sets them, before automation changes them.
void KeepOutputLevels(AudioChannelNode* node, int32_t level, int16_t pan);
void KeepOutputSends(AudioChannelNode* node);
// A jump: the node's automation is found again at its new position, and the
// level, pan, send and plug-in parameter values in force there are applied
// (the output's own level, pan and sends where no event came before; a
// parameter no earlier event set keeps its value).
// Nothing while a swap of the list holds it: the swap finds the position
// itself.
void RelocateAutomation(AudioChannelNode* node);
// Kind 4 (level) or 5 (pan) on the node's send to the event's bus.
void ApplySendAutomation(const AutomationEvent* event, AudioChannelNode* node, uint8_t kind);
// The fader stage's walk over one block without audio (busses).
void AdvanceAutomationOnly(AudioChannelNode* node);

// One block's walk of a node's automation in step with its position, for
// the fader stages. Begin takes the automation busy flag without waiting
// (a list being swapped is skipped for the block) and holds it for the
// block, so that a swap sees the position of a finished block; End stores
// the position and the event and gives the flag back.
struct AutomationWalk {
  AudioChannelNode* node;
  int64_t position;
  AutomationEvent* event;  // the next event due; end when none is left
  AutomationEvent* first;
  AutomationEvent* end;
  int32_t countdown;  // latency frames left, during which the position stands
  bool held;          // the busy flag is held: the list and the event are the walk's
  bool automated;     // held, and the list has events
  bool looping;
  bool wraps;
  // The node plays backwards: the position runs down, and an event takes
  // effect as the run crosses it, `event` then one past the next to cross.
  bool backward;
};
// The node's play position turns back at the transport cycle's end: the
// cycle is on and the node takes part in it (a node that plays backwards
// never does).
bool PlayPositionCycles(const AudioChannelNode* node);
void BeginAutomationWalk(AutomationWalk* walk, AudioChannelNode* node);
// The next segment of at most `remaining` frames (at least 1 while frames
// remain): loop and wrap jumps taken with the values in force at the place
// they jump to, the events due applied, so that the node's gains hold over
// the whole segment. The caller writes the segment and then calls
// AdvanceAutomationWalk.
int32_t NextAutomationSegment(AutomationWalk* walk, int32_t remaining);
// Moves the position on by the frames just written (down for a node that
// plays backwards).
void AdvanceAutomationWalk(AutomationWalk* walk, int32_t frames);
void EndAutomationWalk(AutomationWalk* walk);
