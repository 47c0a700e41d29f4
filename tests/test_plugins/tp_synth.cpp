// tp_synth.so: an instrument of no inputs and 2 outputs. Each note-on of
// velocity v writes an impulse of height v / 127 on both outputs at its
// deltaFrames (plus the latency it reports, so that a host that compensates
// latency finds the impulse on time). Logs each note-on and note-off with
// its key and frame. With TP_SYNTH_ECHO=1 it sends every MIDI event it gets
// back to the host from inside processReplacing. Its unique id, key names
// and program count can be set (see tp_interface.h).
#include <cstdlib>
#include <string>

#include "tests/test_plugins/tp_common.h"
#include "tests/test_plugins/tp_impulses.h"

namespace {

constexpr int32_t kMaxEvents = 1024;

struct SynthPlugin : tp::Plugin {
  tp::ImpulseQueue impulses;
  bool echo = false;
  // The MIDI events of the block, echoed from processReplacing.
  VstMidiEvent echoed[kMaxEvents] = {};
  int32_t echoedCount = 0;
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kMaxEvents];
  } echoList = {};

  std::string keyNames[128];
  bool keyNamed[128] = {};

  explicit SynthPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(tp::EnvInt(kTpSynthUniqueIdEnv, kTpSynthId), 0, 2);
    effect.flags |= effFlagsIsSynth;
    effect.numPrograms = tp::EnvInt(kTpSynthProgramsEnv, 0);
    if (const char* text = getenv(kTpSynthKeyNamesEnv)) {
      const std::string all = text;
      for (size_t at = 0; at < all.size();) {
        size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(at, end - at);
        const size_t equals = item.find('=');
        if (equals != std::string::npos) {
          const int key = atoi(item.substr(0, equals).c_str());
          if (key >= 0 && key < 128) {
            keyNames[key] = item.substr(equals + 1);
            keyNamed[key] = true;
          }
        }
        at = end + 1;
      }
    }
    effect.initialDelay = tp::EnvInt(kTpSynthLatencyEnv, 0);
    echo = tp::EnvFlag(kTpSynthEchoEnv);
    CallHost(audioMasterVersion);
    CallHost(audioMasterGetSampleRate);
  }

  intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float, bool* handled) override {
    *handled = true;
    switch (opcode) {
      case effProcessEvents: {
        const auto* list = static_cast<const VstEvents*>(ptr);
        // The list runs on past the two entries the record declares.
        VstEvent* const* entries = list != nullptr ? list->events : nullptr;
        for (int32_t i = 0; list != nullptr && i < list->numEvents; ++i) {
          const VstEvent* event = entries[i];
          if (event == nullptr || event->type != kVstMidiType) continue;
          const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
          const uint8_t status = uint8_t(midi->midiData[0]) & 0xF0;
          const uint8_t key = uint8_t(midi->midiData[1]), velocity = uint8_t(midi->midiData[2]);
          if (status == 0x90 && velocity > 0) {
            tp::Log("note on %d %d %d", key, velocity, midi->deltaFrames);
            impulses.Schedule(impulses.Position() + midi->deltaFrames + effect.initialDelay,
                              float(velocity) / 127.0f);
          } else if (status == 0x80 || status == 0x90) {
            tp::Log("note off %d %d", key, midi->deltaFrames);
          }
          if (echo && echoedCount < kMaxEvents) echoed[echoedCount++] = *midi;
        }
        return 1;
      }
      case effGetPlugCategory: return kPlugCategSynth;
      case effCanDo: {
        const char* text = static_cast<const char*>(ptr);
        if (text == nullptr) return 0;
        if (strcmp(text, "receiveVstMidiEvent") == 0 || strcmp(text, "receiveVstEvents") == 0) return 1;
        if (strcmp(text, "sendVstMidiEvent") == 0 || strcmp(text, "sendVstEvents") == 0) return echo ? 1 : 0;
        return 0;
      }
      case effGetEffectName: tp::CopyText(ptr, "TP Synth", kVstMaxEffectNameLen); return 1;
      case effGetMidiKeyName: {
        auto* asked = static_cast<MidiKeyName*>(ptr);
        if (asked == nullptr || asked->thisKeyNumber < 0 || asked->thisKeyNumber >= 128) return 0;
        if (!keyNamed[asked->thisKeyNumber]) return 0;
        tp::CopyText(asked->keyName, keyNames[asked->thisKeyNumber].c_str(), sizeof asked->keyName);
        return 1;
      }
      case effGetProgramNameIndexed: {
        if (index < 0 || index >= effect.numPrograms || ptr == nullptr) return 0;
        snprintf(static_cast<char*>(ptr), kVstMaxProgNameLen, "Program %d", int(index) + 1);
        return 1;
      }
      case effGetVendorString: tp::CopyText(ptr, "Kestel Tests", kVstMaxVendorStrLen); return 1;
      case effVendorSpecific:
        if (index == kTpSetLatency) {
          effect.initialDelay = int32_t(value);
          if (ptr != nullptr) CallHost(audioMasterIOChanged);
          return 1;
        }
        break;
      default: break;
    }
    *handled = false;
    (void)value;
    return 0;
  }

  void Process(float**, float** outputs, int32_t frames) override {
    for (int32_t channel = 0; channel < 2; ++channel) memset(outputs[channel], 0, sizeof(float) * size_t(frames));
    impulses.Render(outputs, 2, frames);
    if (echo && echoedCount > 0) {
      echoList.numEvents = echoedCount;
      for (int32_t i = 0; i < echoedCount; ++i) echoList.events[i] = reinterpret_cast<VstEvent*>(&echoed[i]);
      CallHost(audioMasterProcessEvents, 666, 0, &echoList);
      echoedCount = 0;
    }
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new SynthPlugin(host))->effect; }
