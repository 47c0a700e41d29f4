// Presets and banks in the published VST 2 files with Debian's plug-ins
// (ZamComp keeps parameters, Dragonfly's reverb a chunk where it keeps
// one): the layout's sizes as the format defines them, a file saved read
// back to the same bytes, a preset loaded into a fresh instance sounding
// as the instance it was saved from, and damaged and hostile files refused
// with the file named while the plug-in keeps its values.
#include "plugins/preset_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/audio_hooks.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"

namespace {

constexpr float kPresetRate = 48000.0f;
constexpr int32_t kPresetBlock = 256;
const char* const kPresetZamComp = "/usr/lib/vst/ZamComp-vst.so";
const char* const kPresetDragonfly = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";

class PresetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kPresetRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kPresetBlock; };
    folder_ = MakeTestFolder("preset_files");
  }
  void TearDown() override {
    ReleasePluginChains(&heads_);
    gAudioEngine = savedEngine_;
  }

  // A fresh instance of the library, switched on for blocks.
  PluginInstance* Make(const std::string& path) {
    heads_.push_back(nullptr);
    PluginInstance** head = &heads_.back();
    if (InstantiatePlugin(nullptr, AddPluginEntry(path), kPresetRate, kPresetBlock, head, kInstantiateSilent) != noErr)
      return nullptr;
    SetChainSampleRateAndBlockSize(*head, kPresetRate, kPresetBlock);
    return *head;
  }

  static std::vector<float> Parameters(PluginInstance* instance) {
    std::vector<float> values;
    for (int32_t i = 0; i < instance->parameters; ++i) values.push_back(GetParameterValue(instance, i));
    return values;
  }

  // Every parameter moved off its default to a value of its own.
  static void Detune(PluginInstance* instance) {
    for (int32_t i = 0; i < instance->parameters; ++i)
      SetPluginParameter(instance, i, std::fmod(0.37f + 0.29f * float(i), 1.0f), ParameterSource::kScript);
  }

  // A decaying stereo burst through the instance alone, both channels.
  static std::vector<float> Render(PluginInstance* instance) {
    std::vector<std::vector<float>> in(size_t(std::max(instance->inputs, 2)), std::vector<float>(kPresetBlock));
    std::vector<std::vector<float>> out(size_t(std::max(2 * instance->outputs, 2)), std::vector<float>(kPresetBlock));
    std::vector<float*> inputs, outputs;
    for (auto& b : in) inputs.push_back(b.data());
    for (auto& b : out) outputs.push_back(b.data());
    std::vector<float> rendered;
    for (int32_t block = 0; block < 8; ++block) {
      for (size_t c = 0; c < in.size(); ++c)
        for (int32_t f = 0; f < kPresetBlock; ++f) {
          const double t = double(block * kPresetBlock + f) / kPresetRate;
          in[c][size_t(f)] = float(0.8 * std::exp(-20.0 * t) * std::sin(2.0 * M_PI * (220.0 + 110.0 * double(c)) * t));
        }
      uint8_t produced = 0;
      ProcessPluginChain(instance, inputs.data(), outputs.data(), kPresetBlock, 2, nullptr, &produced);
      for (size_t c = 0; c < 2; ++c) rendered.insert(rendered.end(), out[c].begin(), out[c].end());
    }
    return rendered;
  }

  static std::vector<uint8_t> FileBytes(const std::string& path) {
    const std::string text = ReadFileBytes(path);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  static void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::vector<PluginInstance*> heads_;
  AudioEngineHooks savedEngine_{};
  std::string folder_;
};

// The sizes the published layout gives: a parameter preset 56 + 4n bytes,
// a parameter bank 156 + programs * (56 + 4n), a chunk preset 60 + size,
// a chunk bank 160 + size; each file's byte size field counts from byte 8.
TEST_F(PresetFiles, TheLayoutsSizesAndFieldsAreThePublishedOnes) {
  PresetFileContents preset;
  preset.uniqueId = int32_t(0x5A616D43);
  preset.programs = {{"Lead", std::vector<float>(10, 0.5f)}};
  PresetFileContents bank = preset;
  bank.bank = true;
  bank.programs = {{"One", std::vector<float>(10, 0.25f)}, {"Two", std::vector<float>(10, 0.5f)},
                   {"Three", std::vector<float>(10, 0.75f)}};
  PresetFileContents chunkPreset = preset;
  chunkPreset.chunk = true;
  chunkPreset.programs.clear();
  chunkPreset.chunkBytes = std::vector<uint8_t>(37, 0xA5);
  chunkPreset.parameterCount = 10;
  PresetFileContents chunkBank = chunkPreset;
  chunkBank.bank = true;
  const struct {
    const char* name;
    const PresetFileContents* contents;
    size_t size;
    const char* magic;
  } cases[] = {
      {"parameter preset", &preset, 56 + 4 * 10, "FxCk"},
      {"parameter bank of three", &bank, 156 + 3 * (56 + 4 * 10), "FxBk"},
      {"chunk preset", &chunkPreset, 60 + 37, "FPCh"},
      {"chunk bank", &chunkBank, 160 + 37, "FBCh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = PresetFileBytes(*c.contents);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    EXPECT_EQ(ReadBE32(bytes.data() + 4), c.size - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), c.magic);
    EXPECT_EQ(ReadBE32(bytes.data() + 12), 1u);
    EXPECT_EQ(ReadBE32(bytes.data() + 16), 0x5A616D43u);
    PresetFileContents back;
    std::string problem;
    ASSERT_EQ(ParsePresetBytes(bytes.data(), bytes.size(), &back, &problem), noErr) << problem;
    EXPECT_EQ(PresetFileBytes(back), bytes);
  }
  // A parameter value is a big-endian float at byte 56; the name a
  // zero-ended string at byte 28.
  const std::vector<uint8_t> bytes = PresetFileBytes(preset);
  uint32_t half = 0;
  const float value = 0.5f;
  std::memcpy(&half, &value, sizeof half);
  EXPECT_EQ(ReadBE32(bytes.data() + 56), half);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 28)), "Lead");
  // The third program record of the bank starts after two of 96 bytes.
  const std::vector<uint8_t> bankBytes = PresetFileBytes(bank);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bankBytes.data() + 156 + 2 * 96 + 28)), "Three");
  EXPECT_EQ(PresetNameFromPath("/x/A very long preset name of many words.fxp"), "A very long preset name of ");
}

// Saved from one instance, loaded into a fresh one: the same values and,
// through the same signal, the same sound as a third instance given the
// values directly; the file read back writes the same bytes.
TEST_F(PresetFiles, APresetOrBankSavedAndLoadedRestoresThePlugIn) {
  for (const char* library : {kPresetZamComp, kPresetDragonfly}) {
    if (!std::filesystem::exists(library)) GTEST_SKIP() << library << " is not installed";
    for (const bool bank : {false, true}) {
      SCOPED_TRACE(std::string(library) + (bank ? " bank" : " preset"));
      PluginInstance* source = Make(library);
      ASSERT_NE(source, nullptr);
      Detune(source);
      const std::vector<float> values = Parameters(source);
      PresetFileContents saved;
      const std::string path = Path(std::string("Saved ") + (bank ? "bank.fxb" : "preset.fxp"));
      ASSERT_EQ(CapturePluginPreset(source, bank, PresetNameFromPath(path), &saved), noErr);
      ASSERT_EQ(WritePresetFile(path, saved), noErr);
      const std::vector<uint8_t> written = FileBytes(path);

      PresetFileContents read;
      std::string problem;
      ASSERT_EQ(ReadPresetFile(path, source->effect->uniqueID, &read, &problem), noErr) << problem;
      EXPECT_EQ(PresetFileBytes(read), written);
      EXPECT_EQ(read.chunk, (source->hostFlags & kHostProgramChunks) != 0);

      PluginInstance* loaded = Make(library);
      PluginInstance* direct = Make(library);
      ASSERT_NE(loaded, nullptr);
      ASSERT_NE(direct, nullptr);
      ASSERT_EQ(ApplyPluginPreset(loaded, read, &problem), noErr) << problem;
      EXPECT_EQ(Parameters(loaded), values);
      PluginInstance* again = Make(library);
      for (PluginInstance* p : {direct, again})
        for (int32_t i = 0; i < p->parameters; ++i) SetPluginParameter(p, i, values[size_t(i)], ParameterSource::kScript);
      const std::vector<float> heard = Render(loaded), expected = Render(direct);
      // A plug-in whose fresh instances of the same values differ (a
      // reverb's modulation starts where it will) is compared by its values.
      if (Render(again) == expected) EXPECT_EQ(heard, expected);
      EXPECT_NE(heard, Render(Make(library))) << "the preset changes the sound";
    }
  }
}

// ZynAddSubFX keeps its programs as a chunk: its preset and bank files are
// the chunk forms, read back to the same bytes, and a fresh instance that
// loads one gives back the chunk it was saved with.
TEST_F(PresetFiles, AChunkPlugInSavesAndLoadsItsChunk) {
  const char* const zyn = "/usr/lib/vst/ZynAddSubFX.so";
  if (!std::filesystem::exists(zyn)) GTEST_SKIP() << zyn << " is not installed";
  PluginInstance* source = Make(zyn);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->hostFlags & kHostProgramChunks, 0) << "ZynAddSubFX keeps its programs as a chunk";
  for (int32_t i = 0; i < 3; ++i) SetPluginParameter(source, i, 0.2f + 0.25f * float(i), ParameterSource::kScript);
  for (const bool bank : {false, true}) {
    SCOPED_TRACE(bank ? "bank" : "preset");
    PresetFileContents saved;
    const std::string path = Path(bank ? "Zyn.fxb" : "Zyn.fxp");
    ASSERT_EQ(CapturePluginPreset(source, bank, "Zyn", &saved), noErr);
    ASSERT_TRUE(saved.chunk);
    ASSERT_EQ(WritePresetFile(path, saved), noErr);
    const std::vector<uint8_t> written = FileBytes(path);
    EXPECT_EQ(std::string(written.begin() + 8, written.begin() + 12), bank ? "FBCh" : "FPCh");
    const size_t chunkAt = bank ? 160 : 60;
    ASSERT_EQ(written.size(), chunkAt + saved.chunkBytes.size());
    EXPECT_EQ(ReadBE32(written.data() + chunkAt - 4), saved.chunkBytes.size());
    PresetFileContents read;
    std::string problem;
    ASSERT_EQ(ReadPresetFile(path, source->effect->uniqueID, &read, &problem), noErr) << problem;
    EXPECT_EQ(read.chunkBytes, saved.chunkBytes);
    PluginInstance* loaded = Make(zyn);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(ApplyPluginPreset(loaded, read, &problem), noErr) << problem;
    void* data = nullptr;
    const int32_t size = GetPluginState(loaded, &data, bank);
    ASSERT_GT(size, 0);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), saved.chunkBytes);
  }
}

// Each damage of a good file is refused by name, and the plug-in the file
// was to be loaded into keeps every value.
TEST_F(PresetFiles, DamagedAndHostileFilesAreRefusedAndChangeNothing) {
  if (!std::filesystem::exists(kPresetZamComp)) GTEST_SKIP() << kPresetZamComp << " is not installed";
  PluginInstance* instance = Make(kPresetZamComp);
  ASSERT_NE(instance, nullptr);
  const int32_t id = instance->effect->uniqueID;
  PresetFileContents preset;
  ASSERT_EQ(CapturePluginPreset(instance, false, "Good", &preset), noErr);
  PresetFileContents bank;
  ASSERT_EQ(CapturePluginPreset(instance, true, "Good", &bank), noErr);
  PresetFileContents chunk = preset;
  chunk.chunk = true;
  chunk.programs.clear();
  chunk.chunkBytes = std::vector<uint8_t>(64, 7);
  const std::vector<uint8_t> good = PresetFileBytes(preset), goodBank = PresetFileBytes(bank),
                             goodChunk = PresetFileBytes(chunk);
  Detune(instance);
  const std::vector<float> before = Parameters(instance);
  using Bytes = std::vector<uint8_t>;
  const struct {
    const char* name;
    Bytes bytes;
    OSErr status;
  } cases[] = {
      {"empty", {}, kErrEndOfFile},
      {"cut inside the header", Bytes(good.begin(), good.begin() + 20), kErrEndOfFile},
      {"cut inside the parameters", Bytes(good.begin(), good.end() - 4), kErrRecordBadSize},
      {"not a preset", [&] { Bytes b = good; b[0] = 'X'; return b; }(), kErrParam},
      {"an unknown kind", [&] { Bytes b = good; WriteBE32(b.data() + 8, FourCC("Junk")); return b; }(), kErrParam},
      {"a byte size past the end", [&] { Bytes b = good; WriteBE32(b.data() + 4, 0x7FFFFFF0u); return b; }(),
       kErrRecordBadSize},
      {"a huge parameter count", [&] { Bytes b = good; WriteBE32(b.data() + 24, 0x7FFFFFFFu); return b; }(),
       kErrRecordBadSize},
      {"a chunk larger than the file", [&] { Bytes b = goodChunk; WriteBE32(b.data() + 56, 0xFFFFFFF0u); return b; }(),
       kErrRecordBadSize},
      {"a huge program count", [&] { Bytes b = goodBank; WriteBE32(b.data() + 24, 0x10000000u); return b; }(),
       kErrRecordBadSize},
      {"a program record that is none", [&] { Bytes b = goodBank; b[156 + 8] = 'Q'; return b; }(), kErrRecordBadSize},
      {"a program's count past the end",
       [&] { Bytes b = goodBank; WriteBE32(b.data() + 156 + 24, 100000u); return b; }(), kErrRecordBadSize},
      {"another plug-in's", [&] { Bytes b = good; WriteBE32(b.data() + 16, uint32_t(id) + 1); return b; }(), kErrParam},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("damaged.fxp");
    PutBytes(path, c.bytes);
    PresetFileContents read;
    std::string problem;
    EXPECT_EQ(ReadPresetFile(path, id, &read, &problem), c.status);
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_EQ(Parameters(instance), before);
  }
  // A preset of more parameters than the plug-in has is refused before a
  // value is set.
  PresetFileContents wide = preset;
  wide.programs.front().parameters.assign(size_t(instance->parameters + 1), 0.0f);
  std::string problem;
  EXPECT_EQ(ApplyPluginPreset(instance, wide, &problem), kErrParam);
  EXPECT_FALSE(problem.empty());
  EXPECT_EQ(Parameters(instance), before);
  // A write that cannot be made leaves the file that was there.
  const std::string kept = Path("kept.fxp");
  PutBytes(kept, good);
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool writable = access(folder_.c_str(), W_OK) == 0;  // root writes anyway
  const OSErr status = WritePresetFile(kept, bank);
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  if (!writable) EXPECT_NE(status, noErr);
  EXPECT_EQ(FileBytes(kept), status == noErr ? goodBank : good);
}

}  // namespace
