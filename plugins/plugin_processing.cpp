// A rack's block on the engine thread: the MIDI of the block filtered and
// handed to every instance that wants it, then the audio run through the
// instances one after the other. Nothing here allocates or waits on the
// user-interface thread: output buffers come from the node's set and are
// switched by pointer, and a bypassed instance passes its input pointers
// on without copying.
#include <algorithm>
#include <cstring>

#include "midi/clock/midi_clock.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_host_changes.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_processing.h"
#include "plugins/vst2_host.h"

namespace {

// The status of a program choice the host makes for an instance that asked
// for program changes to become the host's program selections.
constexpr uint32_t kPluginProgramSource = 0xFFFD;

int32_t EventKind(const PluginEvent* event) {
  if (event->type != kPluginMidiEventType) return 64;
  return uint8_t(reinterpret_cast<const PluginMidiEvent*>(event)->midiData[0]);
}

bool ControllerPasses(const PluginInstance* instance, uint8_t controller) {
  return (instance->controllerMask[controller >> 3] & (1u << (controller & 7))) != 0;
}

// The program change becomes the host's program selection; the plug-in
// never sees it.
void QueueProgramSelection(const PluginInstance* instance, const PluginMidiEvent* event) {
  InputEvent selection{};
  selection.tick = gTickCount.load(std::memory_order_relaxed);
  selection.status = uint8_t(event->midiData[0]);
  selection.data1 = uint8_t(event->midiData[1]) & 0x7F;
  selection.data2 = 0xFF;
  selection.source = kPluginProgramSource;
  // The bank (MSB << 14 | LSB << 7) rides in the spare bytes.
  const uint32_t bank = uint32_t(instance->bankSelect) >> 7;
  selection.reserved[0] = uint8_t(bank & 0x7F);
  selection.reserved[1] = uint8_t((bank >> 7) & 0x7F);
  selection.reserved[2] = uint8_t(instance->synthPortId);
  // Counted in, so that a rebuild of the destinations frees none under it.
  QueueInputEvent(BeginInputListUse(), &selection);
  EndInputListUse();
}

// The events of the block that pass the instance's filters, into the
// scratch list.
PluginEventList* FilterEvents(PluginInstance* instance, int16_t mask, PluginEventList* events,
                              ChainScratchEvents* scratch) {
  int32_t passed = 0;
  // The list runs on past its declared two entries.
  PluginEvent* const* items = events->events;
  for (int32_t i = 0; i < events->numEvents && passed < kChainScratchEvents; ++i) {
    PluginEvent* event = items[i];
    if (event == nullptr) continue;
    const int32_t kind = EventKind(event);
    if ((mask & (1 << (kind >> 4))) == 0) continue;
    if (kind != 64) {
      const auto* midi = reinterpret_cast<const PluginMidiEvent*>(event);
      const uint8_t value = uint8_t(midi->midiData[2]) & 0x7F;
      switch (kind & 0xF0) {
        case 0xB0: {
          const uint8_t controller = uint8_t(midi->midiData[1]) & 0x7F;
          if (controller == 32) instance->bankSelect = (instance->bankSelect & ~(0x7F << 7)) | (value << 7);
          if (controller == 0) instance->bankSelect = (instance->bankSelect & ~(0x7F << 14)) | (value << 14);
          if (!ControllerPasses(instance, controller)) continue;
          break;
        }
        case 0xC0:
          if ((instance->midiOptions & kMidiOptionProgramToHost) != 0) {
            QueueProgramSelection(instance, midi);
            continue;
          }
          break;
        default:
          break;
      }
      if ((kind & 0xF0) != 0xF0 && (instance->midiChannelMask & (1 << (kind & 0x0F))) == 0) continue;
    }
    scratch->events[passed++] = event;
  }
  scratch->numEvents = passed;
  return reinterpret_cast<PluginEventList*>(scratch);
}

// Pointer arrays of the instance being processed: its inputs, and two sets
// of outputs used in turn so that the previous instance's outputs (this
// one's inputs) stay named while this one's are set up.
struct ChainPointers {
  float* inputs[kPluginMaxInputs + 2];
  float* outputs[2][kPluginMaxOutputs + 2];
};
thread_local ChainPointers gChainPointers;

int32_t LargestOutputs(const PluginInstance* head) {
  int32_t largest = 1;
  for (const PluginInstance* p = head; p != nullptr; p = p->next) largest = std::max(largest, p->outputs);
  return largest;
}

bool CountsAsBypassed(const PluginInstance* instance) {
  return instance->bypassed != 0 || !instance->format->readyToProcess(instance);
}

}  // namespace

void DeliverPluginMidi(PluginInstance* instance, PluginEventList* events) {
  if (instance->bypassed == 0) instance->format->deliverMidi(instance, events);
}

void DeliverChainMidi(PluginEventList* events, PluginInstance* head, void* scratchList, bool echo) {
  if (events == nullptr) return;
  auto* scratch = static_cast<ChainScratchEvents*>(scratchList);
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    if (p->wantsMidi == 0) continue;
    const int16_t mask = p->bypassed != 0 ? int16_t(0) : p->midiKindFilter;
    if (mask == 0) continue;
    PluginEventList* list = mask == -1 || scratch == nullptr ? events : FilterEvents(p, mask, events, scratch);
    if (list->numEvents <= 0) continue;
    DeliverPluginMidi(p, list);
    if (echo && p->effect != nullptr) HostCallbackVst2(p->effect, audioMasterProcessEvents, 666, 0, list, 0.0f);
  }
}

void ProcessPluginInstance(PluginInstance* instance, float** inputs, float** outputs, int32_t frames,
                           int32_t outputCount) {
  instance->format->process(instance, inputs, outputs, frames, outputCount);
}

void ProcessPluginChain(PluginInstance* head, float** inputs, float** outputs, int32_t frames,
                        int32_t inputChannels, AudioChannelNode*, uint8_t* produced) {
  *produced = 0;
  if (head == nullptr || frames <= 0) return;
  ChainPointers& pointers = gChainPointers;
  // The node's output set holds two halves, one per turn (ReadChainChannels).
  const int32_t half = LargestOutputs(head);
  float* const* current = inputs;
  int32_t currentCount = inputs != nullptr ? std::max(inputChannels, 0) : 0;  // pointers named by current
  int32_t incoming = inputChannels;
  int32_t carried = 0;
  const int32_t stamp = gEngineBlock != nullptr ? gEngineBlock->blockStamp : 0;
  int32_t n = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++n) {
    p->chainPosition = int16_t(n);
    p->blockStamp = stamp;

    float** out = pointers.outputs[n & 1];
    const int32_t first = currentCount > 0 && current[0] == outputs[0] ? half : 0;
    const int32_t outCount = std::max(p->outputs, 2);
    for (int32_t k = 0; k < outCount; ++k) out[k] = outputs[first + std::min(k, half - 1)];
    float** in = pointers.inputs;
    const int32_t inCount = std::max(p->inputs, 2);
    for (int32_t k = 0; k < inCount; ++k) {
      in[k] = k < currentCount ? current[k] : currentCount > 0 ? current[currentCount - 1] : out[0];
    }
    if (incoming <= 1) in[1] = in[0];

    if (!CountsAsBypassed(p)) {
      *produced = 1;
      ProcessPluginInstance(p, in, out, frames, p->outputs);
      // An instrument mixes what the rack carries in front of it.
      if (carried > 0 && (p->inputs == 0 || (p->midiOptions & kMidiOptionMixCarriedAudio) != 0)) {
        for (int32_t c = 0; c < std::min(carried, 2); ++c) {
          const float* from = current[std::min(c, currentCount - 1)];
          for (int32_t f = 0; f < frames; ++f) out[c][f] += from[f];
        }
      }
      current = out;
      currentCount = std::max(p->outputs, 1);
      incoming = carried = p->outputs;
      continue;
    }
    ProcessPluginInstance(p, in, out, frames, p->outputs);
    if (p->inputs > 0 || carried > 0) {
      // The signal passes through by pointer, with its own channel count:
      // the next instance gets what this one was given.
      *produced = 1;
      carried = incoming;
      continue;
    }
    *produced = 0;
    carried = incoming = 0;
    if (p->next == nullptr) break;
    std::memset(out[0], 0, size_t(frames) * sizeof(float));
    for (int32_t k = 1; k < outCount; ++k) out[k] = out[0];
    current = out;
    currentCount = 1;
  }
  if (*produced == 0) return;
  // The rack's output ends in the set's first buffers, where the engine
  // reads it; a mono output plays on both sides. A stereo signal carried
  // past bypassed instances of one output takes the second set's first
  // buffer for its right side, which nothing needs any more.
  const int32_t room = std::max({half, std::min(2 * half, 2), 1});
  const int32_t channels = std::clamp(incoming, 1, room);
  for (int32_t c = 0; c < channels; ++c) {
    const float* from = current[std::min(c, currentCount - 1)];
    if (from != outputs[c]) std::memmove(outputs[c], from, size_t(frames) * sizeof(float));
  }
  if (channels == 1) std::memcpy(outputs[1], outputs[0], size_t(frames) * sizeof(float));
}

// The gains the engine mixes a rack's output with: the head's.
ChainGains ReadChainGains(const PluginInstance* head) {
  if (head == nullptr) return {1.0f / 32768.0f, 32768.0f, 0};
  return {head->intToFloat, head->floatToInt, head->dryGain};
}

int32_t ChainSideChainSource(const PluginInstance* head, int32_t pair, bool* preFader) {
  *preFader = false;
  if (head == nullptr || pair < 0 || pair >= kPluginSlotTableSize) return 0;
  // The head's two tables: the source, and whether the pair takes it after
  // the source's fader ("Post"); before it otherwise.
  *preFader = head->slotTableB[pair] == 0;
  return head->slotTableA[pair];
}

ChainChannels ReadChainChannels(const PluginInstance* head) {
  if (head == nullptr) return {0, 0, 0};
  // Two sets of output buffers, so that no instance writes over its input.
  return {head->inputs, 2 * LargestOutputs(head), std::max<int32_t>(head->pinCount, 1)};
}
