// Automation played in step with a node's position. The list comes from a
// stored song: every walk stays inside the list's block and stops at the
// first time at the scan limit, so a list without its terminator ends at
// its last record.
#include "audio/graph/automation_playback.h"

#include <algorithm>

#include "audio/graph/channel_node.h"
#include "audio/graph/fader_stage.h"
#include "audio/graph/mixer_mailbox.h"
#include "audio/graph/synth_port_engine.h"
#include "audio/render/track_render.h"
#include "docs/automation_list.h"
#include "midi/playback/transport.h"
#include "model/menu_switches.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "plugins/plugin_chain.h"

namespace {

constexpr int32_t kSendSlots = 8;

// Read on the rendering thread while the menus may toggle the switch.
bool AutomationPlaybackOn() {
  return (__atomic_load_n(&gSettingsBlock[kSettingAutomation], __ATOMIC_RELAXED) & kAutomationPlaybackOn) != 0;
}

// The list's records, terminator included; false for a missing or empty list.
bool ListBounds(Handle list, AutomationEvent** first, AutomationEvent** end) {
  int32_t size = 0;
  auto* events = list != 0 ? static_cast<AutomationEvent*>(TbHandleDerefSized(list, &size)) : nullptr;
  const int32_t count = size / kAutomationEventSize;
  if (events == nullptr || count == 0) return false;
  *first = events;
  *end = events + count;
  return true;
}

bool Due(const AutomationEvent* event, const AutomationEvent* end, int64_t position) {
  return event < end && event->time < kAutomationScanLimit && int64_t(event->time) <= position;
}

// An event pointer that no longer lies in the list (a list swapped since,
// or a stored pointer of another run) is found again by the position.
AutomationEvent* EventInList(AutomationEvent* event, Handle list, AutomationEvent* first, AutomationEvent* end,
                             int64_t position) {
  if (event >= first && event < end) return event;
  AutomationEvent* found = SearchTimeIndex(list, position);
  return found != nullptr && found >= first && found <= end ? found : end;
}

// The send of `node` to the bus numbered destination - 1, or null.
NodeSend* FindSend(AudioChannelNode* node, uint16_t busIndex) {
  for (NodeSend& send : node->sends) {
    const uint8_t destination = SendDestination(send);
    if (destination == 0) break;
    if (destination == busIndex + 1) return &send;
  }
  return nullptr;
}

void SetSendGains(NodeSend* send) {
  const StereoGains gains = PanGains(send->level, send->pan);
  send->leftGain = gains.left;
  send->rightGain = gains.right;
}

void SetSendFromEvent(NodeSend* send, const AutomationEvent* event, uint8_t kind) {
  if (send == nullptr) return;
  if (kind == kAutomationSendVolume) send->level = event->volume;
  else send->pan = int16_t(event->pan);
  SetSendGains(send);
}

// Two events set the same value: a level, a pan, one send's level or pan,
// or one parameter of one plug-in.
bool SameTarget(const AutomationEvent* a, const AutomationEvent* b) {
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case kAutomationSendVolume:
    case kAutomationSendPan:
      return a->index == b->index;
    case kAutomationEffect:
      return a->index == b->index && AutomationEffectPosition(*a) == AutomationEffectPosition(*b);
    default:
      return true;
  }
}

bool PluginValueEvent(const AutomationEvent* event) {
  return event->kind == kAutomationEffect && (event->flags & kAutomationEventOff) == 0;
}

// The newest event of each plug-in parameter among a run of events, found
// without allocating (a jump asks for them on the rendering thread): an
// open-addressed table keyed by instance and parameter. A parameter that
// finds the table full has no slot and is looked for among the later
// events instead.
constexpr uint32_t kNewestValueSlots = 256;  // a power of two

class NewestPluginValues {
 public:
  NewestPluginValues(const AutomationEvent* first, const AutomationEvent* end) : first_(first), end_(end) {
    for (const AutomationEvent* event = first; event < end; ++event) {
      if (!PluginValueEvent(event)) continue;
      if (const AutomationEvent** slot = Slot(event)) *slot = event;
    }
  }

  // Calls apply(event) for each parameter's newest event, in list order:
  // the value set last is applied last.
  template <typename Apply>
  void ForEach(Apply apply) {
    for (const AutomationEvent* event = first_; event < end_; ++event) {
      if (PluginValueEvent(event) && IsNewest(event)) apply(event);
    }
  }

 private:
  const AutomationEvent** Slot(const AutomationEvent* event) {
    uint32_t hash = AutomationEffectPosition(*event) * 0x9E3779B1u ^ uint32_t(event->index) * 0x85EBCA6Bu;
    for (uint32_t probe = 0; probe < kNewestValueSlots; ++probe, ++hash) {
      const AutomationEvent*& slot = slots_[hash & (kNewestValueSlots - 1)];
      if (slot == nullptr || SameTarget(slot, event)) return &slot;
    }
    return nullptr;
  }

  bool IsNewest(const AutomationEvent* event) {
    if (const AutomationEvent** slot = Slot(event)) return *slot == event;
    for (const AutomationEvent* later = event + 1; later < end_; ++later) {
      if (PluginValueEvent(later) && SameTarget(later, event)) return false;
    }
    return true;
  }

  const AutomationEvent* first_;
  const AutomationEvent* end_;
  const AutomationEvent* slots_[kNewestValueSlots] = {};
};

void ApplyPluginEvent(const AutomationEvent* event, AudioChannelNode* node, int32_t framesLeft) {
  if (node->rack == nullptr) return;
  PluginInstance* instance = ChainInstanceAt(node->rack->chainHead, int32_t(AutomationEffectPosition(*event)));
  if (instance == nullptr) return;  // a position past the chain
  AudioChannelNode* outer = gEngineContext;
  const EngineBlockContext* outerBlock = gEngineBlock;
  FillEngineBlockContext(node);
  gEngineContext = node;
  gEngineBlock = &node->blockContext;
  SetPluginAutomationValue(instance, int16_t(event->index), event->value, node->framesPerBlock - framesLeft);
  gEngineContext = outer;
  gEngineBlock = outerBlock;
}

// A switched-off output keeps its level of 0.
void SetAutomatedLevel(AudioChannelNode* node, int32_t level) {
  if ((StageFlagsOf(node) & kStageOutputOff) == 0) {
    node->level = level;
    node->levelChanged = 1;
    node->rampFromLeft = -1;
    node->rampFromRight = -1;
    PublishPlayedLevel(node);
  }
  SetNodeFaderGains(node);
}

void SetAutomatedPan(AudioChannelNode* node, int16_t pan) {
  node->pan = pan;
  node->panChanged = 1;
  SetNodeFaderGains(node);
  PublishPlayedLevel(node);
}

// The level, pan and send values in force at the position, from one walk of
// the list (the send arrays -1 where no event set them); with `plugins`,
// each plug-in parameter's newest value before the position is handed to
// applyPlugin, in list order. Returns the first event after the position,
// null for a missing or empty list.
template <typename ApplyPlugin>
AutomationEvent* CollectStateAt(Handle list, int64_t position, int32_t* level, int16_t* pan, int32_t* sendLevels,
                                int32_t* sendPans, bool plugins, ApplyPlugin applyPlugin) {
  std::fill(sendLevels, sendLevels + kSendSlots, -1);
  std::fill(sendPans, sendPans + kSendSlots, -1);
  AutomationEvent* first = nullptr;
  AutomationEvent* end = nullptr;
  if (!ListBounds(list, &first, &end)) return nullptr;
  AutomationEvent* event = first;
  for (; Due(event, end, position); ++event) {
    switch (event->kind) {
      case kAutomationVolume:
        *level = event->volume;
        break;
      case kAutomationPan:
        *pan = int16_t(event->pan);
        break;
      case kAutomationSendVolume:
        if (event->index < kSendSlots) sendLevels[event->index] = event->volume;
        break;
      case kAutomationSendPan:
        if (event->index < kSendSlots) sendPans[event->index] = event->pan;
        break;
      default:
        break;
    }
  }
  if (plugins) NewestPluginValues(first, event).ForEach(applyPlugin);
  return event;
}

// The level, pan, send and plug-in values in force at the position applied
// (the output's own level, pan and sends where no event came before it),
// with the list's busy flag held; the first event after the position. A
// plug-in parameter that no event before the position set keeps its value.
AutomationEvent* ApplyStateAt(AudioChannelNode* node, int64_t position, int32_t framesLeft) {
  int32_t level = node->outputLevel;
  int16_t pan = node->outputPan;
  int32_t sendLevels[kSendSlots];
  int32_t sendPans[kSendSlots];
  const bool playback = AutomationPlaybackOn();
  AutomationEvent* next = CollectStateAt(
      node->automationList, position, &level, &pan, sendLevels, sendPans, playback && node->rack != nullptr,
      [node, framesLeft](const AutomationEvent* event) { ApplyPluginEvent(event, node, framesLeft); });
  if (!playback) return next;
  SetAutomatedLevel(node, level);
  SetAutomatedPan(node, pan);
  for (int32_t s = 0; s < kNodeSendCount && SendDestination(node->sends[s]) != 0; ++s) {
    node->sends[s].level = node->outputSendLevels[s];
    node->sends[s].pan = node->outputSendPans[s];
    SetSendGains(&node->sends[s]);
  }
  ApplySendState(node, sendLevels, sendPans);
  return next;
}

bool LoopSwitchOn() { return __atomic_load_n(&gCycleOn, __ATOMIC_RELAXED) != 0; }

// A reverse run crosses `event` going down: below it the value in force is
// the one set by the latest earlier event of the same target, or with none,
// the output's own level or pan (a send or a parameter that no earlier
// event set keeps its value).
void ApplyValueBelow(const AutomationEvent* event, const AutomationEvent* first, AudioChannelNode* node,
                     int32_t framesLeft) {
  if ((event->flags & kAutomationEventOff) != 0) return;  // an event switched off changed nothing
  for (const AutomationEvent* earlier = event; earlier > first;) {
    --earlier;
    if ((earlier->flags & kAutomationEventOff) == 0 && SameTarget(earlier, event)) {
      ApplyAutomationEvent(earlier, node, framesLeft);
      return;
    }
  }
  if (event->kind != kAutomationVolume && event->kind != kAutomationPan) return;
  AutomationEvent output = *event;
  output.volume = uint16_t(std::clamp<int32_t>(node->outputLevel, 0, UINT16_MAX));
  output.pan = uint16_t(node->outputPan);
  ApplyAutomationEvent(&output, node, framesLeft);
}

// The backward walk's next segment: the events at or above the position
// not yet crossed take effect, and the segment ends where the run reaches
// the next event below. A reverse run plays straight through the cycle.
int32_t NextBackwardSegment(AutomationWalk* walk, int32_t remaining) {
  if (!walk->automated) return remaining;
  for (; walk->event > walk->first; --walk->event) {
    const AutomationEvent* above = walk->event - 1;
    if (above->time >= kAutomationScanLimit) continue;  // the terminator
    if (int64_t(above->time) < walk->position) break;
    ApplyValueBelow(above, walk->first, walk->node, remaining);
  }
  if (walk->event == walk->first) return remaining;
  return int32_t(std::min<int64_t>(remaining, walk->position - int64_t(walk->event[-1].time)));
}

}  // namespace

void ApplyAutomationEvent(const AutomationEvent* event, AudioChannelNode* node, int32_t framesLeft) {
  if (!AutomationPlaybackOn() || (event->flags & kAutomationEventOff) != 0) return;
  switch (event->kind) {
    case kAutomationVolume:
      SetAutomatedLevel(node, event->volume);
      break;
    case kAutomationPan:
      SetAutomatedPan(node, int16_t(event->pan));
      break;
    case kAutomationEffect:
      ApplyPluginEvent(event, node, framesLeft);
      break;
    case kAutomationSendVolume:
    case kAutomationSendPan:
      ApplySendAutomation(event, node, event->kind);
      break;
    default:
      break;
  }
}

void ApplySendAutomation(const AutomationEvent* event, AudioChannelNode* node, uint8_t kind) {
  if (node->destination != nullptr) SetSendFromEvent(FindSend(node->destination, event->index), event, kind);
  SetSendFromEvent(FindSend(node, event->index), event, kind);
}

AutomationEvent* CollectConductorStateAt(int64_t position, int32_t* level, Handle automationList, int16_t* pan,
                                         int32_t* sendLevels, int32_t* sendPans, AudioChannelNode* node) {
  return CollectStateAt(automationList, position, level, pan, sendLevels, sendPans,
                        node != nullptr && node->rack != nullptr, [node](const AutomationEvent* p) {
                          PluginInstance* instance =
                              ChainInstanceAt(node->rack->chainHead, int32_t(AutomationEffectPosition(*p)));
                          if (instance != nullptr) SetPluginAutomationValue(instance, int16_t(p->index), p->value, 0);
                        });
}

bool PlayPositionCycles(const AudioChannelNode* node) {
  return LoopSwitchOn() && node->cycleExcluded == 0 && node->backward == 0 && node->loopEnd > node->loopStart;
}

void KeepOutputLevels(AudioChannelNode* node, int32_t level, int16_t pan) {
  node->outputLevel = level;
  node->outputPan = pan;
}

void KeepOutputSends(AudioChannelNode* node) {
  for (int32_t s = 0; s < kNodeSendCount; ++s) {
    node->outputSendLevels[s] = node->sends[s].level;
    node->outputSendPans[s] = node->sends[s].pan;
  }
}

void ApplySendState(AudioChannelNode* node, const int32_t* sendLevels, const int32_t* sendPans) {
  for (int32_t bus = 0; bus < kSendSlots; ++bus) {
    AutomationEvent send{};
    send.index = uint16_t(bus);
    if (sendLevels[bus] >= 0) {
      send.volume = uint16_t(sendLevels[bus]);
      ApplySendAutomation(&send, node, kAutomationSendVolume);
    }
    if (sendPans[bus] >= 0) {
      send.pan = uint16_t(sendPans[bus]);
      ApplySendAutomation(&send, node, kAutomationSendPan);
    }
  }
}

void RelocateAutomation(AudioChannelNode* node) {
  int32_t expected = 0;
  if (!node->automationBusy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
  AutomationEvent* first = nullptr;
  AutomationEvent* end = nullptr;
  if (ListBounds(node->automationList, &first, &end)) {
    node->currentEvent = ApplyStateAt(node, node->playPosition, node->framesPerBlock);
  }
  node->automationBusy.store(0, std::memory_order_release);
}

void BeginAutomationWalk(AutomationWalk* walk, AudioChannelNode* node) {
  walk->node = node;
  walk->position = node->playPosition;
  walk->countdown = node->latencyCountdown;
  walk->looping = PlayPositionCycles(node);
  walk->wraps = node->wrapPosition > 0;
  walk->backward = node->backward != 0;
  walk->event = walk->first = walk->end = nullptr;
  walk->automated = false;
  int32_t expected = 0;
  walk->held = node->automationBusy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
  if (walk->held && ListBounds(node->automationList, &walk->first, &walk->end)) {
    walk->event = EventInList(node->currentEvent, node->automationList, walk->first, walk->end, walk->position);
    walk->automated = true;
  }
}

int32_t NextAutomationSegment(AutomationWalk* walk, int32_t remaining) {
  if (remaining <= 0) return 0;
  AudioChannelNode* node = walk->node;
  if (walk->countdown > 0) {
    const int32_t segment = std::min(remaining, walk->countdown);
    walk->countdown -= segment;
    if (walk->countdown == 0 && node->hold != 0) {
      walk->countdown = node->latencyReload;
      node->startTimeStamps[0] = double(TimeMicroseconds()) * 1e-6;
    }
    // The advance that follows leaves the position standing.
    walk->position += walk->backward ? segment : -segment;
    return segment;
  }
  if (walk->backward) return NextBackwardSegment(walk, remaining);
  // Back at the loop's start, the values in force there hold again.
  if (walk->looping && walk->position == node->loopEnd) {
    walk->position = node->loopStart;
    if (walk->automated) walk->event = ApplyStateAt(node, walk->position, remaining);
  }
  if (walk->wraps && walk->position == node->wrapPosition) {
    walk->position = 0;
    if (walk->automated) walk->event = ApplyStateAt(node, walk->position, remaining);
  }
  int64_t segment = remaining;
  if (walk->automated) {
    for (; Due(walk->event, walk->end, walk->position); ++walk->event) {
      ApplyAutomationEvent(walk->event, node, remaining);
    }
    if (walk->event < walk->end && walk->event->time < kAutomationScanLimit) {
      segment = std::min<int64_t>(segment, int64_t(walk->event->time) - walk->position);
    }
  }
  if (walk->wraps && node->wrapPosition > walk->position) {
    segment = std::min(segment, node->wrapPosition - walk->position);
  }
  if (walk->looping && node->loopEnd > walk->position) {
    segment = std::min(segment, node->loopEnd - walk->position);
  }
  return int32_t(segment);
}

void AdvanceAutomationWalk(AutomationWalk* walk, int32_t frames) {
  walk->position += walk->backward ? -frames : frames;
}

void EndAutomationWalk(AutomationWalk* walk) {
  AudioChannelNode* node = walk->node;
  node->playPosition = walk->position;
  node->latencyCountdown = walk->countdown;
  if (walk->automated) node->currentEvent = walk->event;
  if (walk->held) node->automationBusy.store(0, std::memory_order_release);
}

void AdvanceAutomationOnly(AudioChannelNode* node) {
  AutomationWalk walk;
  BeginAutomationWalk(&walk, node);
  for (int32_t remaining = node->framesPerBlock; remaining > 0;) {
    const int32_t segment = NextAutomationSegment(&walk, remaining);
    AdvanceAutomationWalk(&walk, segment);
    remaining -= segment;
  }
  EndAutomationWalk(&walk);
}
