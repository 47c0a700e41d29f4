// tp_clap.clap and tp_clap_nogui.clap (TP_CLAP_GUI 0): a CLAP library of
// three plug-ins for the host's tests, described in tp_clap_interface.h.
// Every call is logged; calls out of the interface's order are counted as
// protocol errors, so that a test sees the host keep the plug-in's rules.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "plugins/clap.h"
#include "tests/test_plugins/tp_clap_interface.h"
#include "tests/test_plugins/tp_impulses.h"
#include "tests/test_plugins/tp_log.h"

#ifndef TP_CLAP_GUI
// A build that does not say otherwise gets the gui. With 0 the gui tables are left out and
// PluginGetExtension answers null for CLAP_EXT_GUI.
#define TP_CLAP_GUI 1
#endif

namespace {

// One block for the whole library rather than one per instance: the counters add up over all
// instances, and the control fields are reached from outside through the pointer tp_clap_shared
// returns.
TpClapShared gShared;
// True between a successful EntryInit and EntryDeinit. FactoryCreate looks at it to notice a host
// that creates plug-ins too early.
std::atomic<bool> gEntryReady{false};

// Only records the breach. Whether the call then goes on is up to the caller: PluginActivate does,
// while PluginProcess gives up when processing was never started.
void ProtocolError(const char* what) {
  ++gShared.protocolErrors;
  tp::Log("protocol %s", what);
}

// Either switch is enough: a control that is not 0, or the environment flag. Both are looked at on
// each call, so a control can change between two calls, but setting it to 0 does not override a
// set environment flag.
bool Refused(const std::atomic<int32_t>& control, const char* env) { return control != 0 || tp::EnvFlag(env); }
bool Malformed() { return Refused(gShared.malformed, kTpClapMalformedEnv); }

// --- Parameters -------------------------------------------------------------

struct ParamSpec {
  uint32_t id;
  uint32_t flags;
  const char* name;
  // Both ends of the range are allowed values. The fallback is what a new instance starts with and
  // what ParamsGetInfo reports as the default.
  double minimum, maximum, fallback;
};
// Row i describes Instance::values[i], and StateSave writes the parameters in this order. Lookups
// go by id through ParamIndex, so saved states and presets do not depend on the row numbers.
constexpr ParamSpec kParams[kTpClapParamCount] = {
    {kTpClapGainParam, CLAP_PARAM_IS_AUTOMATABLE, "Gain", 0, 2, 1},
    {kTpClapStepsParam, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE, "Steps", 0, 10, 5},
    {kTpClapHiddenParam, CLAP_PARAM_IS_HIDDEN, "Hidden", 0, 1, 0.25},
    {kTpClapSwitchParam, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE, "Switch", 0, 1, 1},
};

// The answer for an unknown id is -1, which callers must rule out before they index kParams or an
// instance's values.
int32_t ParamIndex(uint32_t id) {
  for (uint32_t i = 0; i < kTpClapParamCount; ++i)
    if (kParams[i].id == id) return int32_t(i);
  return -1;
}

// --- Preset files -----------------------------------------------------------

struct PresetFile {
  // These tell an absent field from an empty one: ProviderGetMetadata passes null for a name or
  // key the file does not have.
  bool hasName = false, hasKey = false;
  std::string name, key;
  // The number of filled places in ids and values. An id given twice takes two places, and as the
  // values are applied in order, the later one wins.
  int32_t valueCount = 0;
  uint32_t ids[kTpClapParamCount] = {};
  double values[kTpClapParamCount] = {};
};

// False with errno set when the file cannot be read; unknown lines are passed over.
bool ReadPresetFile(const char* path, PresetFile* preset) {
  // A null path is opened as an empty one, which fails like any file that cannot be opened.
  std::ifstream file(path != nullptr ? path : "");
  if (!file) {
    // Both callers clear errno before the call. The stream need not set it on failure, so a reason
    // is filled in when none was left.
    if (errno == 0) errno = ENOENT;
    return false;
  }
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The line is split at its first equals sign, so a value may hold more of them: "name=A=B"
    // gives the name "A=B".
    const std::string field = line.substr(0, equals), value = line.substr(equals + 1);
    if (field == "name") {
      preset->hasName = true, preset->name = value;
    } else if (field == "key") {
      preset->hasKey = true, preset->key = value;
    } else {
      char* end = nullptr;
      const unsigned long id = strtoul(field.c_str(), &end, 10);
      // The whole field must be a decimal number. For "abc=1" strtoul stops at the "a", the index
      // becomes -1 and the line is skipped.
      const int32_t index = *end == '\0' ? ParamIndex(uint32_t(id)) : -1;
      const double number = strtod(value.c_str(), &end);
      // The value must be a number to its end as well, so "0.5x" is skipped. The count check keeps
      // repeated ids from running past the arrays. The range is not checked here, because SetValue
      // clamps later.
      if (index < 0 || *end != '\0' || preset->valueCount >= int32_t(kTpClapParamCount)) continue;
      preset->ids[preset->valueCount] = uint32_t(id);
      preset->values[preset->valueCount++] = number;
    }
  }
  return true;
}

// --- The plug-in ------------------------------------------------------------

struct Instance {
  // The host holds a pointer to this member, and its plugin_data points back to the Instance. The
  // object must therefore stay at one address until PluginDestroy deletes it.
  clap_plugin plugin = {};
  const clap_host* host = nullptr;
  uint32_t index = 0;  // in the factory
  // The engine thread starts and stops processing; the main thread activates.
  std::atomic<bool> initialised{false}, active{false}, processing{false};
  // Atomic because the host may read a value on one thread while events change it on another. They
  // hold no meaningful value until FactoryCreate writes the fallbacks. Each value is atomic by
  // itself; together they are no snapshot.
  std::atomic<double> values[kTpClapParamCount];
  // In frames, set once in FactoryCreate and not changed afterwards, so what the host is told and
  // how far NoteOn shifts the impulses always agree.
  uint32_t latency = 0;
  tp::ImpulseQueue impulses;
  // Guards the gui calls: size, parent, show and hide are refused while it is false, and a second
  // create is refused while it is true.
  bool guiCreated = false;

  // Null when the host offers no timers, which the caller has to check.
  const clap_host_timer_support* HostTimers() const {
    return static_cast<const clap_host_timer_support*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
  }
  bool IsSynth() const { return index == kTpClapSynthIndex; }
  bool HasAudioInput() const { return !IsSynth(); }
  double Value(uint32_t id) const {
    const int32_t at = ParamIndex(id);
    return at < 0 ? 0 : values[at].load();
  }

  // Unknown ids are ignored and the rest is clamped: a Gain of 3 becomes 2, since its range is 0
  // to 2. The finite check comes first because fmax would turn a NaN into the minimum instead of
  // leaving the old value.
  void SetValue(uint32_t id, double value) {
    const int32_t at = ParamIndex(id);
    if (at >= 0 && std::isfinite(value))
      values[at] = std::fmin(std::fmax(value, kParams[at].minimum), kParams[at].maximum);
  }
  // Parameter changes and notes, in the order of the queue.
  void ApplyEvents(const clap_input_events* events) {
    // A null list counts as an empty one.
    const uint32_t count = events != nullptr ? events->size(events) : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const clap_event_header* header = events->get(events, i);
      // Type numbers have their meaning only within an event space, so an event from another space
      // must not reach the switch below.
      if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
      switch (header->type) {
        case CLAP_EVENT_PARAM_VALUE: {
          const auto* event = reinterpret_cast<const clap_event_param_value*>(header);
          SetValue(event->param_id, event->value);
          break;
        }
        case CLAP_EVENT_NOTE_ON: {
          const auto* event = reinterpret_cast<const clap_event_note*>(header);
          // A host that turned a MIDI velocity v into v / 127 gets back the
          // very height tp_synth writes for v.
          const double scaled = event->velocity * 127.0;
          // For MIDI velocity 100 the host sends about 0.7874, which scales back to 100 within the
          // tolerance, so the height is computed as 100 / 127 in float, exactly as in the MIDI
          // case below. A velocity of 0.5 scales to 63.5 and is passed on as it is.
          const bool whole = std::fabs(scaled - std::round(scaled)) < 1e-6;
          const float height = whole ? float(std::round(scaled)) / 127.0f : float(event->velocity);
          NoteOn(event->key, scaled, header->time, height);
          break;
        }
        case CLAP_EVENT_NOTE_OFF:
          tp::Log("note off %d %u", reinterpret_cast<const clap_event_note*>(header)->key, header->time);
          break;
        case CLAP_EVENT_MIDI: {
          const auto* event = reinterpret_cast<const clap_event_midi*>(header);
          // The mask drops the channel, so 0x93 is handled as 0x90 and notes of all 16 channels
          // are treated alike.
          const uint8_t status = event->data[0] & 0xF0, key = event->data[1], velocity = event->data[2];
          if (status == 0x90 && velocity > 0) {
            // A note on with velocity 0 does not come here; by MIDI's convention it is a note off
            // and is logged as one in the next branch.
            NoteOn(key, velocity, header->time, float(velocity) / 127.0f);
          } else if (status == 0x80 || status == 0x90) {
            tp::Log("note off %d %u", key, header->time);
          }
          break;
        }
        default: break;
      }
    }
  }
  // Both event forms arrive here with the velocity on the scale of 0 to 127, so the log reads the
  // same for either. Only the synth makes sound from a note: at queue position 512, a note at time
  // 10 with a latency of 64 is scheduled at 586.
  void NoteOn(int32_t key, double velocity, uint32_t time, float height) {
    tp::Log("note on %d %g %u", key, velocity, time);
    if (IsSynth()) impulses.Schedule(impulses.Position() + time + latency, height);
  }

  void Render(const clap_process* process) {
    const uint32_t frames = process->frames_count;
    clap_audio_buffer* out = process->audio_outputs_count > 0 ? process->audio_outputs : nullptr;
    const clap_audio_buffer* in = process->audio_inputs_count > 0 ? process->audio_inputs : nullptr;
    // At most two channels are written, and none when the host gives no output port or no 32-bit
    // buffers.
    const uint32_t channels = out != nullptr && out->data32 != nullptr ? std::min<uint32_t>(out->channel_count, 2) : 0;
    // The gain is read once, after all events of the block have been applied, so a change in the
    // middle of a block holds for the whole block.
    const float gain = float(Value(kTpClapGainParam));
    for (uint32_t channel = 0; channel < channels; ++channel) {
      float* target = out->data32[channel];
      // The source is null for the synth and for a channel the input lacks; the target is then
      // filled with silence.
      const float* source = HasAudioInput() && in != nullptr && in->data32 != nullptr && channel < in->channel_count
                                ? in->data32[channel]
                                : nullptr;
      // In place, source and target are one buffer: each sample is read before it is written.
      for (uint32_t frame = 0; frame < frames; ++frame) target[frame] = source != nullptr ? source[frame] * gain : 0;
    }
    // This runs after the loop above because the loop writes every sample of the target and would
    // wipe out the impulses. It is also called without channels, with a null buffer and the
    // block's frame count.
    impulses.Render(channels > 0 ? out->data32 : nullptr, int32_t(channels), frames);
  }
};

// Valid for plug-ins made by FactoryCreate, which sets plugin_data, and only until PluginDestroy.
Instance* Of(const clap_plugin* plugin) { return static_cast<Instance*>(plugin->plugin_data); }

// The newest live instance, for tp_clap_call_host.
std::atomic<Instance*> gNewest{nullptr};

// --- Extensions -------------------------------------------------------------

uint32_t ParamsCount(const clap_plugin*) { return kTpClapParamCount; }
bool ParamsGetInfo(const clap_plugin* plugin, uint32_t index, clap_param_info* info) {
  if (index >= kTpClapParamCount || info == nullptr) return false;
  const ParamSpec& spec = kParams[index];
  // The struct comes from the host with unknown content, so it is cleared before the fields are
  // filled.
  memset(info, 0, sizeof *info);
  info->id = spec.id;
  info->flags = spec.flags;
  // The cookie is only offered; ApplyEvents finds the parameter by its id and does not need the
  // cookie back.
  info->cookie = &Of(plugin)->values[index];
  snprintf(info->name, sizeof info->name, "%s", spec.name);
  snprintf(info->module, sizeof info->module, "Main/");
  info->min_value = spec.minimum;
  info->max_value = spec.maximum;
  info->default_value = spec.fallback;
  return true;
}
bool ParamsGetValue(const clap_plugin* plugin, uint32_t id, double* value) {
  if (ParamIndex(id) < 0 || value == nullptr) return false;
  *value = Of(plugin)->Value(id);
  return true;
}
// The text depends on the parameter: a Gain of 1 reads "1.00", Steps rounds 4.6 to "5", and Switch
// reads "On" from 0.5 upwards. Text longer than the capacity is cut off, and an unknown id is
// refused.
bool ParamsValueToText(const clap_plugin*, uint32_t id, double value, char* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return false;
  switch (id) {
    case kTpClapGainParam: snprintf(out, capacity, "%.2f", value); return true;
    case kTpClapStepsParam: snprintf(out, capacity, "%ld", std::lround(value)); return true;
    case kTpClapHiddenParam: snprintf(out, capacity, "%.3f", value); return true;
    case kTpClapSwitchParam: snprintf(out, capacity, "%s", value >= 0.5 ? "On" : "Off"); return true;
    default: return false;
  }
}
bool ParamsTextToValue(const clap_plugin*, uint32_t id, const char* text, double* value) {
  if (text == nullptr || value == nullptr || ParamIndex(id) < 0) return false;
  // The two words are accepted in any case. Other text for the switch falls through to the number
  // below, so "1" works as well.
  if (id == kTpClapSwitchParam && (strcasecmp(text, "On") == 0 || strcasecmp(text, "Off") == 0)) {
    *value = strcasecmp(text, "On") == 0 ? 1 : 0;
    return true;
  }
  char* end = nullptr;
  const double number = strtod(text, &end);
  // Nothing converted or something left over both refuse the text: "" and "0.5 dB" fail, "0.5"
  // passes. The number is not clamped here; that happens when it is set.
  if (end == text || *end != '\0') return false;
  *value = number;
  return true;
}
// Takes the same path as the events of a process call, so a change has the same effect whether or
// not the plug-in is processing. Nothing is sent back through the output list.
void ParamsFlush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events*) {
  ++gShared.flushes;
  Of(plugin)->ApplyEvents(in);
}
constexpr clap_plugin_params kParamsTable = {ParamsCount, ParamsGetInfo, ParamsGetValue,
                                             ParamsValueToText, ParamsTextToValue, ParamsFlush};

uint32_t AudioPortsCount(const clap_plugin* plugin, bool isInput) {
  // The synth has no audio input. AudioPortsGet checks its index against this count, so it refuses
  // input port 0 of the synth without a test of its own.
  return isInput && !Of(plugin)->HasAudioInput() ? 0 : 1;
}
// Input port 0 and output port 1 make an in-place pair; the synth has only the output.
bool AudioPortsGet(const clap_plugin* plugin, uint32_t index, bool isInput, clap_audio_port_info* info) {
  if (info == nullptr || index >= AudioPortsCount(plugin, isInput)) return false;
  memset(info, 0, sizeof *info);
  info->id = isInput ? 0 : 1;
  snprintf(info->name, sizeof info->name, "%s", isInput ? "Main In" : "Main Out");
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  // Each of the two ports names the other's id: the input names 1 and the output 0. Render allows
  // for the shared buffer this permits. The synth's output has no partner.
  info->in_place_pair = Of(plugin)->HasAudioInput() ? (isInput ? 1 : 0) : CLAP_INVALID_ID;
  return true;
}
constexpr clap_plugin_audio_ports kAudioPortsTable = {AudioPortsCount, AudioPortsGet};

// The synth takes notes in; the third effect sends notes out.
uint32_t NotePortsCount(const clap_plugin* plugin, bool isInput) {
  const uint32_t index = Of(plugin)->index;
  return (isInput && index == kTpClapSynthIndex) || (!isInput && index == kTpClapThirdIndex) ? 1 : 0;
}
bool NotePortsGet(const clap_plugin* plugin, uint32_t index, bool isInput, clap_note_port_info* info) {
  if (info == nullptr || index >= NotePortsCount(plugin, isInput)) return false;
  memset(info, 0, sizeof *info);
  info->id = isInput ? 0 : 1;
  // Both dialects are offered because ApplyEvents understands CLAP notes and raw MIDI messages.
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  info->preferred_dialect = isInput ? CLAP_NOTE_DIALECT_CLAP : CLAP_NOTE_DIALECT_MIDI;
  snprintf(info->name, sizeof info->name, "%s", isInput ? "Notes In" : "Notes Out");
  return true;
}
constexpr clap_plugin_note_ports kNotePortsTable = {NotePortsCount, NotePortsGet};

bool StateSave(const clap_plugin* plugin, const clap_ostream* stream) {
  ++gShared.stateSaves;
  // The blob is a header of magic, version and count, followed by one entry per parameter: its id
  // in the first 4 bytes, its value as a double from byte 4 on. Numbers are copied in the
  // machine's own byte order, and StateLoad reads them back the same way.
  uint8_t blob[kTpClapStateHeaderSize + kTpClapParamCount * kTpClapStateValueSize];
  const uint32_t header[3] = {kTpClapStateMagic, kTpClapStateVersion, kTpClapParamCount};
  memcpy(blob, header, sizeof header);
  for (uint32_t i = 0; i < kTpClapParamCount; ++i) {
    const double value = Of(plugin)->values[i];
    memcpy(blob + kTpClapStateHeaderSize + i * kTpClapStateValueSize, &kParams[i].id, 4);
    memcpy(blob + kTpClapStateHeaderSize + i * kTpClapStateValueSize + 4, &value, 8);
  }
  // A stream may take fewer bytes than offered: write on until all are taken.
  for (size_t written = 0; written < sizeof blob;) {
    const int64_t count = stream->write(stream, blob + written, sizeof blob - written);
    // A count of 0 is a failure too; without that the loop would offer the same bytes forever.
    if (count <= 0) {
      tp::Log("state save failed at %zu", written);
      return false;
    }
    written += size_t(count);
  }
  tp::Log("state save %zu", sizeof blob);
  return true;
}
// Reads the whole stream, checks every entry and only then sets the values, so a refused state
// leaves all parameters as they were.
bool StateLoad(const clap_plugin* plugin, const clap_istream* stream) {
  ++gShared.stateLoads;
  // One byte more than the largest blob shows a blob that is too long.
  uint8_t blob[kTpClapStateHeaderSize + kTpClapParamCount * kTpClapStateValueSize + 1];
  size_t size = 0;
  while (size < sizeof blob) {
    // The host may hand over the state in pieces, so reading goes on until it answers 0 or the
    // buffer is full.
    const int64_t count = stream->read(stream, blob + size, sizeof blob - size);
    if (count < 0) {
      ++gShared.stateLoadsRefused;
      tp::Log("state load failed at %zu", size);
      return false;
    }
    if (count == 0) break;
    size += size_t(count);
  }
  uint32_t header[3] = {};
  if (size >= sizeof header) memcpy(header, blob, sizeof header);
  // The size must match the count in the header exactly. A count below kTpClapParamCount is
  // accepted, and the parameters not listed keep their present values. When this holds, the loop
  // below cannot run past its arrays.
  bool good = size >= sizeof header && header[0] == kTpClapStateMagic && header[1] == kTpClapStateVersion &&
              header[2] <= kTpClapParamCount &&
              size == kTpClapStateHeaderSize + size_t(header[2]) * kTpClapStateValueSize;
  uint32_t ids[kTpClapParamCount] = {};
  double values[kTpClapParamCount] = {};
  for (uint32_t i = 0; good && i < header[2]; ++i) {
    memcpy(&ids[i], blob + kTpClapStateHeaderSize + i * kTpClapStateValueSize, 4);
    memcpy(&values[i], blob + kTpClapStateHeaderSize + i * kTpClapStateValueSize + 4, 8);
    const int32_t at = ParamIndex(ids[i]);
    // A value out of range refuses the whole state here, unlike in a preset, where it is clamped.
    // A NaN fails both comparisons and is refused as well.
    good = at >= 0 && values[i] >= kParams[at].minimum && values[i] <= kParams[at].maximum;
  }
  if (!good) {
    ++gShared.stateLoadsRefused;
    tp::Log("state load refused %zu", size);
    return false;
  }
  for (uint32_t i = 0; i < header[2]; ++i) Of(plugin)->SetValue(ids[i], values[i]);
  tp::Log("state load %zu", size);
  return true;
}
constexpr clap_plugin_state kStateTable = {StateSave, StateLoad};

uint32_t LatencyGet(const clap_plugin* plugin) { return Of(plugin)->latency; }
constexpr clap_plugin_latency kLatencyTable = {LatencyGet};

// The note names of the environment's list, item by item.
std::vector<std::pair<int32_t, std::string>> EnvNoteNames() {
  // The list has the form "36:Kick;38:Snare", which gives the pairs 36 with "Kick" and 38 with
  // "Snare". An unset variable gives no names.
  std::vector<std::pair<int32_t, std::string>> names;
  const char* text = getenv(kTpClapNoteNamesEnv);
  if (text == nullptr) return names;
  const std::string list(text);
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    // An item is split at its first colon, so the name itself may contain colons. An item without
    // one is left out.
    const size_t colon = item.find(':');
    if (colon != std::string::npos) names.push_back({atoi(item.substr(0, colon).c_str()), item.substr(colon + 1)});
    at = end + 1;
  }
  return names;
}
// The environment is parsed again on each call, here and in NoteNameGet, so an index stays good
// only while the variable keeps its value.
uint32_t NoteNameCount(const clap_plugin*) { return uint32_t(EnvNoteNames().size()); }
bool NoteNameGet(const clap_plugin*, uint32_t index, clap_note_name* out) {
  const auto names = EnvNoteNames();
  if (index >= names.size() || out == nullptr) return false;
  *out = clap_note_name{};
  snprintf(out->name, sizeof out->name, "%s", names[index].second.c_str());
  // In CLAP -1 stands for every port, and for every channel below, so a name depends on the key
  // alone.
  out->port = -1;
  out->key = int16_t(names[index].first);
  out->channel = -1;
  return true;
}
constexpr clap_plugin_note_name kNoteNameTable = {NoteNameCount, NoteNameGet};

void OnTimer(const clap_plugin*, uint32_t id) {
  ++gShared.timerCalls;
  tp::Log("timer %u", id);
}
constexpr clap_plugin_timer_support kTimerTable = {OnTimer};

bool PresetLoadFromLocation(const clap_plugin* plugin, uint32_t kind, const char* location, const char* loadKey) {
  ++gShared.presetLoads;
  tp::Log("preset load %u %s %s", kind, location != nullptr ? location : "(null)",
          loadKey != nullptr ? loadKey : "(null)");
  // The host's side of the extension is optional, and its functions are checked one by one before
  // they are called.
  const clap_host* host = Of(plugin)->host;
  const auto* hostPresets = static_cast<const clap_host_preset_load*>(host->get_extension(host, CLAP_EXT_PRESET_LOAD));
  PresetFile preset;
  // The error report passes errno on, so a value left over from an earlier call must not be taken
  // for the reason. When the kind is not a file nothing is opened, and the report carries 0.
  errno = 0;
  if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !ReadPresetFile(location, &preset)) {
    if (hostPresets != nullptr && hostPresets->on_error != nullptr)
      hostPresets->on_error(host, kind, location, loadKey, errno, "The preset cannot be read.");
    return false;
  }
  // Values are set before the host is told, so a host that reads the parameters from within its
  // loaded callback sees the preset's values.
  for (int32_t i = 0; i < preset.valueCount; ++i) Of(plugin)->SetValue(preset.ids[i], preset.values[i]);
  if (hostPresets != nullptr && hostPresets->loaded != nullptr) hostPresets->loaded(host, kind, location, loadKey);
  return true;
}
constexpr clap_plugin_preset_load kPresetLoadTable = {PresetLoadFromLocation};

#if TP_CLAP_GUI
// A gui that opens no window: the calls answer as a plug-in with an
// embeddable or floating X11 editor of 400 × 300 would.
constexpr uint32_t kGuiWidth = 400, kGuiHeight = 300;
bool IsX11(const char* api) { return api != nullptr && strcmp(api, CLAP_WINDOW_API_X11) == 0; }
bool GuiIsApiSupported(const clap_plugin*, const char* api, bool) { return IsX11(api); }
bool GuiGetPreferredApi(const clap_plugin*, const char** api, bool* floating) {
  if (api == nullptr || floating == nullptr) return false;
  *api = CLAP_WINDOW_API_X11;
  *floating = false;
  return true;
}
bool GuiCreate(const clap_plugin* plugin, const char* api, bool floating) {
  Instance* instance = Of(plugin);
  tp::Log("gui create %s %d", api != nullptr ? api : "(null)", floating ? 1 : 0);
  // A second create without a destroy is refused but not counted as a protocol error. guiCreates
  // counts only the creates that succeeded, while the log shows every attempt.
  if (!IsX11(api) || instance->guiCreated) return false;
  ++gShared.guiCreates;
  instance->guiCreated = true;
  return true;
}
void GuiDestroy(const clap_plugin* plugin) {
  Instance* instance = Of(plugin);
  tp::Log("gui destroy");
  // The breach is noted, yet the destroy is still counted, so guiDestroys can exceed guiCreates
  // when the host gets this wrong.
  if (!instance->guiCreated) ProtocolError("gui destroy without create");
  ++gShared.guiDestroys;
  instance->guiCreated = false;
}
bool GuiSetScale(const clap_plugin*, double) { return false; }
bool GuiGetSize(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
  if (!Of(plugin)->guiCreated || width == nullptr || height == nullptr) return false;
  *width = kGuiWidth, *height = kGuiHeight;
  return true;
}
bool GuiCanResize(const clap_plugin*) { return false; }
bool GuiGetResizeHints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
bool GuiAdjustSize(const clap_plugin*, uint32_t*, uint32_t*) { return false; }
bool GuiSetSize(const clap_plugin*, uint32_t width, uint32_t height) {
  // The size is fixed, so just the size GuiGetSize reports is accepted.
  return width == kGuiWidth && height == kGuiHeight;
}
bool GuiSetParent(const clap_plugin* plugin, const clap_window* window) {
  tp::Log("gui set_parent");
  // A parent can only be set after GuiCreate and must be an X11 window. Nothing is embedded; the
  // counter shows that the host made a correct call.
  if (!Of(plugin)->guiCreated || window == nullptr || !IsX11(window->api)) return false;
  ++gShared.guiParents;
  return true;
}
bool GuiSetTransient(const clap_plugin* plugin, const clap_window* window) {
  return Of(plugin)->guiCreated && window != nullptr && IsX11(window->api);
}
void GuiSuggestTitle(const clap_plugin*, const char* title) { tp::Log("gui title %s", title != nullptr ? title : ""); }
bool GuiShow(const clap_plugin* plugin) {
  if (!Of(plugin)->guiCreated) return false;
  ++gShared.guiShows;
  return true;
}
bool GuiHide(const clap_plugin* plugin) {
  if (!Of(plugin)->guiCreated) return false;
  ++gShared.guiHides;
  return true;
}
constexpr clap_plugin_gui kGuiTable = {GuiIsApiSupported, GuiGetPreferredApi, GuiCreate,     GuiDestroy,
                                       GuiSetScale,       GuiGetSize,         GuiCanResize,  GuiGetResizeHints,
                                       GuiAdjustSize,     GuiSetSize,         GuiSetParent,  GuiSetTransient,
                                       GuiSuggestTitle,   GuiShow,            GuiHide};
#endif

// --- The plug-in object -----------------------------------------------------

bool PluginInit(const clap_plugin* plugin) {
  Instance* instance = Of(plugin);
  ++gShared.inits;
  tp::Log("init %s", plugin->desc->id);
  // A second init is recorded and then carried out like the first.
  if (instance->initialised) ProtocolError("init twice");
  instance->initialised = true;
  const clap_host* host = instance->host;
  // The host's extensions, asked for as plug-ins ask for them once they may.
  for (const char* id : {CLAP_EXT_THREAD_CHECK, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
                         CLAP_EXT_PRESET_LOAD, CLAP_EXT_GUI, CLAP_EXT_NOTE_NAME})
    tp::Log("host extension %s %s", id, host->get_extension(host, id) != nullptr ? "yes" : "no");
  // Without the variable, or with 0 or less, no timer is asked for.
  const int32_t period = tp::EnvInt(kTpClapTimerEnv, 0);
  if (period > 0) {
    const clap_host_timer_support* timers = instance->HostTimers();
    // The id keeps this value when the host has no timers, so the log line below never prints an
    // unset number. The id is not stored in the instance.
    uint32_t id = CLAP_INVALID_ID;
    const bool registered = timers != nullptr && timers->register_timer(host, uint32_t(period), &id);
    tp::Log("timer registered %d %u", registered ? 1 : 0, id);
  }
  return true;
}
void PluginDestroy(const clap_plugin* plugin) {
  Instance* instance = Of(plugin);
  ++gShared.destroys;
  tp::Log("destroy %s", plugin->desc->id);
  // Deactivation and the end of the gui must come before destroy. The instance is deleted even
  // when they did not.
  if (instance->active) ProtocolError("destroy while active");
  if (instance->guiCreated) ProtocolError("destroy before its gui");
  // A failed exchange writes the current newest pointer into its first argument. The copy keeps
  // that away from instance, which is deleted below; otherwise destroying an older plug-in would
  // delete the newer one.
  Instance* expected = instance;
  gNewest.compare_exchange_strong(expected, nullptr);
  // EntryDeinit reads this count to find out whether the host left plug-ins alive.
  --gShared.liveInstances;
  delete instance;
}
bool PluginActivate(const clap_plugin* plugin, double rate, uint32_t minFrames, uint32_t maxFrames) {
  Instance* instance = Of(plugin);
  ++gShared.activates;
  tp::Log("activate %g %u %u", rate, minFrames, maxFrames);
  // Init must have come first, and an active plug-in must be deactivated before it is activated
  // again.
  if (!instance->initialised || instance->active) ProtocolError("activate");
  // The call has already been counted and logged, but active stays false, so a host that ignores
  // the refusal and starts processing causes a protocol error.
  if (Refused(gShared.failActivate, kTpClapFailActivateEnv)) return false;
  instance->active = true;
  // Impulses still waiting from an earlier activation must not sound in the new one.
  instance->impulses.Clear();
  return true;
}
void PluginDeactivate(const clap_plugin* plugin) {
  Instance* instance = Of(plugin);
  ++gShared.deactivates;
  tp::Log("deactivate");
  // Processing has to be stopped before the plug-in is deactivated.
  if (!instance->active || instance->processing) ProtocolError("deactivate");
  instance->active = false;
}
bool PluginStartProcessing(const clap_plugin* plugin) {
  Instance* instance = Of(plugin);
  ++gShared.starts;
  tp::Log("start processing");
  if (!instance->active || instance->processing) ProtocolError("start processing");
  // As with activation, a refusal leaves the flag false, and a process call after it is a breach.
  if (Refused(gShared.failStartProcessing, kTpClapFailStartEnv)) return false;
  instance->processing = true;
  return true;
}
void PluginStopProcessing(const clap_plugin* plugin) {
  Instance* instance = Of(plugin);
  ++gShared.stops;
  tp::Log("stop processing");
  if (!instance->processing) ProtocolError("stop processing");
  instance->processing = false;
}
// Drops the impulses still to come; the parameter values and the active and processing flags stay
// as they are.
void PluginReset(const clap_plugin* plugin) {
  ++gShared.resets;
  Of(plugin)->impulses.Clear();
}
int32_t PluginProcess(const clap_plugin* plugin, const clap_process* process) {
  Instance* instance = Of(plugin);
  ++gShared.processes;
  // Nothing may be rendered before a successful start. The host gets an error, and its output
  // buffers are left untouched.
  if (!instance->processing || process == nullptr) {
    ProtocolError("process");
    return CLAP_PROCESS_ERROR;
  }
  // Every input event lies in the block, in time order.
  const clap_input_events* in = process->in_events;
  // Equal times are in order: 0, 5, 5 passes, while 5, 3 is a breach. Starting at 0 lets the first
  // event have any time within the block.
  uint32_t previous = 0;
  for (uint32_t i = 0, count = in != nullptr ? in->size(in) : 0; i < count; ++i) {
    const clap_event_header* header = in->get(in, i);
    if (header == nullptr || header->time >= process->frames_count || header->time < previous) {
      // One breach is counted per block, however many events are wrong, and the events are still
      // applied afterwards.
      ProtocolError("event time");
      break;
    }
    previous = header->time;
  }
  instance->ApplyEvents(process->in_events);
  instance->Render(process);
  return CLAP_PROCESS_CONTINUE;
}
// The tables of a careless plug-in: each lacks a function the host needs.
constexpr clap_plugin_params kMalformedParams = {ParamsCount,       nullptr,           ParamsGetValue,
                                                 ParamsValueToText, ParamsTextToValue, nullptr};
constexpr clap_plugin_audio_ports kMalformedAudioPorts = {AudioPortsCount, nullptr};
constexpr clap_plugin_note_ports kMalformedNotePorts = {NotePortsCount, nullptr};
constexpr clap_plugin_state kMalformedState = {StateSave, nullptr};
constexpr clap_plugin_latency kMalformedLatency = {nullptr};
constexpr clap_plugin_timer_support kMalformedTimer = {nullptr};
constexpr clap_plugin_preset_load kMalformedPresetLoad = {nullptr};
#if TP_CLAP_GUI
constexpr clap_plugin_gui kMalformedGui = {nullptr,         GuiGetPreferredApi, GuiCreate,    GuiDestroy,
                                           GuiSetScale,     GuiGetSize,         GuiCanResize, GuiGetResizeHints,
                                           GuiAdjustSize,   GuiSetSize,         GuiSetParent, GuiSetTransient,
                                           GuiSuggestTitle, GuiShow,            GuiHide};
#endif

const void* PluginGetExtension(const clap_plugin*, const char* id) {
  if (id == nullptr) return nullptr;
  // Decided anew on each request, so what the host gets depends on the moment it asks; a table it
  // already holds does not change. The tables are static and remain valid after the instance is
  // gone.
  const bool bad = Malformed();
  if (strcmp(id, CLAP_EXT_PARAMS) == 0) return bad ? &kMalformedParams : &kParamsTable;
  if (strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return bad ? &kMalformedAudioPorts : &kAudioPortsTable;
  if (strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return bad ? &kMalformedNotePorts : &kNotePortsTable;
  if (strcmp(id, CLAP_EXT_STATE) == 0) return bad ? &kMalformedState : &kStateTable;
  if (strcmp(id, CLAP_EXT_LATENCY) == 0) return bad ? &kMalformedLatency : &kLatencyTable;
  if (strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return bad ? &kMalformedTimer : &kTimerTable;
  if (strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return bad ? &kMalformedPresetLoad : &kPresetLoadTable;
  // A malformed plug-in has no note name table at all, unlike the other extensions, whose tables
  // merely lack a function.
  if (strcmp(id, CLAP_EXT_NOTE_NAME) == 0) return bad ? nullptr : &kNoteNameTable;
#if TP_CLAP_GUI
  if (strcmp(id, CLAP_EXT_GUI) == 0) return bad ? &kMalformedGui : &kGuiTable;
#endif
  // The answer for an id this plug-in does not know, and also for the gui in the build without
  // one.
  return nullptr;
}
void PluginOnMainThread(const clap_plugin*) {
  ++gShared.mainThreadCallbacks;
  tp::Log("on main thread");
}

// --- The factories and the entry --------------------------------------------

const char* const kSynthFeatures[] = {"instrument", "synthesizer", "stereo", nullptr};
// A null pointer closes each list, which is how a reader finds its end.
const char* const kGainFeatures[] = {"audio-effect", "utility", "stereo", nullptr};
const char* const kThirdFeatures[] = {"audio-effect", "note-effect", nullptr};
constexpr const char* kUrl = "https://kestel.invalid/tests";
// The order must follow kTpClapIds: FactoryCreate uses the position of an id there both to pick
// the descriptor and to decide whether the instance behaves as synth, gain or third effect.
const clap_plugin_descriptor kDescriptors[kTpClapPluginCount] = {
    {kClapHostVersion, kTpClapIds[0], kTpClapNames[0], kTpClapVendor, kUrl, kUrl, kUrl, kTpClapVersion,
     "An impulse at every note", kSynthFeatures},
    {kClapHostVersion, kTpClapIds[1], kTpClapNames[1], kTpClapVendor, kUrl, kUrl, kUrl, kTpClapVersion,
     "A stereo gain", kGainFeatures},
    {kClapHostVersion, kTpClapIds[2], kTpClapNames[2], kTpClapVendor, kUrl, kUrl, kUrl, kTpClapVersion,
     "A stereo gain that sends notes", kThirdFeatures},
};
// Ids only, and a version that is not "major.minor.revision".
const clap_plugin_descriptor kMalformedDescriptors[kTpClapPluginCount] = {
    {kClapHostVersion, kTpClapIds[0], nullptr, nullptr, nullptr, nullptr, nullptr, "1.x", nullptr, nullptr},
    {kClapHostVersion, kTpClapIds[1], nullptr, nullptr, nullptr, nullptr, nullptr, "1.x", nullptr, nullptr},
    {kClapHostVersion, kTpClapIds[2], nullptr, nullptr, nullptr, nullptr, nullptr, "1.x", nullptr, nullptr},
};
const clap_plugin_descriptor* Descriptor(uint32_t index) {
  if (index >= kTpClapPluginCount) return nullptr;
  // Chosen at each call. FactoryCreate stores the pointer in the plug-in, so an instance keeps the
  // descriptor it was created with even if the control changes later.
  return Malformed() ? &kMalformedDescriptors[index] : &kDescriptors[index];
}

uint32_t FactoryCount(const clap_plugin_factory*) { return kTpClapPluginCount; }
const clap_plugin_descriptor* FactoryDescriptor(const clap_plugin_factory*, uint32_t index) {
  return Descriptor(index);
}
const clap_plugin* FactoryCreate(const clap_plugin_factory*, const clap_host* host, const char* id) {
  ++gShared.creates;
  tp::Log("create %s", id != nullptr ? id : "(null)");
  if (!gEntryReady) ProtocolError("create without init");
  if (host == nullptr || id == nullptr) return nullptr;
  // Imitates a plug-in that asks the host for an extension while it is still being created, before
  // its init. The result is only logged, and creation continues.
  if (Refused(gShared.extensionsInCreate, kTpClapExtensionsInCreateEnv))
    tp::Log("extension in create %s", host->get_extension(host, CLAP_EXT_THREAD_CHECK) != nullptr ? "yes" : "no");
  uint32_t index = 0;
  while (index < kTpClapPluginCount && strcmp(kTpClapIds[index], id) != 0) ++index;
  // The search ran past the last id, so this library has no such plug-in.
  if (index == kTpClapPluginCount) return nullptr;
  // An exception must not cross the C interface into the host, so a failed allocation is answered
  // with null.
  auto* instance = new (std::nothrow) Instance;
  if (instance == nullptr) return nullptr;
  instance->host = host;
  instance->index = index;
  for (uint32_t i = 0; i < kTpClapParamCount; ++i) instance->values[i] = kParams[i].fallback;
  // A control of 0 or more wins over the environment, and a negative one means unset. With the
  // control at -1 and 64 in the environment the latency is 64; with the control at 0 it is 0. A
  // negative number from the environment becomes 0 below.
  const int32_t latency = gShared.latency >= 0 ? gShared.latency.load() : tp::EnvInt(kTpClapLatencyEnv, 0);
  instance->latency = uint32_t(std::max(latency, 0));
  instance->plugin = {Descriptor(index),    instance,          PluginInit,         PluginDestroy,
                      PluginActivate,       PluginDeactivate,  PluginStartProcessing, PluginStopProcessing,
                      PluginReset,          PluginProcess,     PluginGetExtension, PluginOnMainThread};
  ++gShared.liveInstances;
  // Published last, once every field is set, because tp_clap_call_host uses whatever it finds
  // here. When this instance is destroyed, the pointer becomes null and does not return to an
  // older one.
  gNewest = instance;
  return &instance->plugin;
}
constexpr clap_plugin_factory kPluginFactory = {FactoryCount, FactoryDescriptor, FactoryCreate};

// Preset discovery: one provider, one file location, one filetype.
const clap_preset_discovery_provider_descriptor kProviderDescriptor = {kClapHostVersion, kTpClapProviderId,
                                                                       "TP Clap Presets", kTpClapVendor};
struct Provider {
  clap_preset_discovery_provider provider = {};
  const clap_preset_discovery_indexer* indexer = nullptr;
  // Owns the path declared to the indexer, so the pointer handed over lasts as long as the
  // provider. The text getenv returns can change with a later setenv.
  std::string folder;
};
Provider* ProviderOf(const clap_preset_discovery_provider* provider) {
  return static_cast<Provider*>(provider->provider_data);
}
bool ProviderInit(const clap_preset_discovery_provider* provider) {
  ++gShared.providerInits;
  Provider* self = ProviderOf(provider);
  const clap_preset_discovery_indexer* indexer = self->indexer;
  const clap_preset_discovery_filetype filetype = {"TP Clap preset", "Parameter values as text",
                                                   kTpClapPresetExtension};
  const bool filetypeTaken = indexer->declare_filetype(indexer, &filetype);
  const char* folder = getenv(kTpClapPresetDirEnv);
  bool locationTaken = false;
  if (folder != nullptr) {
    self->folder = folder;
    const clap_preset_discovery_location location = {CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "TP Clap presets",
                                                     CLAP_PRESET_DISCOVERY_LOCATION_FILE, self->folder.c_str()};
    locationTaken = indexer->declare_location(indexer, &location);
  }
  // The indexer's answers are only logged; init succeeds even when a declaration was refused or no
  // folder was named.
  tp::Log("provider init %d %d %s", filetypeTaken ? 1 : 0, locationTaken ? 1 : 0, folder != nullptr ? folder : "-");
  return true;
}
void ProviderDestroy(const clap_preset_discovery_provider* provider) {
  tp::Log("provider destroy");
  delete ProviderOf(provider);
}
bool ProviderGetMetadata(const clap_preset_discovery_provider*, uint32_t kind, const char* location,
                         const clap_preset_discovery_metadata_receiver* receiver) {
  ++gShared.metadataCalls;
  tp::Log("metadata %u %s", kind, location != nullptr ? location : "(null)");
  PresetFile preset;
  // Cleared for the same reason as in PresetLoadFromLocation: ReadPresetFile and the report below
  // both rely on a fresh errno.
  errno = 0;
  if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !ReadPresetFile(location, &preset)) {
    receiver->on_error(receiver, errno, "The preset cannot be read.");
    return false;
  }
  // When the receiver answers false it wants nothing more, so the rest is skipped. That is no
  // error, and the call still succeeds.
  if (!receiver->begin_preset(receiver, preset.hasName ? preset.name.c_str() : nullptr,
                              preset.hasKey ? preset.key.c_str() : nullptr))
    return true;
  // Every preset is attributed to the synth, although the other two plug-ins have the same
  // parameters and could load it.
  const clap_universal_plugin_id plugin = {"clap", kTpClapIds[kTpClapSynthIndex]};
  receiver->add_plugin_id(receiver, &plugin);
  receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
  return true;
}
const void* ProviderGetExtension(const clap_preset_discovery_provider*, const char*) { return nullptr; }

uint32_t DiscoveryCount(const clap_preset_discovery_factory*) { return 1; }
const clap_preset_discovery_provider_descriptor* DiscoveryDescriptor(const clap_preset_discovery_factory*,
                                                                     uint32_t index) {
  return index == 0 ? &kProviderDescriptor : nullptr;
}
const clap_preset_discovery_provider* DiscoveryCreate(const clap_preset_discovery_factory*,
                                                      const clap_preset_discovery_indexer* indexer, const char* id) {
  tp::Log("provider create %s", id != nullptr ? id : "(null)");
  if (indexer == nullptr || id == nullptr || strcmp(id, kTpClapProviderId) != 0) return nullptr;
  auto* self = new (std::nothrow) Provider;
  if (self == nullptr) return nullptr;
  // Only the pointer is kept, so the indexer must stay alive until ProviderInit has used it.
  self->indexer = indexer;
  self->provider = {&kProviderDescriptor, self, ProviderInit, ProviderDestroy, ProviderGetMetadata,
                    ProviderGetExtension};
  return &self->provider;
}
constexpr clap_preset_discovery_factory kDiscoveryFactory = {DiscoveryCount, DiscoveryDescriptor, DiscoveryCreate};

bool EntryInit(const char* path) {
  ++gShared.entryInits;
  tp::Log("entry init %s", path != nullptr ? path : "(null)");
  if (gEntryReady) ProtocolError("entry init twice");
  // The refusal leaves gEntryReady false, so a host that goes on to create a plug-in all the same
  // is caught by FactoryCreate.
  if (Refused(gShared.failEntryInit, kTpClapFailInitEnv)) return false;
  gEntryReady = true;
  return true;
}
void EntryDeinit() {
  ++gShared.entryDeinits;
  tp::Log("entry deinit");
  if (!gEntryReady) ProtocolError("entry deinit without init");
  // All plug-ins must be destroyed before the library is shut down. The flag is cleared in either
  // case, so a later init is not counted as a second one.
  if (gShared.liveInstances > 0) ProtocolError("entry deinit while an instance lives");
  gEntryReady = false;
}
const void* EntryGetFactory(const char* id) {
  // With the nullFactory control set, the library loads but offers neither plug-ins nor presets.
  if (id == nullptr || gShared.nullFactory != 0) return nullptr;
  if (strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &kPluginFactory;
  if (strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0) return &kDiscoveryFactory;
  return nullptr;
}

}  // namespace

// CLAP hosts look the library up by this symbol name, so it must stay exported and unchanged.
TP_EXPORT const clap_plugin_entry clap_entry = {kClapHostVersion, EntryInit, EntryDeinit, EntryGetFactory};

TP_EXPORT TpClapShared* tp_clap_shared() { return &gShared; }

// Lets a test make the newest instance call its host, on the thread the test calls from. What a
// and b mean depends on the call: a timer period or id, rescan flags, or a width and height. False
// means there is no instance, no such extension, an unknown call or a refusal by the host.
TP_EXPORT bool tp_clap_call_host(int32_t call, uint32_t a, uint32_t b, uint32_t* out) {
  Instance* instance = gNewest;
  if (instance == nullptr) return false;
  const clap_host* host = instance->host;
  auto extension = [host](const char* id) { return host->get_extension(host, id); };
  switch (call) {
    case kTpClapRegisterTimer: {
      const auto* timers = static_cast<const clap_host_timer_support*>(extension(CLAP_EXT_TIMER_SUPPORT));
      uint32_t id = CLAP_INVALID_ID;
      const bool answer = timers != nullptr && timers->register_timer(host, a, &id);
      // Written even when the host refuses; it is then CLAP_INVALID_ID unless the host changed it.
      if (out != nullptr) *out = id;
      return answer;
    }
    case kTpClapUnregisterTimer: {
      const auto* timers = static_cast<const clap_host_timer_support*>(extension(CLAP_EXT_TIMER_SUPPORT));
      return timers != nullptr && timers->unregister_timer(host, a);
    }
    // The request itself has no answer, so true only says that it was made. Whether the host acts
    // on it shows in mainThreadCallbacks.
    case kTpClapRequestCallback: host->request_callback(host); return true;
    case kTpClapRequestRestart: host->request_restart(host); return true;
    case kTpClapRescanParams:
    case kTpClapRequestFlush: {
      const auto* params = static_cast<const clap_host_params*>(extension(CLAP_EXT_PARAMS));
      if (params == nullptr) return false;
      call == kTpClapRescanParams ? params->rescan(host, a) : params->request_flush(host);
      return true;
    }
    case kTpClapMarkDirty: {
      const auto* state = static_cast<const clap_host_state*>(extension(CLAP_EXT_STATE));
      if (state != nullptr) state->mark_dirty(host);
      return state != nullptr;
    }
    case kTpClapRequestResize: {
      const auto* gui = static_cast<const clap_host_gui*>(extension(CLAP_EXT_GUI));
      return gui != nullptr && gui->request_resize(host, a, b);
    }
    case kTpClapIsMainThread:
    case kTpClapIsAudioThread: {
      const auto* check = static_cast<const clap_host_thread_check*>(extension(CLAP_EXT_THREAD_CHECK));
      if (check == nullptr) return false;
      // The host judges the thread this function runs on, so the caller must be on the thread it
      // wants to ask about.
      return call == kTpClapIsMainThread ? check->is_main_thread(host) : check->is_audio_thread(host);
    }
    default: return false;
  }
}
