// A node's automation played in step with its position: levels, pans,
// plug-in parameters and send levels taken at their exact frame.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct AutomationEvent;
struct NodeSend;

// Automation event kinds.
constexpr uint8_t kAutomationLevel = 1;
constexpr uint8_t kAutomationPan = 2;
constexpr uint8_t kAutomationPlugin = 3;
constexpr uint8_t kAutomationSendLevel = 4;
constexpr uint8_t kAutomationSendPan = 5;

// Applies one event to the node; framesLeft is what remains of the block.
void ApplyAutomationEvent(const AutomationEvent* event, AudioChannelNode* node, int32_t framesLeft);
// The state in force at a position, for a run that starts there; returns
// the first event after the position. The send arrays hold 8 entries, -1
// where no event set them.
AutomationEvent* CollectConductorStateAt(int64_t position, int32_t* level, Handle automationList, int16_t* pan,
                                         int32_t* sendLevels, int32_t* sendPans, AudioChannelNode* node);
// Kind 4 (level) or 5 (pan) on the node's send to the event's bus.
void ApplySendAutomation(const AutomationEvent* event, AudioChannelNode* node, uint8_t kind);
// The fader stage's walk over one block without audio (busses).
void AdvanceAutomationOnly(AudioChannelNode* node);
