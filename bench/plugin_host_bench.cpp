// What hosting plug-ins costs beyond the plug-ins' own work, each figure
// measured beside its baseline in the same run, runs of the two taking
// turns (the order swapped every repeat, so that drift of the machine
// favours neither), reported as the median, fastest and slowest repeat.
//
// - A block of racks: per node the block's MIDI delivered (DeliverChainMidi)
//   and the rack run (ProcessPluginChain), against the same effProcessEvents
//   and processReplacing calls made directly in a loop; the difference per
//   block against the device period.
// - Packaged plug-ins: creation and release through the host against a plain
//   dlopen and dlclose of the library and against the plug-in's own
//   creation (entry, open, resume, suspend, close) made directly; a block
//   through the host against the direct processReplacing call.
// - The worst path of a soft synth's block events: 256 events a block from a
//   pattern the transport's cycle repeats, with tempo changes inside every
//   block and the cycle's end inside some, against a plain copy of as many
//   finished events.
// - audioMasterGetTime from a plug-in's own thread, in a song of 1 section of
//   1 track and of 32 sections of 32 tracks, against the same call on the
//   engine's thread with the instance known to the thread.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_state.h"
#include "bench/bench_statistics.h"
#include "audio/graph/block_events.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/synth_track_events.h"
#include "bench/engine_song_nodes.h"
#include "core/thread_roles.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/locators.h"
#include "model/section_flags.h"
#include "model/track_event.h"
#include "model/section_slots.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "midi/playback/transport.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_events.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/vst2_host.h"
#include "tests/support/song_support.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kRepeats = 15;
constexpr int32_t kSilentFailure = 1 << 2;

std::string TestPluginPath(const char* name) { return std::string(KESTEL_BINARY_DIR) + "/" + name + ".so"; }

// A new entry of the plug-in list for the library; -1 when it is refused.
int32_t ListPlugin(const std::string& path) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const int32_t before = gPluginCount;
  if (AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, nullptr, path.c_str(), 0, 0.0) != noErr) return -1;
  return gPluginCount > before ? gPluginCount - 1 : -1;
}

void ReleaseRack(PluginInstance* head) {
  while (head != nullptr) {
    PluginInstance* next = head->next;
    head->next = nullptr;
    ReleasePluginInstance(head);
    head = next;
  }
}

std::vector<AEffect*> RackEffects(PluginInstance* head) {
  std::vector<AEffect*> effects;
  for (PluginInstance* p = head; p != nullptr; p = p->next) effects.push_back(p->effect);
  return effects;
}

// Seconds per block of `blocks` calls of `block`.
template <typename Block>
double SecondsPerBlock(int32_t blocks, Block block) {
  const auto start = Clock::now();
  for (int32_t b = 0; b < blocks; ++b) block();
  return SecondsSince(start) / blocks;
}

// --- A block of racks ---------------------------------------------------------

// `count` MIDI events spread over a block of `frames`: note-ons and
// note-offs taking turns, or note-ons alone (a chord).
struct BlockEvents {
  std::vector<PluginMidiEvent> midi;
  std::vector<uint8_t> bytes;
  PluginEventList* list = nullptr;
  BlockEvents(int32_t count, int32_t frames, bool offs = true)
      : midi(size_t(count)), bytes(sizeof(PluginEventList) + size_t(count) * sizeof(PluginEvent*)) {
    list = reinterpret_cast<PluginEventList*>(bytes.data());
    list->numEvents = count;
    for (int32_t i = 0; i < count; ++i) {
      PluginMidiEvent& m = midi[size_t(i)];
      m.type = kPluginMidiEventType;
      m.byteSize = int32_t(sizeof(PluginMidiEvent));
      m.deltaFrames = int32_t(int64_t(i) * frames / count);
      const bool on = !offs || i % 2 == 0;
      m.midiData[0] = char(on ? 0x90 : 0x80);
      m.midiData[1] = char(36 + (offs ? i / 2 : 4 * i) % 48);
      m.midiData[2] = char(on ? 100 : 0);
      list->events[i] = reinterpret_cast<PluginEvent*>(&m);
    }
  }
};

// range(0) nodes, range(1) frames a block.
void BM_PluginRackBlockOverhead(benchmark::State& state) {
  const auto nodes = int32_t(state.range(0));
  const auto frames = int32_t(state.range(1));
  constexpr int32_t kEvents = 64;
  constexpr int32_t kGains = 3;
  const int32_t blocks = std::max(20, 4000 / nodes);
  const ScopedEnvironment quiet("TP_QUIET", "1");
  const ThreadRoleScope role(ThreadRole::kUserInterface);
  const int32_t synth = ListPlugin(TestPluginPath("tp_synth"));
  const int32_t gain = ListPlugin(TestPluginPath("tp_gain"));
  if (synth < 0 || gain < 0) return state.SkipWithError("the test plug-ins are not listed (build kestel_test_plugins)");
  std::vector<PluginInstance*> racks(size_t(nodes), nullptr);
  bool made = true;
  for (PluginInstance*& head : racks) {
    made = made && InstantiatePlugin(nullptr, synth, float(kRate), frames, &head, kSilentFailure) == noErr;
    for (int32_t g = 0; g < kGains && made; ++g)
      made = InstantiatePlugin(nullptr, gain, float(kRate), frames, &head, kSilentFailure) == noErr;
    made = made && head != nullptr && head->wantsMidi != 0;
  }
  if (!made) {
    for (PluginInstance* head : racks) ReleaseRack(head);
    return state.SkipWithError("a rack could not be made, or its instrument takes no MIDI");
  }

  BlockEvents events(kEvents, frames);
  ChainScratchEvents scratch{};
  // The node's buffers: two outputs a turn, two turns.
  std::vector<std::vector<float>> buffers(6, std::vector<float>(size_t(frames), 0.0f));
  float* inputs[2] = {buffers[4].data(), buffers[5].data()};
  float* outputs[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
  float* a[2] = {outputs[0], outputs[1]};
  float* b[2] = {outputs[2], outputs[3]};
  std::vector<std::vector<AEffect*>> effects;
  for (PluginInstance* head : racks) effects.push_back(RackEffects(head));

  auto hosted = [&] {
    for (PluginInstance* head : racks) {
      DeliverChainMidi(events.list, head, &scratch, false);
      uint8_t produced = 0;
      ProcessPluginChain(head, inputs, outputs, frames, 0, nullptr, &produced);
    }
  };
  auto direct = [&] {
    for (const std::vector<AEffect*>& rack : effects) {
      AEffect* instrument = rack[0];
      instrument->dispatcher(instrument, effProcessEvents, 0, 0, events.list, 0.0f);
      instrument->processReplacing(instrument, inputs, a, frames);
      for (size_t g = 1; g < rack.size(); ++g)
        rack[g]->processReplacing(rack[g], g % 2 == 1 ? a : b, g % 2 == 1 ? b : a, frames);
    }
  };
  const double period = frames / kRate;
  std::vector<double> overheadMicros, overheadPercent, hostMicros, directMicros, perNodeNanos;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      double host = 0.0, plain = 0.0;
      if (r % 2 == 0) {
        host = SecondsPerBlock(blocks, hosted);
        plain = SecondsPerBlock(blocks, direct);
      } else {
        plain = SecondsPerBlock(blocks, direct);
        host = SecondsPerBlock(blocks, hosted);
      }
      overheadMicros.push_back((host - plain) * 1e6);
      overheadPercent.push_back((host - plain) / period * 100.0);
      hostMicros.push_back(host * 1e6);
      directMicros.push_back(plain * 1e6);
      perNodeNanos.push_back((host - plain) / nodes * 1e9);
    }
  }
  for (PluginInstance* head : racks) ReleaseRack(head);
  ReportDistribution(state, "overhead_us", overheadMicros);
  ReportDistribution(state, "overhead_pct_of_period", overheadPercent);
  ReportDistribution(state, "overhead_per_node_ns", perNodeNanos);
  ReportDistribution(state, "hosted_block_us", hostMicros);
  ReportDistribution(state, "direct_block_us", directMicros);
  state.counters["period_us"] = period * 1e6;
}
BENCHMARK(BM_PluginRackBlockOverhead)
    ->ArgNames({"nodes", "frames"})
    ->Args({8, 64})
    ->Args({8, 128})
    ->Args({8, 256})
    ->Args({1, 64})
    ->Args({32, 64})
    ->Args({128, 64})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- Packaged plug-ins --------------------------------------------------------

struct PackagedPlugin {
  const char* name;
  const char* path;
};
constexpr PackagedPlugin kPackaged[] = {
    {"ZamComp", "/usr/lib/vst/ZamComp-vst.so"},
    {"ZamCompX2", "/usr/lib/vst/ZamCompX2-vst.so"},
    {"ZamEQ2", "/usr/lib/vst/ZamEQ2-vst.so"},
    {"Kars", "/usr/lib/vst/Kars-vst.so"},
    {"Nekobi", "/usr/lib/vst/Nekobi-vst.so"},
    {"MVerb", "/usr/lib/vst/MVerb-vst.so"},
    {"MaGigaverb", "/usr/lib/vst/MaGigaverb-vst.so"},
    {"DragonflyRoomReverb", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so"},
    {"lsp sc-compressor-stereo", "/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so"},
    {"lsp limiter-stereo", "/usr/lib/vst/lsp-plugins/limiter-stereo.so"},
    {"ZynAddSubFX", "/usr/lib/vst/ZynAddSubFX.so"},
};

// The least a host must answer for a plug-in to come up: the version, the
// rate and the block size.
intptr_t PlainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return intptr_t(kRate);
    case audioMasterGetBlockSize: return 256;
    default: return 0;
  }
}

// The plug-in's own creation and end, made directly: load, entry, open,
// rate, block size, resume, suspend, close, unload.
bool CreateAndCloseDirectly(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
  if (entry == nullptr) entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "main"));
  AEffect* effect = entry != nullptr ? entry(PlainHost) : nullptr;
  if (effect != nullptr) {
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  dlclose(library);
  return effect != nullptr;
}

// range(0) the plug-in of kPackaged.
void BM_PackagedPluginCreation(benchmark::State& state) {
  const PackagedPlugin& plugin = kPackaged[state.range(0)];
  state.SetLabel(plugin.name);
  const ThreadRoleScope role(ThreadRole::kUserInterface);
  const int32_t index = ListPlugin(plugin.path);
  if (index < 0) return state.SkipWithError("the plug-in is not installed (scripts/setup.sh)");
  // Creation is slow for some: fewer rounds, never fewer than 5 repeats.
  constexpr int32_t kRounds = 3;
  std::vector<double> loadMillis, directMillis, hostMillis, hostOverLoad, hostOverDirect;
  bool ok = true;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats && ok; ++r) {
      auto load = [&] {
        for (int32_t i = 0; i < kRounds; ++i) {
          void* library = dlopen(plugin.path, RTLD_NOW | RTLD_LOCAL);
          ok = ok && library != nullptr;
          if (library != nullptr) dlclose(library);
        }
      };
      auto direct = [&] {
        for (int32_t i = 0; i < kRounds; ++i) ok = CreateAndCloseDirectly(plugin.path) && ok;
      };
      auto hosted = [&] {
        for (int32_t i = 0; i < kRounds; ++i) {
          PluginInstance* head = nullptr;
          ok = InstantiatePlugin(nullptr, index, float(kRate), 256, &head, kSilentFailure) == noErr && ok;
          ReleaseRack(head);
        }
      };
      double l = 0, d = 0, h = 0;
      if (r % 2 == 0) {
        l = SecondsPerBlock(1, load), d = SecondsPerBlock(1, direct), h = SecondsPerBlock(1, hosted);
      } else {
        h = SecondsPerBlock(1, hosted), d = SecondsPerBlock(1, direct), l = SecondsPerBlock(1, load);
      }
      loadMillis.push_back(l * 1e3 / kRounds);
      directMillis.push_back(d * 1e3 / kRounds);
      hostMillis.push_back(h * 1e3 / kRounds);
      hostOverLoad.push_back(h / l);
      hostOverDirect.push_back(h / d);
    }
  }
  if (!ok) return state.SkipWithError("the plug-in failed to load or to be created");
  ReportDistribution(state, "dlopen_dlclose_ms", loadMillis);
  ReportDistribution(state, "direct_create_release_ms", directMillis);
  ReportDistribution(state, "host_create_release_ms", hostMillis);
  ReportDistribution(state, "host_over_dlopen", hostOverLoad);
  ReportDistribution(state, "host_over_direct", hostOverDirect);
}
BENCHMARK(BM_PackagedPluginCreation)->DenseRange(0, int(std::size(kPackaged)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// range(0) the plug-in of kPackaged.
void BM_PackagedPluginProcessing(benchmark::State& state) {
  const PackagedPlugin& plugin = kPackaged[state.range(0)];
  state.SetLabel(plugin.name);
  constexpr int32_t kFrames = 256;
  constexpr int32_t kBlocks = 400;
  const ThreadRoleScope role(ThreadRole::kUserInterface);
  const int32_t index = ListPlugin(plugin.path);
  PluginInstance* head = nullptr;
  if (index < 0 || InstantiatePlugin(nullptr, index, float(kRate), kFrames, &head, kSilentFailure) != noErr)
    return state.SkipWithError("the plug-in is not installed (scripts/setup.sh) or was not created");
  AEffect* effect = head->effect;
  const int32_t inputs = std::max(effect->numInputs, 2);
  const int32_t outputs = std::max(effect->numOutputs, 2);
  std::vector<std::vector<float>> in(size_t(inputs), std::vector<float>(size_t(kFrames), 0.0f));
  for (size_t c = 0; c < in.size(); ++c)
    for (int32_t f = 0; f < kFrames; ++f) in[c][size_t(f)] = 0.25f * std::sin(0.03f * float(f) + float(c));
  std::vector<std::vector<float>> out(size_t(2 * outputs), std::vector<float>(size_t(kFrames), 0.0f));
  std::vector<float*> inPointers, outPointers;
  for (auto& c : in) inPointers.push_back(c.data());
  for (auto& c : out) outPointers.push_back(c.data());
  auto hosted = [&] {
    uint8_t produced = 0;
    ProcessPluginChain(head, inPointers.data(), outPointers.data(), kFrames, effect->numInputs, nullptr, &produced);
  };
  auto direct = [&] { effect->processReplacing(effect, inPointers.data(), outPointers.data(), kFrames); };
  // An instrument plays a chord struck again before every run, so that
  // both roads process sound rather than silence.
  BlockEvents chord(3, kFrames, false);
  const bool instrument = (effect->flags & effFlagsIsSynth) != 0;
  auto strike = [&] {
    if (instrument) effect->dispatcher(effect, effProcessEvents, 0, 0, chord.list, 0.0f);
  };
  std::vector<double> ratio, extraMicros, hostMicros, directMicros;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      double h = 0, d = 0;
      if (r % 2 == 0) {
        strike(), h = SecondsPerBlock(kBlocks, hosted), strike(), d = SecondsPerBlock(kBlocks, direct);
      } else {
        strike(), d = SecondsPerBlock(kBlocks, direct), strike(), h = SecondsPerBlock(kBlocks, hosted);
      }
      ratio.push_back(h / d);
      extraMicros.push_back((h - d) * 1e6);
      hostMicros.push_back(h * 1e6);
      directMicros.push_back(d * 1e6);
    }
  }
  ReleaseRack(head);
  ReportDistribution(state, "host_over_direct", ratio);
  ReportDistribution(state, "host_extra_us", extraMicros);
  ReportDistribution(state, "hosted_block_us", hostMicros);
  ReportDistribution(state, "direct_block_us", directMicros);
}
BENCHMARK(BM_PackagedPluginProcessing)->DenseRange(0, int(std::size(kPackaged)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- The worst path of a soft synth's block events -----------------------------

// range(0) frames a block.
void BM_SynthBlockEventsWorstPath(benchmark::State& state) {
  const auto frames = int32_t(state.range(0));
  constexpr int32_t kPort = 7;
  constexpr int32_t kLoopTicks = 96;
  constexpr int32_t kNotesPerTick = 32;
  constexpr int32_t kBlocks = 200;
  if (!TbLayerStarted()) TbLayerInit(0x47);
  const Handle section = MakeTempoSong();
  if (section == 0) return state.SkipWithError("the song could not be made");
  // A pattern the cycle repeats: 32 notes of one tick on every tick of it.
  const int32_t notes = kLoopTicks * kNotesPerTick;
  const int32_t size = notes * kLongEventSize + kEventEndRecordSize;
  Track* track = SectionFirstTrack(gCurrentSection);
  track->eventList = TbHandleNewZeroed(size);
  auto* note = static_cast<NoteEvent*>(TbHandleDeref(track->eventList));
  for (int32_t t = 0; t < kLoopTicks; ++t)
    for (int32_t k = 0; k < kNotesPerTick; ++k, ++note) {
      note->time = 1 + t;
      note->status = 0x90;
      note->pitch = uint8_t(40 + k);
      note->velocity = 100;
      note->releaseVelocity = 64;
      note->marker = kEventLongMarker;
      note->duration = 1;
    }
  track->eventBytes = size;
  track->deviceType = kDeviceTypeSoftSynth;
  track->outputPort = kPort;
  track->channel = 16;
  // A tempo change every 2 ticks: about two in every block.
  bool tempos = true;
  for (int32_t tick = 3; tick <= kLoopTicks && tempos; tick += 2)
    tempos = SetTempoAt(tick, tick % 4 == 1 ? 1200 : 1213) == noErr;
  gCurrentSection->sectionLength = 1 + kLoopTicks;
  SynthNodeEvents* events = NewSynthNodeEvents();
  if (!tempos || events == nullptr) {
    DisposeSynthNodeEvents(events);
    FreeTempoSong(section);
    return state.SkipWithError("the tempo map or the node's events could not be made");
  }
  AudioChannelNode node{};
  node.synthEvents = events;
  node.rate = kRate;
  node.sampleRate = float(kRate);
  events->portNumber = kPort;
  gPlayEndTick = 0;
  gCycleOn = 1;
  gCueStart.tick = 1;
  gCueEnd.tick = 1 + kLoopTicks;
  StartSynthBlockClock(events, gCurrentSection, 1.0);

  int64_t built = 0, blocksBuilt = 0;
  auto worst = [&] {
    PluginEventList* list = BuildBlockEvents(&node, nullptr, frames, CollectSynthTrackEvents);
    built += list != nullptr ? list->numEvents : 0;
    ++blocksBuilt;
    benchmark::DoNotOptimize(list);
  };
  // The baseline: as many finished events copied into a list.
  std::vector<PluginMidiEvent> from(256), to(256);
  auto copy = [&] {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), from.size() * sizeof(PluginMidiEvent));
    benchmark::DoNotOptimize(to.data());
  };
  const double period = frames / kRate;
  std::vector<double> worstMicros, worstPercent, copyMicros;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      double w = 0, c = 0;
      if (r % 2 == 0) {
        w = SecondsPerBlock(kBlocks, worst), c = SecondsPerBlock(kBlocks, copy);
      } else {
        c = SecondsPerBlock(kBlocks, copy), w = SecondsPerBlock(kBlocks, worst);
      }
      worstMicros.push_back(w * 1e6);
      worstPercent.push_back(w / period * 100.0);
      copyMicros.push_back(c * 1e6);
    }
  }
  gCycleOn = 0;
  gCueStart.tick = gCueEnd.tick = 0;
  DisposeSynthNodeEvents(events);
  FreeTempoSong(section);
  ReportDistribution(state, "block_events_us", worstMicros);
  ReportDistribution(state, "block_events_pct_of_period", worstPercent);
  ReportDistribution(state, "copy_baseline_us", copyMicros);
  state.counters["events_per_block"] = blocksBuilt > 0 ? double(built) / double(blocksBuilt) : 0.0;
  state.counters["period_us"] = period * 1e6;
}
BENCHMARK(BM_SynthBlockEventsWorstPath)->ArgNames({"frames"})->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- The time from a plug-in's own thread --------------------------------------

// A song of `sections` sections of `tracks` empty tracks each, made
// directly, for the object's life; the sections in place before come back.
class SizedSong {
 public:
  SizedSong(int32_t sections, int32_t tracks) {
    if (ResizeSectionArray(std::max({sections, SectionSlotCount(), 1})) != noErr) return;
    for (int32_t s = 0; s < SectionSlotCount(); ++s) {
      saved_.push_back(gSectionHandles[s]);
      gSectionHandles[s] = 0;
    }
    for (int32_t s = 0; s < sections; ++s) {
      const Handle h = TbHandleNewZeroed(kSectionHeaderSize + tracks * kTrackRecordSize);
      if (h == 0) return;
      gSectionHandles[s] = h;
      auto* section = static_cast<Section*>(TbHandleDeref(h));
      section->trackCount = uint16_t(tracks);
      Track* t = SectionFirstTrack(section);
      for (int32_t i = 0; i < tracks; ++i, t = NextTrackRecord(t)) t->recordSize = kTrackRecordSize;
      made_ = s + 1;
    }
    SelectSectionByIndex(0);
    RelockCurrentSection();
  }
  ~SizedSong() {
    SetCurrentSection(0);
    gCurrentTrack = &gDummyTrack;
    for (int32_t s = 0; s < made_; ++s) TbHandleDispose(gSectionHandles[s]);
    for (size_t s = 0; s < saved_.size(); ++s) gSectionHandles[s] = saved_[s];
  }
  SizedSong(const SizedSong&) = delete;
  SizedSong& operator=(const SizedSong&) = delete;
  bool Ready(int32_t sections) const { return made_ == sections; }

 private:
  int32_t made_ = 0;
  std::vector<Handle> saved_;
};

// range(0) sections, range(1) tracks a section.
void BM_PluginTimeFromOwnThread(benchmark::State& state) {
  const auto sections = int32_t(state.range(0));
  const auto tracks = int32_t(state.range(1));
  constexpr int32_t kCalls = 20000;
  constexpr int32_t kFilter = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
  const ScopedEnvironment quiet("TP_QUIET", "1");
  const ThreadRoleScope role(ThreadRole::kUserInterface);
  const SizedSong song(sections, tracks);
  if (!song.Ready(sections)) return state.SkipWithError("the song could not be made");
  const int32_t index = ListPlugin(TestPluginPath("tp_gain"));
  PluginInstance* head = nullptr;
  if (index < 0 || InstantiatePlugin(nullptr, index, float(kRate), 256, &head, kSilentFailure) != noErr)
    return state.SkipWithError("tp_gain could not be made (build kestel_test_plugins)");
  AEffect* effect = head->effect;
  const EngineBlockContext block{0, 0, 1, kRate, 1.0, 1.0 / 768.0, 1200, 1200};
  AudioChannelNode node{};
  // The engine's thread, with the instance known to the thread: the calls
  // a plug-in makes from inside its processing.
  auto known = [&] {
    std::thread engine([&] {
      const ThreadRoleScope audio(ThreadRole::kAudio);
      gEngineContext = &node;
      gEngineBlock = &block;
      gPluginTlsIndex = head;
      for (int32_t i = 0; i < kCalls; ++i)
        benchmark::DoNotOptimize(HostCallbackVst2(effect, audioMasterGetTime, 0, kFilter, nullptr, 0.0f));
      gPluginTlsIndex = nullptr;
      gEngineBlock = nullptr;
      gEngineContext = nullptr;
    });
    engine.join();
  };
  // A thread of the plug-in's own: found through the effect alone.
  auto own = [&] {
    std::thread plugin([&] {
      for (int32_t i = 0; i < kCalls; ++i)
        benchmark::DoNotOptimize(HostCallbackVst2(effect, audioMasterGetTime, 0, kFilter, nullptr, 0.0f));
    });
    plugin.join();
  };
  std::vector<double> ownNanos, knownNanos, ratio;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRepeats; ++r) {
      double o = 0, k = 0;
      if (r % 2 == 0) {
        o = SecondsPerBlock(1, own), k = SecondsPerBlock(1, known);
      } else {
        k = SecondsPerBlock(1, known), o = SecondsPerBlock(1, own);
      }
      ownNanos.push_back(o / kCalls * 1e9);
      knownNanos.push_back(k / kCalls * 1e9);
      ratio.push_back(o / k);
    }
  }
  ReleaseRack(head);
  ReportDistribution(state, "own_thread_ns", ownNanos);
  ReportDistribution(state, "engine_thread_ns", knownNanos);
  ReportDistribution(state, "own_over_engine", ratio);
}
BENCHMARK(BM_PluginTimeFromOwnThread)
    ->ArgNames({"sections", "tracks"})
    ->Args({1, 1})
    ->Args({32, 32})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
