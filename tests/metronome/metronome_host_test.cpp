// A small host of our own that loads Metronome.so as any host would, with
// dlopen, answers its callback and plays notes through it: what it says of
// itself, the clicks it renders against references computed here from the
// click files, and damaged click files that leave it silent.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/status.h"
#include "plugins/vst2.h"
#include "tests/metronome/aiff_fixture.h"
#include "tests/support/test_env.h"

namespace {

// Runs the built plug-in through its C entry point and compares what it renders, sample by sample,
// with clicks decoded and resampled here. HostCallback answers from the global gHost, which SetUp
// resets and a test may change before it starts an effect. Start creates the effect, stores it in
// effect_ and switches it on; Call, Send, Note and Render then act on that one effect. A test that
// starts several effects closes each one and sets effect_ to null before the next Start, since
// TearDown closes only the effect still stored there.
struct HostAnswers {
  intptr_t version = 2400;
  bool answersDirectory = true;  // false: the folder request answers 0
  // HostCallback hands out a pointer into this string, and assigning to it can make an earlier
  // pointer invalid. The tests therefore assign it only while no effect is running.
  std::string directory;
};
HostAnswers gHost;

// The callback carries no pointer of the host's own, so its answers have to come from the global
// gHost. An opcode not listed here gets 0.
intptr_t HostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion: return gHost.version;
    case audioMasterGetDirectory: return gHost.answersDirectory ? intptr_t(gHost.directory.c_str()) : 0;
    default: return 0;
  }
}

// The 16-bit samples and rate of a plain AIFF file as the click generator
// and the fixture write it (COMM before SSND, offset 0).
struct ClickSamples {
  std::vector<int16_t> samples;
  double rate = 0;
};

// Reads at fixed offsets instead of walking the chunks: frame count at 22, rate at 28, first
// sample at 54. A file too short for them makes at() throw, so nothing is read past its end.
ClickSamples ReadReferenceClick(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  const auto big = [&](size_t at, int count) {
    uint64_t value = 0;
    // Big-endian: the bytes 0x01 0x02 give 0x0102, or 258. Without the uint8_t cast a byte of 0x80
    // or more could be sign-extended and overwrite the higher bits.
    for (int i = 0; i < count; ++i) value = value << 8 | uint8_t(bytes.at(at + size_t(i)));
    return value;
  };
  ClickSamples click;
  const size_t frames = big(22, 4);
  // The rate is an 80-bit extended float, and the mask drops its sign bit, leaving the 15-bit
  // exponent.
  const int exponent = int(big(28, 2) & 0x7FFF);
  // The 64-bit mantissa holds its integer bit explicitly, hence the extra 63 beside the bias of
  // 16383. For 44100 the exponent is 16398, so the mantissa 44100 * 2^48 is scaled by 2^-48.
  click.rate = std::ldexp(double(big(30, 8)), exponent - 16383 - 63);
  // The int16_t cast restores the sign: 0xFFFF becomes -1.
  for (size_t i = 0; i < frames; ++i) click.samples.push_back(int16_t(big(54 + 2 * i, 2)));
  return click;
}

// The click at the host's rate: sample / 32768, interpolated between the
// two neighbouring samples when the rates differ.
std::vector<float> Reference(const ClickSamples& click, double hostRate) {
  std::vector<float> out;
  // Compared as floats because the host passes its rate to the plug-in as a float. Equal rates
  // take the samples over without interpolation.
  if (float(click.rate) == float(hostRate)) {
    for (const int16_t sample : click.samples) out.push_back(sample / 32768.0f);
    return out;
  }
  // Source samples per output sample: 44100 Hz played at 48000 Hz gives 0.91875, so 1000 samples
  // become 1088, the fraction being cut off.
  const double step = click.rate / hostRate;
  const size_t count = size_t(double(click.samples.size()) / step);
  for (size_t o = 0; o < count; ++o) {
    const double at = double(o) * step;
    // The small tolerance keeps a position that rounding pushed just above a whole number from
    // moving on to the next sample.
    const size_t upper = size_t(std::ceil(at - 1e-9));
    // The last positions can lie beyond the last sample. With 34 samples and a step of 0.91875
    // there are 37 outputs; the last is at 33.075, its upper neighbour would be sample 34, and the
    // output is 0.
    if (upper >= click.samples.size()) {
      out.push_back(0);
      continue;
    }
    const double lower = upper > 0 ? click.samples[upper - 1] / 32768.0 : 0.0;
    // The weight belongs to the lower neighbour. Output 1 at a step of 0.91875 has upper 1 and
    // weight 0.08125, so it is 0.08125 of sample 0 plus 0.91875 of sample 1.
    const double weight = double(upper) - at;
    out.push_back(float(lower * weight + click.samples[upper] / 32768.0 * (1 - weight)));
  }
  return out;
}

class MetronomeHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves the symbols at once, so a missing function fails here and not in the
    // middle of a test. RTLD_LOCAL keeps the library's symbols from serving libraries loaded
    // later.
    library_ = dlopen((TestBinaryDir() + "/Metronome.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    entry_ = reinterpret_cast<VstPluginMainProc>(dlsym(library_, "VSTPluginMain"));
    ASSERT_NE(entry_, nullptr);
  }
  static void TearDownTestSuite() {
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
  }

  void SetUp() override {
    gHost = HostAnswers{};
    gHost.directory = TestBinaryDir() + "/";
  }

  void TearDown() override {
    // A test that has closed its effect itself must have set effect_ to null, or effClose would be
    // sent a second time here.
    if (effect_ != nullptr) EXPECT_EQ(Call(effClose), 1);
  }

  // Loads and switches the plug-in on at a rate, as a host does; *status
  // gets what switching on answered.
  AEffect* Start(float rate, intptr_t* status = nullptr, VstPluginMainProc entry = entry_) {
    // Overwrites effect_, so an effect started earlier must be closed first or nothing can reach
    // it any more.
    effect_ = entry(HostCallback);
    // EXPECT and a plain return, because the ASSERT macros work only in functions that return
    // void.
    EXPECT_NE(effect_, nullptr);
    if (effect_ == nullptr) return nullptr;
    Call(effOpen);
    // The rate travels in opt and the block size in value. Both are sent before effMainsChanged,
    // so the effect knows them when it is switched on.
    Call(effSetSampleRate, 0, 0, nullptr, rate);
    Call(effSetBlockSize, 0, kBlock);
    const intptr_t answer = Call(effMainsChanged, 0, 1);
    if (status != nullptr) *status = answer;
    return effect_;
  }

  intptr_t Call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }

  void Send(std::vector<std::vector<uint8_t>> messages, int32_t delta) {
    // Sized once and never grown, because the list below keeps pointers to the elements.
    std::vector<VstMidiEvent> events(messages.size());
    // Room for the record and one pointer per message; the entries already inside the record are
    // simply spare.
    std::vector<char> list(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*));
    auto* header = reinterpret_cast<VstEvents*>(list.data());
    header->numEvents = int32_t(messages.size());
    // The list runs on past the two entries the record declares.
    VstEvent** slots = header->events;
    for (size_t i = 0; i < messages.size(); ++i) {
      events[i] = VstMidiEvent{kVstMidiType, int32_t(sizeof(VstMidiEvent)), delta, 0, 0, 0, {}, 0, 0, 0, 0};
      // A message shorter than three bytes, such as a program change, leaves the remaining data
      // bytes at the zeros set above.
      std::memcpy(events[i].midiData, messages[i].data(), std::min<size_t>(3, messages[i].size()));
      slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    // The events and the list live only until Send returns, so the effect has to take what it
    // needs during this call.
    EXPECT_EQ(Call(effProcessEvents, 0, 0, header), 1);
  }
  void Note(uint8_t key, uint8_t velocity, int32_t delta = 0) { Send({{0x90, key, velocity}}, delta); }

  // Blocks rendered one after the other, joined.
  std::vector<float> Render(size_t blocks, int32_t frames = kBlock) {
    std::vector<float> all;
    // 99 lies far outside the range of a click, so a sample the effect fails to write in the first
    // block shows up in the comparison.
    std::vector<float> block(size_t(frames), 99.0f);
    float* outputs[1] = {block.data()};
    for (size_t i = 0; i < blocks; ++i) {
      effect_->processReplacing(effect_, nullptr, outputs, frames);
      all.insert(all.end(), block.begin(), block.end());
    }
    return all;
  }

  static void ExpectClickAt(const std::vector<float>& rendered, size_t start, const std::vector<float>& click,
                            float gain, const char* what) {
    // The extra sample guarantees that some output after the click is checked, and the bound keeps
    // the loops below within the rendered samples.
    ASSERT_GE(rendered.size(), start + click.size() + 1) << what;
    for (size_t i = 0; i < start; ++i) ASSERT_EQ(rendered[i], 0.0f) << what << " before the click, at " << i;
    for (size_t i = 0; i < click.size(); ++i)
      ASSERT_NEAR(rendered[start + i], click[i] * gain, 1e-6) << what << " at " << i;
    for (size_t i = start + click.size(); i < rendered.size(); ++i)
      ASSERT_EQ(rendered[i], 0.0f) << what << " after the click, at " << i;
  }

  static constexpr int32_t kBlock = 512;
  static void* library_;
  static VstPluginMainProc entry_;
  AEffect* effect_ = nullptr;
};

void* MetronomeHost::library_ = nullptr;
VstPluginMainProc MetronomeHost::entry_ = nullptr;

TEST_F(MetronomeHost, SaysWhatItIs) {
  EXPECT_EQ(dlsym(library_, "main"), reinterpret_cast<void*>(entry_)) << "both entries are one routine";
  ASSERT_NE(Start(44100), nullptr);
  EXPECT_EQ(effect_->magic, VstFourCharCode("VstP"));
  EXPECT_EQ(effect_->uniqueID, VstFourCharCode("TvMe"));
  EXPECT_EQ(effect_->numInputs, 0);
  EXPECT_EQ(effect_->numOutputs, 1);
  EXPECT_EQ(effect_->numPrograms, 1);
  EXPECT_EQ(effect_->numParams, 0);
  EXPECT_EQ(effect_->version, 1);
  EXPECT_EQ(effect_->ioRatio, 1.0f);
  EXPECT_TRUE(effect_->flags & effFlagsCanReplacing);
  EXPECT_TRUE(effect_->flags & effFlagsIsSynth);
  EXPECT_FALSE(effect_->flags & effFlagsHasEditor);
  EXPECT_EQ(Call(effIdentify), VstFourCharCode("NvEf"));
  EXPECT_EQ(Call(effGetVstVersion), 2400);
  EXPECT_EQ(Call(effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(Call(effGetVendorVersion), 1);
  EXPECT_EQ(Call(effCanBeAutomated), 1);
  EXPECT_EQ(Call(effGetCurrentMidiProgram), -1);
  EXPECT_EQ(Call(effSetTotalSampleToProcess, 0, 777), 777);
  EXPECT_EQ(Call(effEditOpen), 0);

  struct Text {
    int32_t opcode;
    const char* expected;
  };
  for (const Text entry : {Text{effGetEffectName, "Metronome"}, Text{effGetProductString, "Metronome"},
                           Text{effGetVendorString, "Tavrel Technology"}, Text{effGetProgramName, "None"},
                           Text{effGetParamName, ""}, Text{effGetParamDisplay, ""}}) {
    char text[256];
    // With a zeroed buffer the two parameter texts, expected empty, would pass even if the effect
    // wrote nothing. Filled with 'x', they need a terminator from the effect.
    std::memset(text, 'x', sizeof text);
    Call(entry.opcode, 0, 0, text);
    EXPECT_STREQ(text, entry.expected) << entry.opcode;
  }
  struct Question {
    const char* what;
    intptr_t answer;
  };
  for (const Question entry : {Question{"receiveVstEvents", 1}, Question{"receiveVstMidiEvent", 1},
                               Question{"sendVstEvents", -1}, Question{"bypass", -1}, Question{"", -1}})
    EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>(entry.what)), entry.answer) << entry.what;

  // One program: asking for a second one changes nothing.
  Call(effSetProgram, 0, 1);
  EXPECT_EQ(Call(effGetProgram), 0);
  // Null where a buffer belongs is not written through.
  EXPECT_EQ(Call(effGetProgramName), 0);
  EXPECT_EQ(Call(effGetEffectName), 0);
  // Both start as non-null pointers, so finding null afterwards proves that the effect wrote them.
  // The first address travels in value, the second in ptr.
  void* arrangements[2] = {&arrangements, &arrangements};
  Call(effGetSpeakerArrangement, 0, intptr_t(&arrangements[0]), &arrangements[1]);
  EXPECT_EQ(arrangements[0], nullptr);
  EXPECT_EQ(arrangements[1], nullptr);
}

TEST_F(MetronomeHost, AHostThatGivesNoVersionGetsNoEffect) {
  gHost.version = 0;
  // The entry is called directly and effect_ stays null, so TearDown has nothing to close.
  EXPECT_EQ(entry_(HostCallback), nullptr);
  EXPECT_EQ(entry_(nullptr), nullptr);
}

TEST_F(MetronomeHost, NotesPlayTheBarAndBeatClicksAtTheirOffsetAndGain) {
  const ClickSamples bar = ReadReferenceClick(TestBinaryDir() + "/MBar.aif");
  const ClickSamples beat = ReadReferenceClick(TestBinaryDir() + "/MBeat.aif");
  ASSERT_FALSE(bar.samples.empty());
  for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
    ASSERT_NE(Start(rate), nullptr);
    const std::vector<float> barClick = Reference(bar, rate), beatClick = Reference(beat, rate);
    // Longer than a block: the click goes on in the next blocks.
    ASSERT_GT(barClick.size(), size_t(2 * kBlock));
    struct Case {
      const char* what;
      uint8_t key, velocity;
      int32_t delta;
      // A reference to one of the two vectors above, which are computed anew for each rate; the
      // table therefore has to stay inside the loop.
      const std::vector<float>& click;
      size_t start;
    };
    // In these cases even keys give the bar click and odd keys the beat click. The expected start
    // is delta held between 0 and 511: 5000 becomes 511 and -40 becomes 0.
    const Case cases[] = {
        {"key 84 plays the bar click", 84, 127, 10, barClick, 10},
        {"key 85 plays the beat click", 85, 127, 0, beatClick, 0},
        {"key 0 plays the bar click", 0, 64, 300, barClick, 300},
        {"key 127 plays the beat click", 127, 1, 511, beatClick, 511},
        // An offset past the block's end is kept within the block.
        {"an offset past the block", 84, 100, 5000, barClick, kBlock - 1},
        {"a negative offset", 85, 100, -40, beatClick, 0},
    };
    for (const Case& entry : cases) {
      Note(entry.key, entry.velocity, entry.delta);
      // Enough blocks for the latest start and a silent tail: a click of 1500 samples gets 2 + 3
      // blocks, or 2560 samples, where 511 + 1500 + 1 are needed. Each case thus ends in silence
      // before the next note.
      const std::vector<float> rendered = Render(entry.click.size() / kBlock + 3);
      ExpectClickAt(rendered, entry.start, entry.click, entry.velocity / 127.0f, entry.what);
    }
    EXPECT_EQ(Call(effClose), 1);
    effect_ = nullptr;
  }
}

TEST_F(MetronomeHost, NoteOffsStopAndAnotherKeySilences) {
  ASSERT_NE(Start(44100), nullptr);
  const std::vector<float> barClick = Reference(ReadReferenceClick(TestBinaryDir() + "/MBar.aif"), 44100);
  // A note-off of the sounding key lets the click ring on.
  Note(60, 127);
  Send({{0x80, 60, 0}}, 5);
  ExpectClickAt(Render(barClick.size() / kBlock + 2), 0, barClick, 1.0f, "note-off of the same key");
  // A silent note of another key plays that key's click at gain 0.
  Note(60, 127);
  std::vector<float> rendered = Render(1);
  // Proves the click was sounding, without which the silence checked below would mean nothing.
  EXPECT_NE(rendered[100], 0.0f);
  Note(61, 0);
  rendered = Render(barClick.size() / kBlock + 2);
  for (const float sample : rendered) ASSERT_EQ(sample, 0.0f);
  // Controller 126 stops the click at once.
  Note(60, 127);
  Render(1);
  // Sent on channel 4 while the note came on channel 1, so the controller has to work across
  // channels.
  Send({{0xB3, 126, 0}}, 0);
  for (const float sample : Render(2)) ASSERT_EQ(sample, 0.0f);
  // Other messages change nothing.
  Note(60, 127);
  Send({{0xB0, 7, 100}, {0xE0, 0, 64}, {0xC0, 5}}, 0);
  ExpectClickAt(Render(barClick.size() / kBlock + 2), 0, barClick, 1.0f, "other messages");
}

TEST_F(MetronomeHost, ARateChangeStopsTheClickAndLoadsItAgain) {
  ASSERT_NE(Start(44100), nullptr);
  const ClickSamples bar = ReadReferenceClick(TestBinaryDir() + "/MBar.aif");
  Note(60, 127);
  Render(1);
  // Sent while the effect is switched on and a click is sounding, with no switching off first.
  Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
  for (const float sample : Render(2)) ASSERT_EQ(sample, 0.0f);
  const std::vector<float> barClick = Reference(bar, 48000);
  Note(60, 127);
  ExpectClickAt(Render(barClick.size() / kBlock + 2), 0, barClick, 1.0f, "after the change");
  // Switched on again, as hosts do at every start: the clicks already
  // loaded stay as they are, and switching on succeeds.
  Call(effMainsChanged, 0, 0);
  EXPECT_EQ(Call(effMainsChanged, 0, 1), 0);
  EXPECT_EQ(Call(effMainsChanged, 0, 1), 0) << "switched on twice in a row";
  Note(60, 127);
  ExpectClickAt(Render(barClick.size() / kBlock + 2), 0, barClick, 1.0f, "after a second resume");
}

// Copies the built library, alone or with the two clicks, into a folder of
// its own and opens that copy: the folder a host without a folder answer
// leaves the plug-in to find by itself.
struct LibraryCopy {
  void* library = nullptr;
  VstPluginMainProc entry = nullptr;
  explicit LibraryCopy(const std::string& folder, bool withClicks) {
    // A copy at its own path is needed because dlopen of a file already loaded returns the same
    // library, which would still have the built folder as its own.
    WriteFileBytes(folder + "/Metronome.so", ReadFileBytes(TestBinaryDir() + "/Metronome.so"));
    if (withClicks)
      for (const char* name : {"/MBar.aif", "/MBeat.aif"})
        WriteFileBytes(folder + name, ReadFileBytes(TestBinaryDir() + name));
    library = dlopen((folder + "/Metronome.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
  }
  // Unloads the code behind entry, so an effect made through it must be closed while this object
  // still exists.
  ~LibraryCopy() {
    if (library != nullptr) dlclose(library);
  }
};

TEST_F(MetronomeHost, FindsItsClicksWhateverFolderTheHostAnswers) {
  const std::string built = TestBinaryDir();
  const std::string empty = MakeTestFolder("a folder without clicks");
  LibraryCopy alone(MakeTestFolder("library alone"), false);
  LibraryCopy withClicks(MakeTestFolder("library with clicks"), true);
  ASSERT_NE(alone.entry, nullptr) << dlerror();
  ASSERT_NE(withClicks.entry, nullptr) << dlerror();
  struct Case {
    const char* what;
    bool answersDirectory;
    std::string directory;
    VstPluginMainProc entry;
    bool sounds;
  };
  // A missing or empty answer leads to the library's own folder. A named folder is the only one
  // searched: the last case stays silent although the clicks lie beside that library.
  const Case cases[] = {
      {"no folder: the built library's own", false, "", entry_, true},
      {"an empty folder name: the library's own", true, "", entry_, true},
      {"no folder: a copied library's own", false, "", withClicks.entry, true},
      {"no folder, and none beside the library", false, "", alone.entry, false},
      {"a folder without a final '/'", true, built, alone.entry, true},
      {"a folder with a final '/'", true, built + "/", alone.entry, true},
      {"a folder with two final '/'", true, built + "//", entry_, true},
      {"a folder without the files", true, empty, entry_, false},
      {"a folder without the files, with a final '/'", true, empty + "/", withClicks.entry, false},
  };
  const std::vector<float> barClick = Reference(ReadReferenceClick(built + "/MBar.aif"), 44100);
  for (const Case& entry : cases) {
    gHost.answersDirectory = entry.answersDirectory;
    gHost.directory = entry.directory;
    // Starts at a value other than success, so a 0 found later must come from switching the effect
    // on.
    intptr_t status = 1;
    ASSERT_NE(Start(44100, &status, entry.entry), nullptr) << entry.what;
    Note(60, 127);
    const std::vector<float> rendered = Render(barClick.size() / kBlock + 2);
    if (entry.sounds) {
      EXPECT_EQ(status, 0) << entry.what;
      ExpectClickAt(rendered, 0, barClick, 1.0f, entry.what);
    } else {
      // Silent, and switching on says why.
      EXPECT_EQ(status, kErrFileNotFound) << entry.what;
      for (const float sample : rendered) ASSERT_EQ(sample, 0.0f) << entry.what;
      // A failed load is not taken for a finished one: switching on again reports the error once
      // more.
      EXPECT_EQ(Call(effMainsChanged, 0, 1), kErrFileNotFound) << entry.what << ", switched on again";
    }
    EXPECT_EQ(Call(effClose), 1);
    effect_ = nullptr;
  }
}

TEST_F(MetronomeHost, DamagedOrMissingClickFilesLeaveItSilent) {
  AiffDescription description;
  description.samples = TestTone(2000);
  const std::string good = MakeAiff(description);
  std::string zeroRate = good;
  // Bytes 28 to 37 are the whole ten-byte rate field, the one ReadReferenceClick decodes.
  zeroRate.replace(28, 10, std::string(10, '\0'));
  std::string hugeChunk = good;
  // Bytes 42 to 45 hold the length of the sound chunk, which now claims 2147483647 bytes, far more
  // than the file has.
  hugeChunk.replace(42, 4, std::string("\x7F\xFF\xFF\xFF", 4));
  const std::pair<const char*, std::string> damages[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"a huge chunk length", hugeChunk},
      {"a zero rate", zeroRate},
      {"empty", ""},
  };
  for (const auto& damage : damages) {
    const std::string folder = MakeTestFolder(std::string("clicks ") + damage.first);
    // Both files get the same damage, so neither click can be loaded, whichever one a key selects.
    WriteFileBytes(folder + "/MBar.aif", damage.second);
    WriteFileBytes(folder + "/MBeat.aif", damage.second);
    gHost.directory = folder + "/";
    ASSERT_NE(Start(44100), nullptr);
    Note(60, 127);
    Note(90, 127);
    for (const float sample : Render(4)) ASSERT_EQ(sample, 0.0f) << damage.first;
    EXPECT_EQ(Call(effClose), 1);
    effect_ = nullptr;
  }
  // A folder without the files.
  gHost.directory = MakeTestFolder("no clicks") + "/";
  ASSERT_NE(Start(44100), nullptr);
  Note(60, 127);
  for (const float sample : Render(2)) ASSERT_EQ(sample, 0.0f);
}

}  // namespace
