// The render loop end to end on the fixture song: the mix file read back
// and compared with the capture of the same song through a device and with
// what the rules give, for every sample form, packet size and quality, and
// the range's edges: a range shorter than a block, Mix Until Silence. A
// render the user stops: tests/audio/render_progress_test.cpp.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "audio/graph/core_dispatch.h"
#include "audio/graph/node_profile.h"
#include "core/message_journal.h"
#include "core/win32_helpers.h"
#include "core/note_names.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "model/fader_law.h"
#include "model/loops.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_names.h"
#include "platform/memory.h"
#include "model/current_state.h"
#include "model/track_outputs_audio.h"
#include "model/audio_records.h"
#include "platform/time.h"
#include "tests/audio/render_song.h"
#include "tests/audiofiles/audio_tool_runs.h"

namespace {

// The name a render of this process writes under until it is done.
std::string UnfinishedForm(const std::string& path) { return path + "." + std::to_string(getpid()) + ".rendering"; }

class RenderLoop : public RenderSong {
 protected:
  // Renders and reads the mix file back.
  RenderedFile RenderMix(const RenderSettings& settings) {
    EXPECT_EQ(Render(settings), noErr);
    RenderedFile file = ReadRenderedFile(mixPath_);
    EXPECT_TRUE(file.read) << mixPath_;
    return file;
  }
  static RenderSettings Settings(int32_t bits, int32_t blockFrames = 256, int32_t quality = kRenderQualityBest) {
    RenderSettings s;
    s.bits = bits;
    s.blockFrames = blockFrames;
    s.quality = quality;
    return s;
  }
};

// 16 bits: the render is the 16-bit capture of every pair summed with
// saturation, sample for sample, and each node of the 16-bit engine stays
// within 2 LSB of the float reference.
TEST_F(RenderLoop, SixteenBitMixEqualsTheCaptureAndTheReference) {
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 16, kSongFrames));
  std::vector<int16_t> captured(size_t(kSongFrames) * 2, 0);
  for (int64_t i = 0; i < kSongFrames * 2; ++i) {
    int32_t sum = 0;
    for (int32_t p = 0; p < kCapturePairs; ++p) {
      sum = std::clamp(sum + int32_t(std::lround(CapturedSample(p, i / 2, int32_t(i % 2)) * 32768.0)), -32768, 32767);
    }
    captured[size_t(i)] = int16_t(sum);
  }

  ASSERT_EQ(Render({}), noErr);
  EXPECT_EQ(mixPath_, folder_ + "/Mix.caf");
  FileInfo info{};
  ASSERT_EQ(TbFileInfoGet(&job_->mixFile.spec, &info), noErr);
  EXPECT_EQ(info.type, FourCC("caff"));
  EXPECT_EQ(info.creator, FourCC("KSle"));
  EXPECT_FALSE(FileExists(UnfinishedForm(mixPath_))) << "the unfinished form is gone";
  const RenderedFile file = ReadRenderedFile(mixPath_);
  ASSERT_TRUE(file.read);
  EXPECT_EQ(file.formatId, FourCC("lpcm"));
  EXPECT_EQ(file.formatFlags, 0u) << "big-endian integers";
  EXPECT_EQ(file.bits, 16);
  EXPECT_EQ(file.channels, 2);
  EXPECT_EQ(file.rate, kDeviceRate);
  ASSERT_EQ(file.Frames(), kSongFrames);

  std::string difference;
  for (int64_t i = 0; i < kSongFrames * 2 && difference.empty(); ++i) {
    const int16_t got = int16_t(ReadBE16(file.data.data() + i * 2));
    if (got != captured[size_t(i)])
      difference = "sample " + std::to_string(i) + ": " + std::to_string(got) + ", captured " +
                   std::to_string(captured[size_t(i)]);
  }
  EXPECT_EQ(difference, "");
  // Four nodes sound (A, its aux bus, B, C, D: the aux return rides A's
  // stream), each within 2 LSB.
  EXPECT_EQ(FirstDifference(file, ReferenceMix(), kSongFrames, 10.0 / 32768.0 + 1e-9), "");
}

// Rendered at the high rates every file of the song is converted, and
// rates in 16.16 reach past 32 bits: the mix has the song's length at the
// render's rate in every sample form, and each track of 16-, 24-bit and
// float samples rendered alone in 16 bits is its float render within a
// step of 16 bits (the float file sounds: the 16-bit engine's conversion
// does not leave it silent).
TEST_F(RenderLoop, HighRatesRenderTheWholeSongInEverySampleForm) {
  for (const double rate : {88200.0, 96000.0}) {
    SCOPED_TRACE(rate);
    const int64_t frames = int64_t(std::llround(double(kSongFrames) * rate / kDeviceRate));
    for (const int32_t bits : {16, 24, 32}) {
      RenderSettings mix = Settings(bits);
      mix.rate = rate;
      const RenderedFile file = RenderMix(mix);
      EXPECT_EQ(file.rate, rate);
      EXPECT_NEAR(double(file.Frames()), double(frames), 1.0) << bits << " bits";
    }
    for (const int32_t track : {kTrackA, kTrackB, kTrackC}) {
      SCOPED_TRACE("track " + std::to_string(track));
      std::vector<RenderedFile> forms;
      for (const int32_t bits : {32, 16}) {
        SetCurrentTrackIndex(track);
        SetCurrentTrackName(P("Rendered").data());
        SelectTrackRange(track, track);
        RenderSettings alone = Settings(bits);
        alone.mode = kRenderTrackFiles;
        alone.rate = rate;
        ASSERT_EQ(Render(alone, {{track}}), noErr);
        forms.push_back(ReadRenderedFile(folder_ + "/Rendered.caf"));
        ASSERT_TRUE(forms.back().read);
      }
      ASSERT_EQ(forms[0].Frames(), forms[1].Frames());
      double loudest = 0;
      for (int64_t i = 0; i < forms[1].Frames(); ++i)
        loudest = std::max({loudest, std::fabs(forms[1].Sample(i, 0)), std::fabs(forms[1].Sample(i, 1))});
      EXPECT_GT(loudest, 0.01);
      EXPECT_EQ(FirstDifference(forms[1], forms[0], forms[0].Frames(), 2.0 / 32768.0), "");
    }
  }
}

// Packet size and quality change how the render keeps the program alive,
// never a sample of the file.
TEST_F(RenderLoop, PacketSizeAndQualityLeaveTheFileAsItIs) {
  const RenderedFile first = RenderMix(Settings(16));
  ASSERT_EQ(first.Frames(), kSongFrames);
  struct Case {
    int32_t blockFrames;
    int32_t quality;
  };
  for (const Case& c : {Case{64, kRenderQualityBest}, Case{2048, kRenderQualityBest}, Case{256, 1},
                        Case{256, kRenderQualityFastest}}) {
    SCOPED_TRACE("packet " + std::to_string(c.blockFrames) + " quality " + std::to_string(c.quality));
    const RenderedFile other = RenderMix(Settings(16, c.blockFrames, c.quality));
    EXPECT_EQ(mixPath_, folder_ + "/Mix.caf") << "a later render replaces the earlier one";
    EXPECT_EQ(other.Frames(), kSongFrames);
    EXPECT_TRUE(other.data == first.data);
  }
}

// 32 bits: big-endian floats under a header that says so, the float
// engine's mix; sox and ffprobe read floats.
TEST_F(RenderLoop, ThirtyTwoBitsAreTheFloatMixAndSaySo) {
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, kSongFrames));
  const Stereo captured = CapturedMix(kSongFrames);
  const RenderedFile file = RenderMix(Settings(32));
  EXPECT_EQ(file.formatId, FourCC("lpcm"));
  EXPECT_EQ(file.formatFlags, 1u) << "the float flag";
  EXPECT_EQ(file.bits, 32);
  ASSERT_EQ(file.Frames(), kSongFrames);
  EXPECT_EQ(FirstDifference(file, captured, kSongFrames, 1e-6), "");
  EXPECT_EQ(FirstDifference(file, ReferenceMix(), kSongFrames, 1e-5), "");

  ASSERT_EQ(RunTool("command -v sox && command -v ffprobe && command -v ffmpeg").status, 0) << "sox and ffmpeg are installed by scripts/setup.sh";
  const std::string quoted = "'" + mixPath_ + "'";
  EXPECT_EQ(Trimmed(RunTool("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + quoted).text),
            "pcm_f32be");
  EXPECT_NE(RunTool("sox --i -e " + quoted).text.find("Floating Point"), std::string::npos);
  // sox's own decoding scales float files to their peak; ffmpeg gives the
  // samples as they are.
  const ToolOutput decoded = RunTool("ffmpeg -v error -i " + quoted + " -f f32le -");
  ASSERT_EQ(decoded.status, 0);
  ASSERT_EQ(decoded.text.size(), size_t(kSongFrames) * 2 * 4);
  const Stereo& want = ReferenceMix();
  std::string difference;
  for (int64_t i = 0; i < kSongFrames * 2 && difference.empty(); ++i) {
    float value;
    std::memcpy(&value, decoded.text.data() + i * 4, 4);
    const double w = (i % 2 == 0 ? want.left : want.right)[size_t(i / 2)];
    if (std::fabs(value - w) > 1e-5) difference = "sample " + std::to_string(i) + " decodes as " + std::to_string(value);
  }
  EXPECT_EQ(difference, "");
}

// Each track node walks its own copy of the track's table, cut for the
// song's end: track A's region that repeats itself plays its three passes
// (the reference lays them out from the file's samples), and the tables the
// song stores come out of the render byte for byte as they went in, with
// neither loop links nor end marks.
TEST_F(RenderLoop, RegionRepeatsPlayFromTheEnginesCopyAndTheStoredTablesStayAsSaved) {
  std::vector<std::string> stored;
  for (int32_t t = 0; t < kEngineTrackCount; ++t) {
    SetCurrentTrackIndex(t);
    const AudioChannelData* data = AudioChannelDataOf(GetTrackAudioHandle());
    int32_t bytes = 0;
    const auto* first = static_cast<const char*>(data != nullptr && data->regions != 0 ? TbHandleDerefSized(data->regions, &bytes) : nullptr);
    stored.emplace_back(first != nullptr ? std::string(first, size_t(bytes)) : std::string());
  }
  const RenderedFile file = RenderMix(Settings(32));
  ASSERT_EQ(file.Frames(), kSongFrames);
  // The repeats lie from the loop region's first file frame on, at 48 kHz.
  const Stereo& want = ReferenceMix();
  const auto loopFrom = int64_t(double(kLoopStart) * kDeviceRate / kTrackARate);
  const auto loopTo = std::min<int64_t>(kSongFrames, int64_t(double(kLoopEnd) * kDeviceRate / kTrackARate));
  double loudest = 0.0;
  for (int64_t i = loopFrom; i < loopTo; ++i) loudest = std::max(loudest, std::fabs(want.left[size_t(i)]));
  ASSERT_GT(loudest, 0.01) << "the repeats sound in the reference";
  EXPECT_EQ(FirstDifference(file, want, kSongFrames, 1e-5), "");
  for (int32_t t = 0; t < kEngineTrackCount; ++t) {
    SetCurrentTrackIndex(t);
    const AudioChannelData* data = AudioChannelDataOf(GetTrackAudioHandle());
    int32_t bytes = 0;
    const auto* first = static_cast<const char*>(data != nullptr && data->regions != 0 ? TbHandleDerefSized(data->regions, &bytes) : nullptr);
    EXPECT_EQ(first != nullptr ? std::string(first, size_t(bytes)) : std::string(), stored[size_t(t)]) << "track " << t;
  }
}

// A track that loops over its first 1,436 ticks plays them again and
// again: track C rendered alone over the whole song is, frame for frame,
// the reference's C over the loop's frames (from the tempo) at every pass,
// though its region holds the song's whole signal (a 440 Hz sine, which a
// loop of whole bars would repeat by itself); without the loop it is the
// reference's C throughout.
TEST_F(RenderLoop, ALoopingTracksSpanRepeatsThroughTheRender) {
  constexpr int32_t kLoopEnd = 1437;
  const int64_t span = ReferenceTickFrame(kLoopEnd, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate);
  const FixtureReference& ref = FixtureReferenceFor(masterScale_);
  for (const bool loops : {false, true}) {
    SCOPED_TRACE(loops ? "looping" : "not looping");
    SetCurrentTrackIndex(kTrackC);
    Handle record = 0;
    if (loops) {
      record = TbHandleNewZeroed(kNewLoopRecordSize);
      ASSERT_NE(record, Handle(0));
      static_cast<LoopRecordHeader*>(TbHandleDeref(record))->trackEnd = kLoopEnd;
      gCurrentTrack->playFlags |= kTrackLoops;
      gCurrentTrack->loopRecord = record;
    }
    const std::vector<std::vector<float>> out = RenderOwnFile(kTrackC, 256, kFourBarsEnd);
    SetCurrentTrackIndex(kTrackC);
    gCurrentTrack->playFlags &= uint8_t(~kTrackLoops);
    gCurrentTrack->loopRecord = 0;
    if (record != 0) TbHandleDispose(record);
    ASSERT_EQ(int64_t(out[0].size()), kSongFrames);
    std::string difference;
    for (int64_t i = 0; i < kSongFrames && difference.empty(); ++i) {
      const int64_t at = loops ? i % span : i;
      for (int32_t c = 0; c < 2 && difference.empty(); ++c) {
        const double want = (c == 0 ? ref.pairs[kTrackC].left : ref.pairs[kTrackC].right)[size_t(at)];
        if (std::fabs(double(out[size_t(c)][size_t(i)]) - want) > 1e-6)
          difference = "frame " + std::to_string(i) + " side " + std::to_string(c) + " holds " +
                       std::to_string(out[size_t(c)][size_t(i)]) + ", wanted " + std::to_string(want);
      }
    }
    EXPECT_EQ(difference, "");
  }
}

// An aux bus passes its return to the master through its own fader: the
// mix is every pair of the reference with the bus's pair taken through the
// pan law of the bus's level and pan (the master's scale is already in the
// track's post-fader send); a bus switched off returns nothing. The 16-bit
// engine keeps each node within 2 LSB.
TEST_F(RenderLoop, AuxBusFaderScalesItsReturn) {
  struct Case {
    const char* name;
    int32_t volume, pan;
    bool on;
    int32_t bits;
  };
  const Case cases[] = {
      {"down to 100, panned left", 100, 30, true, 32},
      {"full, panned right", 127, 110, true, 32},
      {"down to 64, centred", 64, 64, true, 32},
      {"switched off", 127, 64, false, 32},
      {"16 bits: down to 100, panned left", 100, 30, true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputChannel* bus = GetOutputRecord(kAuxOutput);
    ASSERT_NE(bus, nullptr);
    SetChannelVolume(bus, c.volume);
    bus->pan = uint8_t(c.pan);
    bus->flags = uint8_t(c.on ? bus->flags | kOutputMadeByInit : bus->flags & ~kOutputMadeByInit);
    const auto [busLeft, busRight] =
        c.on ? ReferencePanGains(gFaderLawTable[size_t(c.volume)], c.pan) : std::pair<int32_t, int32_t>{0, 0};
    const FixtureReference& reference = FixtureReferenceFor(masterScale_);
    Stereo want(kSongFrames);
    for (int32_t p = 0; p < kCapturePairs; ++p) {
      const double left = p == kAuxPair ? busLeft / 32768.0 : 1.0;
      const double right = p == kAuxPair ? busRight / 32768.0 : 1.0;
      for (int64_t i = 0; i < kSongFrames; ++i) {
        want.left[size_t(i)] += reference.pairs[p].left[size_t(i)] * left;
        want.right[size_t(i)] += reference.pairs[p].right[size_t(i)] * right;
      }
    }
    const RenderedFile file = RenderMix(Settings(c.bits));
    ASSERT_EQ(file.Frames(), kSongFrames);
    const double tolerance = c.bits == 16 ? 12.0 / 32768.0 : 1e-5;
    EXPECT_EQ(FirstDifference(file, want, kSongFrames, tolerance), "");
  }
}

// 24 bits: the float mix packed into 3 big-endian bytes, within 1 LSB.
TEST_F(RenderLoop, TwentyFourBitsArePackedFromTheFloatMix) {
  const RenderedFile floats = RenderMix(Settings(32));
  const RenderedFile packed = RenderMix(Settings(24));
  EXPECT_EQ(packed.formatId, FourCC("lpcm"));
  EXPECT_EQ(packed.formatFlags, 0u);
  EXPECT_EQ(packed.bits, 24);
  ASSERT_EQ(packed.Frames(), kSongFrames);
  ASSERT_EQ(packed.data.size(), size_t(kSongFrames) * 2 * 3);
  Stereo mix(kSongFrames);
  for (int64_t i = 0; i < kSongFrames; ++i) {
    mix.left[size_t(i)] = floats.Sample(i, 0);
    mix.right[size_t(i)] = floats.Sample(i, 1);
  }
  EXPECT_EQ(FirstDifference(packed, mix, kSongFrames, 1.0 / 8388608.0), "");
  EXPECT_EQ(FirstDifference(packed, ReferenceMix(), kSongFrames, 1e-5 + 1.0 / 8388608.0), "");
  const ToolOutput frames = RunTool("sox --i -s '" + mixPath_ + "'");
  EXPECT_EQ(Trimmed(frames.text), std::to_string(kSongFrames));
}

// The AIFF preference: "Mix.AIF", the same samples, read by sox.
TEST_F(RenderLoop, AiffPreferenceWritesMixAif) {
  const RenderedFile caf = RenderMix(Settings(16));
  const uint8_t savedOptions = gNoteNameOptions;
  gNoteNameOptions |= 0x80;
  const RenderedFile aiff = RenderMix(Settings(16));
  gNoteNameOptions = savedOptions;
  EXPECT_EQ(mixPath_, folder_ + "/Mix.AIF");
  EXPECT_EQ(aiff.fileType, FourCC("AIFF"));
  EXPECT_EQ(aiff.bits, 16);
  EXPECT_TRUE(aiff.data == caf.data);
  const ToolOutput decoded = RunTool("sox '" + mixPath_ + "' -t raw -e signed-integer -b 16 -B -");
  ASSERT_EQ(decoded.status, 0);
  EXPECT_TRUE(std::vector<uint8_t>(decoded.text.begin(), decoded.text.end()) == caf.data)
      << "sox decodes " << decoded.text.size() << " bytes";
}

// A range shorter than a block writes exactly the range's frames, the same
// frames a render of the whole song holds there.
TEST_F(RenderLoop, RangeShorterThanABlockWritesExactlyItsFrames) {
  const RenderedFile whole = RenderMix(Settings(32));
  const auto frameOf = [](int32_t tick) { return ReferenceTickFrame(tick, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate); };
  struct Case {
    int32_t startTick;
    int32_t endTick;
  };
  // Ticks whose frames are whole at 48 kHz (62.5 frames a tick at 120 BPM).
  for (const Case& c : {Case{1, 3}, Case{1, 17}, Case{1537, 1541}}) {
    SCOPED_TRACE("ticks " + std::to_string(c.startTick) + " to " + std::to_string(c.endTick));
    RenderSettings s = Settings(32, 2048);
    s.startTick = c.startTick;
    s.endTick = c.endTick;
    const RenderedFile part = RenderMix(s);
    const int64_t from = frameOf(c.startTick);
    const int64_t frames = frameOf(c.endTick) - from;
    ASSERT_LT(frames, 2048);
    ASSERT_EQ(part.Frames(), frames);
    // From a later start the 44.1 kHz track's interpolation takes another
    // phase: only a render from the song's start holds the same samples.
    if (c.startTick != 1) continue;
    for (int64_t i = 0; i < frames; ++i) {
      ASSERT_EQ(part.Sample(i, 0), whole.Sample(from + i, 0)) << "frame " << i;
      ASSERT_EQ(part.Sample(i, 1), whole.Sample(from + i, 1)) << "frame " << i;
    }
  }
}

// Mix Until Silence: past the range's end the render goes on block by
// block until 0.15 s of blocks whose peak is at most 0.0008, or 30 s.
class MixUntilSilence : public RenderLoop {
 protected:
  void SetUp() override {
    RenderLoop::SetUp();
    gMixUntilSilence = 1;
  }
  static void SelectOnly(int32_t track) {
    gTrackSelection = TrackSelection{};
    SetTrackSelectedBit(track);
    RecomputeSelectionBounds(&gTrackSelection, false);
  }
  static int64_t FrameOf(int32_t tick) {
    return ReferenceTickFrame(tick, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate);
  }
  static void NameTrack(int32_t track, const char* name) {
    SetCurrentTrackIndex(track);
    Str255 text;
    text[0] = uint8_t(std::strlen(name));
    std::memcpy(text + 1, name, text[0]);
    SetCurrentTrackName(text);
  }
};

TEST_F(MixUntilSilence, DecayingTailStopsAtTheFirstBlockAfterASilentStretch) {
  // Track A alone, the range ending inside its bar-2 burst: the burst and
  // its aux return play out, then silence.
  SelectOnly(kTrackA);
  RenderSettings s = Settings(32);
  s.endTick = 1537 + 16;
  const RenderedFile file = RenderMix(s);
  // A file per track judges the silence on the track's own blocks.
  RenderSettings perTrack = s;
  perTrack.mode = kRenderTrackFiles;
  NameTrack(kTrackA, "Lead");
  ASSERT_EQ(Render(perTrack), noErr);
  const RenderedFile trackFile = ReadRenderedFile(folder_ + "/Lead.caf");

  const Stereo mix = TrackAWithAuxReturn();
  const int64_t end = FrameOf(s.endTick);
  const int64_t expected = UntilSilenceFrames(mix, end, s.blockFrames);
  ASSERT_GT(expected, end + int64_t(kDeviceRate * 0.15f)) << "the burst outlasts the range";
  EXPECT_EQ(file.Frames(), expected);
  EXPECT_EQ(trackFile.Frames(), expected);
  EXPECT_EQ(FirstDifference(file, mix, std::min(file.Frames(), expected), 1e-5), "");
}

TEST_F(MixUntilSilence, TailThatNeverDecaysStopsThirtySecondsPastTheEnd) {
  // Track D alone, its square wave file played 4 times over: far beyond
  // 30 s past the range's end.
  const RegionSpec whole{files_[kTrackD].index, 0, kSongFrames};
  GiveTrackAudio(kTrackD, files_[kTrackD], MakeRegionTable(files_[kTrackD], {whole, whole, whole, whole}));
  SelectOnly(kTrackD);
  RenderSettings s = Settings(16, 2048, kRenderQualityFastest);
  s.endTick = 1537;
  const RenderedFile file = RenderMix(s);
  const int64_t end = FrameOf(s.endTick);
  int64_t p = 0;
  while (p < end || p - end <= int64_t(kDeviceRate) * 30) p += s.blockFrames;
  EXPECT_EQ(file.Frames(), p + s.blockFrames);
}

// Track D playing a counted loop of a short stretch of its file, then
// another stretch, then nothing. The loop starts and lasts off the square
// wave's period, so a repeat left out or read from the wrong place shows.
struct ShortLoop {
  int32_t repeats;
  int64_t from = 30;
  int64_t length = 4770;
  int64_t afterFrom = 1000;
  int64_t afterLength = 2000;
  int64_t LoopEnd() const { return length * repeats; }
  int64_t MaterialEnd() const { return LoopEnd() + afterLength; }
  Handle Table(const FixtureFile& file) const {
    return MakeRegionTable(file, {{file.index, from, length, kRegionLoop, repeats}, {file.index, afterFrom, afterLength}});
  }
  // Frame `frame` of the track on the +-1.0 scale: its unsigned bytes
  // around 128 through its centred unity gains.
  double Reference(int64_t frame, int32_t channel, int32_t masterScale) const {
    if (frame >= MaterialEnd()) return 0.0;
    const int64_t fileFrame = frame < LoopEnd() ? from + frame % length : afterFrom + frame - LoopEnd();
    const std::pair<int32_t, int32_t> gains = TrackGains(kUnityGain, 64, masterScale);
    const double d = (int32_t(TrackDSample(fileFrame)) - 128) * ReferenceFloatScale(8);
    return d * (channel == 0 ? gains.first : gains.second) / 32768.0;
  }
};

// A counted loop of a short region plays every repeat, far more of them
// than one stream half has disk reads for at once (the halves hold 54
// repeats), then the region after the loop, then silence.
TEST_F(MixUntilSilence, CountedLoopOfAShortRegionPlaysEveryRepeat) {
  const ShortLoop loop{200};
  GiveTrackAudio(kTrackD, files_[kTrackD], loop.Table(files_[kTrackD]));
  SelectOnly(kTrackD);
  RenderSettings s = Settings(32, 2048, kRenderQualityFastest);
  s.endTick = 1537;
  const RenderedFile file = RenderMix(s);
  ASSERT_GE(file.Frames(), loop.MaterialEnd());
  EXPECT_LT(file.Frames(), loop.MaterialEnd() + int64_t(kDeviceRate * 0.15f) + 2 * s.blockFrames);
  for (int64_t i = 0; i < file.Frames(); ++i) {
    for (int32_t c = 0; c < 2; ++c) {
      ASSERT_NEAR(file.Sample(i, c), loop.Reference(i, c, masterScale_), 1e-6)
          << "frame " << i << " (repeat " << i / loop.length << ")";
    }
  }
}

// The same through a device: the stream's retries while the device plays
// mend the halves that ran out of reads (80 repeats, within the song).
TEST_F(RenderLoop, CountedLoopOfAShortRegionPlaysEveryRepeatThroughADevice) {
  const ShortLoop loop{80};
  ASSERT_LT(loop.MaterialEnd(), kSongFrames);
  GiveTrackAudio(kTrackD, files_[kTrackD], loop.Table(files_[kTrackD]));
  ASSERT_NO_FATAL_FAILURE(CaptureSong(256, 32, kSongFrames));
  for (int64_t i = 0; i < kSongFrames; ++i) {
    for (int32_t c = 0; c < 2; ++c) {
      ASSERT_NEAR(CapturedSample(kTrackD, i, c), loop.Reference(i, c, masterScale_), 1e-6)
          << "frame " << i << " (repeat " << i / loop.length << ")";
    }
  }
}

// The fader analysis writes nothing and measures the mix's peak.
TEST_F(RenderLoop, FaderAnalysisMeasuresTheMixPeak) {
  for (int32_t bits : {16, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    RenderSettings s = Settings(bits);
    s.mode = kRenderFaderPeak;
    ASSERT_EQ(Render(s), noErr);
    const Stereo& want = ReferenceMix();
    double peak = 0.0;
    for (int64_t i = 0; i < kSongFrames; ++i)
      peak = std::max({peak, std::fabs(want.left[size_t(i)]), std::fabs(want.right[size_t(i)])});
    EXPECT_NEAR(job_->mixPeak, peak, bits == 16 ? 10.0 / 32768.0 : 1e-5);
    EXPECT_EQ(ReadWholeFile(folder_ + "/Mix.caf").size(), 0u) << "no file";
  }
}

// Mixing cores change who renders a node, never a bit of the file: busses
// fed from several cores sum in list order. The small packet's blocks go
// where the render's own measure of their work sends them (this song's are
// too small to share: the render thread mixes them whole); the large
// packet's are all shared between the cores and the render thread.
TEST_F(RenderLoop, EveryCoreCountGivesTheSameFile) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int32_t processors = std::min(CPU_COUNT(&set), 255);
  for (int32_t packet : {256, 2048}) {
    for (int32_t bits : {16, 32}) {
      gMixCoreCount = 0;
      const RenderedFile single = RenderMix(Settings(bits, packet));
      ASSERT_EQ(single.Frames(), kSongFrames);
      // One core is the pipelined worker of the faster qualities.
      // A machine of one, two or four processors names its count twice:
      // each count renders once.
      std::vector<int32_t> counts = {1, 2, 4};
      if (std::find(counts.begin(), counts.end(), processors) == counts.end()) counts.push_back(processors);
      for (int32_t cores : counts) {
        SCOPED_TRACE(std::to_string(packet) + " frames, " + std::to_string(bits) + " bits, " +
                     std::to_string(cores) + " cores");
        gMixCoreCount = uint8_t(cores);
        gCoreTestHooks.shareEveryBlock.store(packet == 2048);
        const RenderedFile shared = RenderMix(Settings(bits, packet));
        gCoreTestHooks.shareEveryBlock.store(false);
        EXPECT_EQ(shared.Frames(), kSongFrames);
        EXPECT_TRUE(shared.data == single.data);
        EXPECT_EQ(gMixCountdown.load(), -1) << "no block left in flight";
      }
    }
  }
  gMixCoreCount = 0;
}

// On the process's only processor the disk worker and a render's one
// mixing core neither spin for their next command nor run each as it is
// posted: they wait for the render thread to post its block. Only the
// moments the work is done change, never a bit of the file.
TEST_F(RenderLoop, OneProcessorGivesTheSameFile) {
  const uint16_t savedProcessors = gProcessorCount;
  for (int32_t bits : {16, 32}) {
    for (int32_t cores : {0, 1}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(cores) + " cores");
      gMixCoreCount = uint8_t(cores);
      gCoreTestHooks.shareEveryBlock.store(true);
      gProcessorCount = 2;
      const RenderedFile several = RenderMix(Settings(bits, 2048));
      gProcessorCount = 1;
      const RenderedFile one = RenderMix(Settings(bits, 2048));
      gCoreTestHooks.shareEveryBlock.store(false);
      ASSERT_EQ(several.Frames(), kSongFrames);
      EXPECT_EQ(one.Frames(), kSongFrames);
      EXPECT_TRUE(one.data == several.data);
    }
  }
  gProcessorCount = savedProcessors;
  gMixCoreCount = 0;
}

// Offline there is no deadline: a core late by more than the devices'
// 1000 ms still has its share in the file, and the render goes on.
TEST_F(RenderLoop, LateCoreIsWaitedFor) {
  RenderSettings s = Settings(32, 2048);
  s.endTick = 1 + 3 * 2048 * 2 / 125;  // three blocks
  gMixCoreCount = 0;
  const RenderedFile single = RenderMix(s);
  gMixCoreCount = 2;
  gCoreTestHooks.shareEveryBlock.store(true);
  gCoreTestHooks.lateMilliseconds.store(1100);
  gCoreTestHooks.lateCore.store(2);
  const RenderedFile late = RenderMix(s);
  gCoreTestHooks.lateCore.store(0);
  gCoreTestHooks.lateMilliseconds.store(0);
  gCoreTestHooks.shareEveryBlock.store(false);
  gMixCoreCount = 0;
  EXPECT_EQ(late.Frames(), single.Frames());
  EXPECT_TRUE(late.data == single.data);
}

// Strict plug-in timing holds a device to its deadline; a render has none.
// One node slowed past two blocks of audio (as a plug-in too slow for a
// device would be) neither stops the render nor changes its file.
struct SlowedRender {
  static inline int32_t slowedBlocks = 0;
  static inline bool sawOffline = false;
  // Three blocks of audio on the counter, once, in track C's fourth block.
  static void SlowTrackC(AudioChannelNode* node) {
    if (node->trackIndex != kTrackC || node->profileCount != 3 || node->busNumberPlus1 != 0) return;
    ++slowedBlocks;
    sawOffline = gOfflineRenderActive.load() != 0;
    const uint64_t until =
        TimePerformanceNanoseconds() + uint64_t(3.0 * node->framesPerBlock * 1e9 / double(node->sampleRate));
    while (TimePerformanceNanoseconds() < until) {
    }
  }
};

TEST_F(RenderLoop, StrictTimingNeverStopsARender) {
  const RenderedFile plain = RenderMix(Settings(16));
  ASSERT_EQ(plain.Frames(), kSongFrames);
  gProfileOn.store(kProfileSwitch);
  gProfileTestDelay = SlowedRender::SlowTrackC;
  const uint64_t reports = MessageJournalAdded();
  const OSErr status = Render(Settings(16));
  gProfileTestDelay = nullptr;
  gProfileOn.store(0);
  EXPECT_EQ(status, noErr);
  EXPECT_EQ(SlowedRender::slowedBlocks, 1);
  EXPECT_TRUE(SlowedRender::sawOffline) << "the render says it runs offline";
  EXPECT_EQ(gOfflineRenderActive.load(), 0) << "and no longer once it ended";
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_EQ(MessageJournalAdded(), reports) << "no message";
  const RenderedFile slowed = ReadRenderedFile(mixPath_);
  EXPECT_TRUE(slowed.data == plain.data);
}

// A note whose end waits for the next flush (a note of no length) ends
// with the render, not with some later run.
std::vector<std::array<uint8_t, 4>> gNoteOffsSent;
void RecordNoteOff(const MidiPacket* packet, uint8_t port) {
  gNoteOffsSent.push_back({port, packet->data[0], packet->data[1], packet->data[2]});
}

TEST_F(RenderLoop, NotesLeftSoundingEndWithTheRender) {
  FlushZeroLengthNoteOffs();
  gNoteOffsSent.clear();
  ASSERT_TRUE(QueueZeroLengthNoteOff(0x91, 60, 3, RecordNoteOff));
  ASSERT_EQ(Render(Settings(16)), noErr);
  ASSERT_EQ(gNoteOffsSent.size(), 1u);
  EXPECT_EQ(gNoteOffsSent[0], (std::array<uint8_t, 4>{3, 0x91, 60, 0}));
  FlushZeroLengthNoteOffs();
  EXPECT_EQ(gNoteOffsSent.size(), 1u) << "the table is empty again";
}

}  // namespace
