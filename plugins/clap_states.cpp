// The CLAP processing states over a rack's instances: what the engine
// prepares when it builds its nodes, the passes that take instances from
// processing to inactive when the engine stops (the user-interface thread
// asks, the engine thread stops processing, the user-interface thread
// deactivates), and the main-thread callbacks plug-ins ask for.
#include <algorithm>
#include <new>

#include "midi/clock/transport_state.h"
#include "model/locators.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/resolution.h"
#include "platform/status.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"

namespace {

// Moves the CLAP instances of a rack through their processing states, skipping instances without a
// CLAP plug-in. PrepareClapProcessing wires each instance's process record to its transport,
// events and buffers before the engine runs. ClapNodePass then does one step per call, chosen by
// the context's mode: a stop request counts instances up, and the deactivating pass counts them
// down once they have reached stopped, so the caller has to run the passes in that order.
// ClapMainThreadPass serves the callback and restart requests that plug-ins have left in
// clapRequests.
int64_t CycleBeats(const PositionRecord& position) {
  if (gDocClocksPerQuarter <= 0) return 0;
  const double quarters = double(__atomic_load_n(&position.tick, __ATOMIC_RELAXED) - 1) / gDocClocksPerQuarter;
  return int64_t(quarters * double(CLAP_BEATTIME_FACTOR));
}

// Pitch bend units per semitone of the track's range: 2 gives 4096, 12 gives about 682.7. A range
// of 0 gives 1.0 instead of a division by zero.
double BendDivisor() {
  const int32_t range = GetTrackPitchBendRange();
  return range != 0 ? 8192.0 / range : 1.0;
}

template <typename Buffer>
bool EnsureBuffers(Buffer*& buffers, int32_t count) {
  // At least one zeroed element is made, so element 0 can be written even for a plug-in without
  // inputs. An array that exists is kept.
  if (buffers == nullptr) buffers = new (std::nothrow) Buffer[size_t(std::max(count, 1))]();
  return buffers != nullptr;
}

void SetStopping(PluginInstance* instance, bool stopping) {
  __atomic_store_n(&instance->clapRequests[kClapRequestStopping], uint8_t(stopping ? 1 : 0), __ATOMIC_RELEASE);
}

// A render's stop, on the thread that renders: processing ends at once.
void StopNow(PluginInstance* instance) {
  const int32_t state = instance->clapState;
  // The comparison relies on the order of the state constants, as does the stop request in
  // ClapNodePass.
  if (state < kClapActive || state > kClapStopRequested) return;
  const clap_plugin* plugin = instance->clapPlugin;
  // Raised before the plug-in is told to stop and lowered after the state reads stopped, so the
  // flag covers the whole change.
  SetStopping(instance, true);
  // An instance that is merely active has not started processing, so it gets no stop_processing
  // call.
  if ((state == kClapProcessing || state == kClapStopRequested) && plugin->stop_processing != nullptr)
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] { plugin->stop_processing(plugin); });
  // The state passes through stop requested on its way to stopped, also when nobody asked for the
  // stop beforehand.
  if (state != kClapStopRequested) SetClapState(instance, kClapStopRequested);
  SetClapState(instance, kClapStopped);
  SetStopping(instance, false);
}

void Deactivate(PluginInstance* instance) {
  const clap_plugin* plugin = instance->clapPlugin;
  if (plugin->deactivate != nullptr)
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] { plugin->deactivate(plugin); });
}

}  // namespace

OSErr PrepareClapProcessing(PluginInstance* head) {
  const bool recording = gRecording.load(std::memory_order_relaxed) != 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    if (p->clapPlugin == nullptr) continue;
    clap_process& process = p->records->process;
    process.transport = &p->records->transport;
    // Assigned, not added to, so a recording bit from an earlier preparation does not linger.
    p->records->transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                  CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (recording) p->records->transport.flags |= CLAP_TRANSPORT_IS_RECORDING;
    process.in_events = p->records->noteEvents.Input();
    process.out_events = p->records->outputEvents.Output();
    const int32_t inputs = std::max<int32_t>(p->inputs, int32_t(process.audio_inputs_count));
    // On failure the instances before this one stay prepared, and arrays already made stay with
    // their instances.
    if (!EnsureBuffers(p->clapInputs, inputs) || !EnsureBuffers(p->clapOutputs, p->pinCount)) return kErrMemFull;
    p->clapInputs[0].channel_count = uint32_t(p->inputs);
    // One output buffer per pin, with its width taken from the pin's bit: stereoPins 5 (binary
    // 101) makes pins 0 and 2 stereo and pin 1 mono.
    for (int32_t pin = 0; pin < p->pinCount; ++pin)
      p->clapOutputs[pin].channel_count = (p->stereoPins >> pin & 1u) != 0 ? 2 : 1;
    process.audio_outputs_count = p->pinCount;
    p->records->transport.loop_start_beats = CycleBeats(gCueStart);
    p->records->transport.loop_end_beats = CycleBeats(gCueEnd);
    p->bendDivisor = BendDivisor();
  }
  return noErr;
}

void RefreshClapBendDivisor(PluginInstance* head) {
  // Read once, so the whole rack gets the same divisor.
  const double divisor = BendDivisor();
  for (PluginInstance* p = head; p != nullptr; p = p->next)
    if (p->clapPlugin != nullptr) p->bendDivisor = divisor;
}

int32_t ClapNodePass(AudioChannelNode* node, ClapPassContext* context) {
  PluginInstance* head = gPluginHost.AudioNodeRackHead(node);
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    if (p->clapPlugin == nullptr) continue;
    const int32_t state = p->clapState;
    switch (context->mode) {
      case kClapPassAwaitProcessing:
        // Ends the pass at the first instance that is active but not yet processing; 0 means none
        // is waiting.
        if (state == kClapActive) return -1;
        break;
      case kClapPassRequestStop:
        // An instance whose stop was already requested is counted too, since it will also be
        // counted down when it is deactivated.
        if (state >= kClapActive && state <= kClapStopRequested) {
          SetClapState(p, kClapStopRequested);
          ++context->counter;
        }
        break;
      case kClapPassDeactivate:
        // Instances the engine thread has not stopped yet are left for a later pass, and the
        // counter shows how many remain.
        if (state == kClapStopped) {
          Deactivate(p);
          SetClapState(p, kClapInactive);
          --context->counter;
        }
        break;
      case kClapPassStopNow:
        StopNow(p);
        break;
      case kClapPassNeverProcessed:
        // Never processed: nothing to stop, but an active plug-in is
        // deactivated before it counts as inactive, or its next activation
        // would find it still active.
        if (state == kClapActive) {
          SetClapState(p, kClapStopRequested);
          SetClapState(p, kClapStopped);
          Deactivate(p);
          SetClapState(p, kClapInactive);
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

void ClapMainThreadPass(AudioChannelNode* node) {
  for (PluginInstance* p = gPluginHost.AudioNodeRackHead(node); p != nullptr; p = p->next) {
    const clap_plugin* plugin = p->clapPlugin;
    if (plugin == nullptr) continue;
    // The request is taken before the callback runs, so one made during the callback stays set for
    // the next pass.
    if (__atomic_exchange_n(&p->clapRequests[kClapRequestCallback], uint8_t(0), __ATOMIC_ACQ_REL) != 0 &&
        (__atomic_load_n(&p->hostFlags, __ATOMIC_ACQUIRE) & kHostReentryGuard) == 0 &&
        plugin->on_main_thread != nullptr) {
      // Held during the callback, so a nested pass does not enter on_main_thread again.
      __atomic_fetch_or(&p->hostFlags, kHostReentryGuard, __ATOMIC_ACQ_REL);
      CallIntoPlugin(p, PluginCallLock::kFree, [&] { plugin->on_main_thread(plugin); });
      __atomic_fetch_and(&p->hostFlags, uint8_t(~kHostReentryGuard), __ATOMIC_ACQ_REL);
    }
    // Looked at after the callback, so a restart requested from within it is served in this same
    // pass.
    if (__atomic_exchange_n(&p->clapRequests[kClapRequestRestart], uint8_t(0), __ATOMIC_ACQ_REL) != 0)
      gPlayEngine.StopPlaybackForEdit(0);
  }
}
