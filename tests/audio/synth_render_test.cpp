// Instruments rendered by the engine: a MIDI track whose own rack holds an
// instrument, and an instrument on an aux bus played by a MIDI track, both
// put in place as the Plug-Ins window's insert commands put them. The test
// instrument tp_synth writes an impulse of height velocity / 127 at the
// sample of each note-on, so every note's sample and height can be checked
// against the song's tempo map, computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "model/current_state.h"
#include "midi/clock/clock_start.h"
#include "midi/playback/metronome_click.h"
#include "model/device_types.h"
#include "model/track_names.h"
#include "model/track_outputs.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/metronome_loading.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/audio/render_song.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_interface.h"

namespace {

// The track that plays the notes: the playback song's sixth track, which
// the engine song leaves without audio.
constexpr int32_t kMidiTrack = kEngineTrackCount;
constexpr double kRate = 48000.0;
constexpr int32_t kTicksPerQuarter = 384;
// The song's tempo map: 120.0 BPM, then 90.0 BPM from bar 3.
constexpr double kFirstBpm = 120.0;
constexpr double kSecondBpm = 90.0;

// Frames from the song's start to a tick, through the tempo map.
double FramesToTick(int32_t tick) {
  const double framesPerTick1 = 60.0 / kFirstBpm / kTicksPerQuarter * kRate;
  const double framesPerTick2 = 60.0 / kSecondBpm / kTicksPerQuarter * kRate;
  if (tick <= kBar3) return (tick - 1) * framesPerTick1;
  return (kBar3 - 1) * framesPerTick1 + (tick - kBar3) * framesPerTick2;
}

// The sample a note starts at: its place in frames, truncated after the
// engine's 0.001 that keeps whole frames whole.
int64_t NoteSample(int32_t tick) { return int64_t(std::floor(FramesToTick(tick) + 0.001)); }

struct SynthNote {
  int32_t tick;
  uint8_t key;
  uint8_t velocity;
};

// Notes on both sides of the tempo change, on whole and on fractional
// frames (62.5 frames a tick before it, 83.33 after), two in one block.
const std::vector<SynthNote> kNotes = {{1, 60, 100},    {2, 62, 64},     {385, 64, 127},  {388, 65, 20},
                                  {1001, 67, 90},  {3072, 69, 45},  {3073, 71, 110}, {3076, 72, 80},
                                  {3500, 74, 50},  {5000, 76, 30}};

class SynthRender : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(SetMasterAtUnity());
    WireSynthPorts();
    WirePluginHost();
    // The audio tracks are silenced: their outputs play nowhere.
    for (int32_t t = 0; t < kEngineTrackCount; ++t) GetOutputRecord(t)->slotType[0] = kDeviceTypeOff;
    SetCurrentTrackIndex(kMidiTrack);
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    std::vector<std::vector<uint8_t>> events;
    for (const SynthNote& n : kNotes) events.push_back(NoteRecord(n.tick, 0x90, n.key, n.velocity, 24));
    AttachList(events);
    synth_ = List("tp_synth.so");
    gain_ = List("tp_gain.so");
  }

  void TearDown() override {
    EmptyRack(GetTrackByIndex(kMidiTrack)->audioData);
    EmptyRack(GetOutputRecord(gMainOutputCount)->audioData);
    ReadSynthPorts(0, kSynthPortRecordVersion);
    RenderSong::TearDown();
  }

  static int32_t List(const std::string& file) {
    const std::string path = TestBinaryDir() + "/" + file;
    const int32_t before = gPluginCount;
    EXPECT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, P(file).data(), path.c_str(), 0, 0.0), noErr);
    return before;
  }

  // [tp_synth -> tp_gain at `gain`] in the MIDI track's own rack, as the
  // insert commands put them; the track is pointed at the synth's port.
  void InstrumentOnTrack(float gain) {
    SetCurrentTrackIndex(kMidiTrack);
    ASSERT_EQ(PluginManagerCommand(kManagerToCurrentTrack, synth_), noErr);
    ASSERT_EQ(PluginManagerCommand(kManagerToCurrentTrack, gain_), noErr);
    PluginInstance* head = ChannelRackHead(gCurrentTrack->audioData);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->next, nullptr);
    head->next->effect->setParameter(head->next->effect, 0, gain);
    UnityStrip(GetTrackOutputIndex());
  }

  // A strip at unity and centred: the fader passes the rack's output as it is.
  static void UnityStrip(int32_t row) {
    OutputChannel* output = GetOutputRecord(row);
    ASSERT_NE(output, nullptr);
    output->flags |= kOutputMadeByInit;
    output->gain = kUnityGain;
    output->pan = 64;
  }

  // The MIDI track's own file over the whole song; the left side.
  std::vector<float> RenderTrackFile(int32_t blockFrames, int32_t cores) {
    gMixCoreCount = uint8_t(cores);
    return RenderOwnFile(kMidiTrack, blockFrames, kFourBarsEnd)[0];
  }

  // The mix of the tracks from `first` to `last` in 32-bit float, in blocks
  // of 256 frames; its left side.
  void RenderMixLeft(int32_t first, int32_t last, std::vector<float>* left) {
    SelectTrackRange(first, last);
    RenderSettings s;
    s.bits = 32;
    s.blockFrames = 256;
    ASSERT_EQ(Render(s), noErr);
    *left = LeftSide(ReadRenderedFile(mixPath_));
  }

  static std::vector<float> LeftSide(const RenderedFile& file) {
    EXPECT_TRUE(file.read);
    EXPECT_EQ(file.bits, 32);
    std::vector<float> left(size_t(file.Frames()));
    for (int64_t i = 0; i < file.Frames(); ++i) left[size_t(i)] = float(file.Sample(i, 0));
    return left;
  }

  // Every sample is 0 but the notes' impulses, each at its note's sample
  // with its velocity / 127 x `scale`.
  static void ExpectImpulses(const std::vector<float>& rendered, double scale) {
    ASSERT_GE(int64_t(rendered.size()), NoteSample(kNotes.back().tick) + 1);
    std::vector<double> expected(rendered.size(), 0.0);
    for (const SynthNote& n : kNotes) expected[size_t(NoteSample(n.tick))] += float(n.velocity / 127.0f) * scale;
    int64_t wrong = 0;
    std::string first;
    for (size_t i = 0; i < rendered.size(); ++i) {
      if (std::fabs(rendered[i] - expected[i]) <= 1e-6) continue;
      if (wrong++ < 12)
        first += "\nframe " + std::to_string(i) + ": " + std::to_string(rendered[i]) + " wanted " +
                 std::to_string(expected[i]);
    }
    EXPECT_EQ(wrong, 0) << first;
  }

  int32_t synth_ = -1, gain_ = -1;
};

TEST_F(SynthRender, TrackInstrumentPlaysEveryNoteAtItsSample) {
  ASSERT_NO_FATAL_FAILURE(InstrumentOnTrack(0.5f));
  // The track plays into the port its instrument was given.
  const SynthPort* port = FindSynthPortByInstance(ChannelRackHead(gCurrentTrack->audioData));
  ASSERT_NE(port, nullptr);
  int32_t number = 0, type = 0, channel = 0;
  GetTrackOutput(0, &number, &type, &channel, gCurrentTrack);
  EXPECT_EQ(type, kDeviceTypeSoftSynth);
  EXPECT_EQ(number, int32_t(port->number));

  struct Case {
    int32_t blockFrames;
    int32_t cores;
  };
  std::vector<float> first;
  for (const Case& c : {Case{64, 0}, Case{2048, 0}, Case{256, 4}}) {
    SCOPED_TRACE("blocks of " + std::to_string(c.blockFrames) + ", " + std::to_string(c.cores) + " cores");
    const std::vector<float> rendered = RenderTrackFile(c.blockFrames, c.cores);
    ExpectImpulses(rendered, 0.5);
    if (first.empty()) first = rendered;
    else EXPECT_EQ(rendered, first) << "the render depends on the block size or the cores";
  }
}

// A CLAP instrument plays the same notes at the same samples: tp_clap's
// synth, the first plug-in of its library, writes the impulses tp_synth does.
TEST_F(SynthRender, AClapInstrumentPlaysEveryNoteWhereTpSynthDoes) {
  const std::string path = TestBinaryDir() + "/tp_clap.clap";
  const int32_t clap = gPluginCount;
  ASSERT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindClap, 0, P("tp_clap").data(), path.c_str(), 0, 0.0), noErr);
  // The library holds three plug-ins: the chooser offers the synth first.
  PluginScreenRecorder screen;
  screen.choice = 0;
  SetCurrentTrackIndex(kMidiTrack);
  ASSERT_EQ(PluginManagerCommand(kManagerToCurrentTrack, clap), noErr);
  EXPECT_EQ(screen.chooserRuns, 1);
  PluginInstance* head = ChannelRackHead(gCurrentTrack->audioData);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->clapPlugin, nullptr);
  UnityStrip(GetTrackOutputIndex());
  ExpectImpulses(RenderTrackFile(256, 0), 1.0);
  EXPECT_EQ(head->clapState, 0);  // the render's end stopped and deactivated it
}

// An instrument that reports a latency is made up for against the song's
// audio: track C's file holds an impulse at each note's sample, so both
// land on the same frames only when the engine delays the audio to meet
// the instrument.
TEST_F(SynthRender, InstrumentLatencyLinesUpWithAnAudioTrackOfTheSameSong) {
  constexpr int32_t kLatency = 300;
  setenv(kTpSynthLatencyEnv, std::to_string(kLatency).c_str(), 1);
  InstrumentOnTrack(1.0f);
  unsetenv(kTpSynthLatencyEnv);
  if (HasFatalFailure()) return;
  // Track C's 32-bit little-endian float samples, rewritten in place: the
  // notes' impulses, each velocity / 127 high.
  {
    std::vector<float> impulses(size_t(kSongFrames), 0.0f);
    for (const SynthNote& n : kNotes) impulses[size_t(NoteSample(n.tick))] = float(n.velocity) / 127.0f;
    std::fstream file(folder_ + "/c.wav", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.good());
    file.seekp(files_[kTrackC].dataOffset);
    file.write(reinterpret_cast<const char*>(impulses.data()), std::streamsize(impulses.size() * sizeof(float)));
    ASSERT_TRUE(file.good());
  }
  GetOutputRecord(kTrackC)->slotType[0] = GetOutputRecord(kAuxOutput)->slotType[0];
  UnityStrip(kTrackC);

  // Tracks D and E between them play nowhere.
  std::vector<float> mix;
  ASSERT_NO_FATAL_FAILURE(RenderMixLeft(kTrackC, kMidiTrack, &mix));
  EXPECT_EQ(ChannelRackHead(GetTrackByIndex(kMidiTrack)->audioData)->latency, kLatency);
  // Sound only at the notes' samples, where the instrument's impulse and
  // the track's add up in the same proportion to the velocity every time;
  // a track left early or an instrument left late would sound apart.
  std::set<int64_t> wanted;
  for (const SynthNote& n : kNotes) wanted.insert(NoteSample(n.tick));
  std::set<int64_t> sounding;
  for (size_t i = 0; i < mix.size(); ++i)
    if (std::fabs(mix[i]) > 1e-6) sounding.insert(int64_t(i));
  EXPECT_EQ(sounding, wanted);
  const double perVelocity = mix[size_t(NoteSample(kNotes[0].tick))] / (kNotes[0].velocity / 127.0);
  // More than the instrument alone gives (1 per velocity step at this
  // strip): the track's impulse is there too.
  EXPECT_GT(perVelocity, 1.0 + 1e-3);
  for (const SynthNote& n : kNotes) {
    const size_t at = size_t(NoteSample(n.tick));
    ASSERT_LT(at, mix.size());
    EXPECT_NEAR(mix[at], perVelocity * n.velocity / 127.0, 1e-5) << "note at tick " << n.tick;
  }
}

TEST_F(SynthRender, InstrumentOnAuxBusPlaysTheTrackPointedAtIt) {
  // The track is current as a click on its name makes it current.
  SelectTrackNumber(kMidiTrack);
  ASSERT_EQ(GetCurrentTrackIndex(), kMidiTrack);
  ASSERT_EQ(PluginManagerCommand(kManagerToUnusedAux, synth_), noErr);
  const Handle bus = GetOutputRecord(gMainOutputCount)->audioData;
  ASSERT_NE(ChannelRackHead(bus), nullptr);
  const SynthPort* port = FindSynthPortByInstance(ChannelRackHead(bus));
  ASSERT_NE(port, nullptr);
  int32_t number = 0, type = 0, channel = 0;
  GetTrackOutput(0, &number, &type, &channel, GetTrackByIndex(kMidiTrack));
  EXPECT_EQ(type, kDeviceTypeSoftSynth);
  EXPECT_EQ(number, int32_t(port->number));
  UnityStrip(gMainOutputCount);

  std::vector<float> mix;
  ASSERT_NO_FATAL_FAILURE(RenderMixLeft(kMidiTrack, kMidiTrack, &mix));
  // The bus's strip and the master at unity pass the instrument's output
  // as it is.
  ExpectImpulses(mix, 1.0);
}

// A plug-in that draws on the C library's one generator while it
// processes (tp_gain adding each draw, as a reverb's modulation or a
// dither does) mixes the same samples whatever else in the process drew
// from the generator or seeded it before the render: another library
// seeding it from the clock and drawing, or the render before.
TEST_F(SynthRender, APluginDrawingOnTheSharedGeneratorMixesTheSameWhateverDrewBefore) {
  setenv(kTpGainDrawsEnv, "1", 1);
  InstrumentOnTrack(1.0f);
  unsetenv(kTpGainDrawsEnv);
  if (HasFatalFailure()) return;
  std::vector<float> first;
  ASSERT_NO_FATAL_FAILURE(RenderMixLeft(kMidiTrack, kMidiTrack, &first));
  std::srand(unsigned(std::time(nullptr)));
  for (int32_t i = 0; i < 3; ++i) std::rand();
  std::vector<float> second;
  ASSERT_NO_FATAL_FAILURE(RenderMixLeft(kMidiTrack, kMidiTrack, &second));
  ASSERT_EQ(first.size(), second.size());
  int64_t differing = 0, firstDifference = -1;
  for (size_t i = 0; i < first.size(); ++i) {
    if (std::memcmp(&first[i], &second[i], sizeof(float)) == 0) continue;
    if (differing++ == 0) firstDifference = int64_t(i);
  }
  EXPECT_EQ(differing, 0) << "first at sample " << firstDifference;
  // The draws sound between the notes, below the largest a draw adds.
  const size_t between = size_t(NoteSample(kNotes[0].tick)) + 1;
  ASSERT_LT(between, first.size());
  EXPECT_GT(first[between], 0.0f);
  EXPECT_LT(first[between], kTpGainDrawScale);
}

TEST_F(SynthRender, ReverbOnAuxBusRingsOnPastTheDryEndUntilSilence) {
  // The audio tracks play again; track B, which plays to the song's end,
  // feeds aux bus 1 through a post-fader send at unity, as track A does.
  for (int32_t t = 0; t < kEngineTrackCount; ++t)
    GetOutputRecord(t)->slotType[0] = GetOutputRecord(kAuxOutput)->slotType[0];
  GetOutputRecord(kTrackB)->sends[0] = GetOutputRecord(kTrackA)->sends[0];
  const char* path = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
  const int32_t reverb = gPluginCount;
  ASSERT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, P("DragonflyRoomReverb-vst.so").data(), path, 0, 0.0),
            noErr)
      << path << " (scripts/setup.sh installs it)";
  int32_t index = 0, assignment = 0;
  const Handle bus = GetTargetChainForInsert(kInsertTargetOutput, gMainOutputCount, false, &index, &assignment);
  ASSERT_EQ(InsertFromManager(bus, reverb, -1), noErr);
  ASSERT_NE(ChannelRackHead(bus), nullptr);

  gMixUntilSilence = 1;
  SelectTrackRange(kTrackA, kTrackE);
  RenderSettings s;
  s.bits = 32;
  s.blockFrames = 512;
  ASSERT_EQ(Render(s), noErr);
  const std::vector<float> mix = LeftSide(ReadRenderedFile(mixPath_));
  const int64_t frames = int64_t(mix.size());
  // It rang on past the silence the render waits for after the dry end.
  EXPECT_GT(frames, kSongFrames + int64_t((gSilenceSeconds + 0.1) * kRate)) << "no tail past the dry end";
  EXPECT_LT(frames, kSongFrames + int64_t(30 * kRate)) << "the render went on for 30 s";
  // The tail after the dry end dies away: its first tenth of a second holds
  // more energy than its last.
  const int64_t window = int64_t(kRate / 10);
  ASSERT_GT(frames - kSongFrames, 2 * window);
  auto energy = [&mix](int64_t from, int64_t to) {
    double sum = 0.0;
    for (int64_t i = from; i < to; ++i) sum += double(mix[size_t(i)]) * mix[size_t(i)];
    return sum;
  };
  EXPECT_GT(energy(kSongFrames, kSongFrames + window), 0.0);
  EXPECT_LT(energy(frames - window, frames), energy(kSongFrames, kSongFrames + window));
}

// Where the samples end in exact zeros: the frame after the last that is
// not 0.
int64_t EndOfSound(const std::vector<float>& samples) {
  int64_t end = int64_t(samples.size());
  while (end > 0 && samples[size_t(end - 1)] == 0.0f) --end;
  return end;
}

// The largest magnitude in [from, to).
float Peak(const std::vector<float>& samples, int64_t from, int64_t to) {
  float peak = 0.0f;
  for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, int64_t(samples.size())); ++i)
    peak = std::max(peak, std::fabs(samples[size_t(i)]));
  return peak;
}

TEST_F(SynthRender, ATracksOwnReverbRingsOnPastTheEndOfItsAudio) {
  // Track A alone, on its own pair at unity: where its audio ends, dry.
  GetOutputRecord(kTrackA)->slotType[0] = GetOutputRecord(kAuxOutput)->slotType[0];
  GetOutputRecord(kTrackA)->sends[0] = {};
  UnityStrip(kTrackA);
  gMixUntilSilence = 0;
  std::vector<float> dry;
  ASSERT_NO_FATAL_FAILURE(RenderMixLeft(kTrackA, kTrackA, &dry));
  const int64_t dryEnd = EndOfSound(dry);
  const int64_t second = int64_t(kRate), tenth = second / 10;
  ASSERT_GT(dryEnd, 0);
  ASSERT_LT(dryEnd + 3 * second, kSongFrames) << "the song goes on for seconds past the track's audio";

  // Dragonfly's room in the track's own rack.
  const char* path = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
  const int32_t reverb = gPluginCount;
  ASSERT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, P("DragonflyRoomReverb-vst.so").data(), path, 0, 0.0),
            noErr)
      << path << " (scripts/setup.sh installs it)";
  SetCurrentTrackIndex(kTrackA);
  ASSERT_EQ(PluginManagerCommand(kManagerToCurrentTrack, reverb), noErr);
  PluginInstance* room = ChannelRackHead(gCurrentTrack->audioData);
  ASSERT_NE(room, nullptr);
  int32_t decay = -1;
  for (int32_t p = 0; p < room->effect->numParams && decay < 0; ++p) {
    char name[64] = {};
    room->effect->dispatcher(room->effect, effGetParamName, p, 0, name, 0.0f);
    if (std::string(name) == "Decay") decay = p;
  }
  ASSERT_GE(decay, 0) << "Dragonfly's room names a parameter \"Decay\"";
  // A decay of six seconds, as the plug-in's own display of the value
  // says: the tail still sounds at the song's end.
  double shown = 0.0;
  for (int32_t step = 0; step <= 1000 && shown < 6.0; ++step) {
    room->effect->setParameter(room->effect, decay, float(step) / 1000.0f);
    char text[64] = {};
    room->effect->dispatcher(room->effect, effGetParamDisplay, decay, 0, text, 0.0f);
    shown = std::strtod(text, nullptr);
  }
  ASSERT_GE(shown, 6.0);
  ASSERT_LT(shown, 6.5);

  // Within the song the tail sounds on past the audio's end, and it is
  // never cut to exact zeros while it can still be heard (-120 dBFS).
  std::vector<float> wet;
  ASSERT_NO_FATAL_FAILURE(RenderMixLeft(kTrackA, kTrackA, &wet));
  ASSERT_EQ(int64_t(wet.size()), kSongFrames);
  EXPECT_GT(Peak(wet, dryEnd + tenth, dryEnd + 2 * tenth), 1e-3f);
  const int64_t wetEnd = EndOfSound(wet);
  if (wetEnd < kSongFrames) EXPECT_LT(Peak(wet, wetEnd - tenth, wetEnd), 1e-6f) << "the tail was cut at " << wetEnd;

  // Until silence, over a range that ends with the track's audio: the
  // render goes on while the tail is above the silence threshold, and ends
  // once it has died away below it, never where the tail was cut.
  int32_t endTick = kBar3;
  while (NoteSample(endTick) < dryEnd) ++endTick;
  gMixUntilSilence = 1;
  SelectTrackRange(kTrackA, kTrackA);
  RenderSettings settings;
  settings.bits = 32;
  settings.endTick = endTick;
  ASSERT_EQ(Render(settings), noErr);
  gMixUntilSilence = 0;
  const std::vector<float> untilSilence = LeftSide(ReadRenderedFile(mixPath_));
  const int64_t frames = int64_t(untilSilence.size());
  EXPECT_GT(frames, dryEnd + 2 * second) << "the render did not wait for the tail";
  EXPECT_LT(frames, dryEnd + 30 * second) << "the render went on for 30 s";
  const int64_t soundEnd = EndOfSound(untilSilence);
  EXPECT_LE(Peak(untilSilence, soundEnd - tenth, soundEnd), gSilenceThreshold) << "cut at " << soundEnd;
  EmptyRack(GetTrackByIndex(kTrackA)->audioData);
}

TEST_F(SynthRender, TheMetronomeClickSoundsOnEveryBeatThroughItsOwnNode) {
  // The program's Metronome beside the program, with its click samples.
  const std::string folder = MakeTestFolder("click");
  for (const char* file : {"Metronome.so", "MBar.aif", "MBeat.aif"})
    WriteFileBytes(folder + "/" + file, ReadFileBytes(TestBinaryDir() + "/" + file));
  const int32_t entry = ListMetronomeInFolder(folder);
  ASSERT_GE(entry, 0);
  ASSERT_EQ(InstantiateMetronome(entry), noErr);
  SetFactoryClickSettings();
  gClickSettings.flags |= kClickOn;

  // The click plays on the default device: the capture device here.
  const int32_t savedDeviceType = gAudioDeviceType;
  gAudioDeviceType = GetOutputRecord(kAuxOutput)->slotType[0];

  // Two bars at 120 BPM in 4/4: a click every 24000 frames.
  constexpr int64_t kBeatFrames = 24000;
  constexpr int32_t kBeats = 8;
  // The MIDI clock runs beside the device, as it does while a song plays.
  InstallCapture(256, 32, false);
  PlayFromStart();
  // The capture device opens the clock's start gates as a device's driver
  // does at the end of its pre-roll.
  UpdateClockStartGates();
  for (int32_t b = 0; b < kBeats * kBeatFrames / 256 + 64 && gCaptureDevice.capturedFrames.load() < kBeats * kBeatFrames; ++b)
    StepSongAndClock(1);
  ASSERT_GE(gCaptureDevice.capturedFrames.load(), kBeats * kBeatFrames);
  StopPlaying();
  const Stereo mix = CapturedMix(kBeats * kBeatFrames);
  ReleaseMetronomePlugin();
  gAudioDeviceType = savedDeviceType;
  // Every beat clicks, 24000 frames after the one before.
  std::vector<int64_t> onsets;
  for (int32_t beat = 0; beat < kBeats; ++beat) {
    int64_t onset = -1;
    for (int64_t i = beat * kBeatFrames; i < (beat + 1) * kBeatFrames && onset < 0; ++i)
      if (std::fabs(mix.left[size_t(i)]) > 1e-3) onset = i;
    ASSERT_GE(onset, 0) << "no click in beat " << beat;
    onsets.push_back(onset);
  }
  for (int32_t beat = 1; beat < kBeats; ++beat) EXPECT_EQ(onsets[size_t(beat)] - onsets[0], beat * kBeatFrames);
  // The first click starts on the song's first sample, in the device's
  // first priming block. The bar click's file opens on a silent sample, so
  // its first sound is the next frame, which lies between the file's
  // samples 0 and 1 at any rate above the file's.
  const RenderedFile bar = ReadRenderedFile(folder + "/MBar.aif");
  ASSERT_TRUE(bar.read);
  ASSERT_LT(bar.rate, kRate);
  ASSERT_EQ(bar.Sample(0, 0), 0.0);
  ASSERT_NE(bar.Sample(1, 0), 0.0);
  EXPECT_EQ(mix.left[0], 0.0f);
  EXPECT_EQ(onsets[0], 1) << "the first click is late by " << onsets[0] - 1 << " frames";
}

}  // namespace
