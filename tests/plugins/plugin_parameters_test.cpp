// Parameters, programs, state, editor keys and the ".PPP" parameter
// properties over tp_params (an integer parameter, a switch, programs,
// chunks and a key log), zam-plugins' packaged ZamComp, a CLAP params and
// state extension in the test and tp_clap made by hand: values mapped
// through the user's ranges, texts, the order of program calls, state round
// trips, the keys a plug-in receives, and the property file's bytes and its
// refusal of files that do not fit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "docs/file_stream.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/files.h"
#include "platform/status.h"
#include "plugins/clap_host.h"
#include "plugins/parameter_automation.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_clap_interface.h"

namespace {

// InstantiatePlugin gets the same rate and block size that the audio engine hooks report in SetUp,
// so an instance and the engine it asks agree with each other.
constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;
constexpr int32_t kSilent = 1 << 2;
const char* const kZamComp = "/usr/lib/vst/ZamComp-vst.so";

// Gives the offset of the first match, or npos when there is none, so comparing two results
// compares the order of two calls. The added newline ties the match to the end of a line:
// "dispatcher 19 0 0 0" is not found in a line that goes on with more digits. The start is not
// tied.
size_t LogAt(const std::string& log, const std::string& line) { return log.find(line + "\n"); }

// A file that cannot be opened reads as an empty vector, not as an error, so a missing file shows
// up as a mismatch in the comparison that follows.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Truncating makes the file hold exactly these bytes even when a longer one was there before. An
// empty vector leaves a file of length zero, which is different from no file.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends the value as it lies in memory, in the machine's byte order. The width comes from T, so
// the header fields name their type: Put<uint16_t> of 1 adds two bytes, where a plain int would
// add four and shift all that follows.
template <typename T>
void Put(std::vector<uint8_t>* bytes, T value) {
  const auto* first = reinterpret_cast<const uint8_t*>(&value);
  bytes->insert(bytes->end(), first, first + sizeof value);
}

// The property file as its layout says, from the test's own values.
std::vector<uint8_t> ExpectedPropertyFile(const std::vector<float>& minimums, const std::vector<float>& maximums,
                                          const std::vector<uint32_t>& kinds, bool notRounded) {
  // The header takes 16 bytes: magic at 0, a zero word at 4, the count at 8, the rounding flag at
  // 12 and a zero half word at 14. Three arrays of four-byte entries follow, one after the other
  // and not interleaved, so 12 parameters give 16 + 3 * 48 = 160 bytes. The tests on damaged files
  // patch and cut at these offsets.
  std::vector<uint8_t> bytes = {'O', 'r', 'T', 'm'};
  Put<uint32_t>(&bytes, 0);
  Put<int32_t>(&bytes, int32_t(minimums.size()));
  Put<uint16_t>(&bytes, notRounded ? 1 : 0);
  Put<uint16_t>(&bytes, 0);
  for (float v : minimums) Put(&bytes, v);
  for (float v : maximums) Put(&bytes, v);
  for (uint32_t v : kinds) Put(&bytes, v);
  return bytes;
}

class PluginParameters : public ::testing::Test {
 protected:
  // The hooks are saved before they are replaced so that TearDown can put them back. The property
  // file is removed because an instance reads it while it is constructed: one left behind by
  // another test would give tp_params ranges that a test did not ask for.
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
    std::filesystem::remove(TpParamsPropertyFilePath());
  }
  // Runs also after an ASSERT has ended a test early, so a write fault still armed is cleared
  // here. The instances are released while the test's engine hooks are in place, and the real
  // hooks come back last.
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    ReleasePluginChains(&heads_);
    gAudioEngine = savedEngine_;
  }
  // A new instance of the library, through its own list entry.
  PluginInstance* Make(const std::string& path) {
    // Each instance gets a chain of its own. The address of the new element holds only until
    // heads_ grows again, so it is used within this call and callers get the instance itself.
    heads_.push_back(nullptr);
    PluginInstance** head = &heads_.back();
    if (InstantiatePlugin(nullptr, AddPluginEntry(path), kRate, kBlock, head, kSilent) != noErr) return nullptr;
    return *head;
  }
  // The EXPECT only records a failure and the null is still returned, because an ASSERT cannot be
  // used in a function that returns a value. Tests therefore check the result again before they
  // use it.
  PluginInstance* MakeParams() {
    PluginInstance* instance = Make(TestPluginPath("tp_params"));
    EXPECT_NE(instance, nullptr);
    return instance;
  }
  // The three arrays are null on an instance without properties, so EnsureParameterProperties has
  // to come before the writes. A failed ASSERT here leaves only this helper, and the calling test
  // runs on.
  static void SetProperty(PluginInstance* instance, int32_t index, float minimum, float maximum, uint32_t kind) {
    ASSERT_TRUE(EnsureParameterProperties(instance));
    instance->parameterMinimums[index] = minimum;
    instance->parameterMaximums[index] = maximum;
    instance->parameterKinds[index] = kind;
  }
  // The flag works the other way round from the argument: with kHostIntegerParameters set,
  // integers are cut, and with it clear they are rounded. The same bit is what the property file
  // stores as 1 in its flag field.
  static void SetRounding(PluginInstance* instance, bool rounded) {
    if (rounded)
      instance->hostFlags &= uint8_t(~kHostIntegerParameters);
    else
      instance->hostFlags |= kHostIntegerParameters;
  }

  std::vector<PluginInstance*> heads_;
  AudioEngineHooks savedEngine_{};
};

TEST_F(PluginParameters, AnIntegerPropertyRoundsOrCutsItsPlainValue) {
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  // On a range of 0 to 10, 0.44 becomes 4.4 and gives 4 by either rule, while 0.46 becomes 4.6 and
  // separates them: rounding gives floor(5.1) = 5, cutting gives floor(4.6) = 4. The expected
  // values use the same float arithmetic, so they can be compared exactly.
  SetProperty(instance, 0, 0.0f, 10.0f, kParameterInteger);
  struct Case {
    float normalised;
    bool rounded;
    float plain;
  } const cases[] = {
      {0.44f, true, std::floor(0.44f * 10.0f + 0.5f)},  // 4
      {0.44f, false, std::floor(0.44f * 10.0f)},        // 4
      {0.46f, true, std::floor(0.46f * 10.0f + 0.5f)},  // 5
      {0.46f, false, std::floor(0.46f * 10.0f)},        // 4
  };
  for (const Case& c : cases) {
    SetRounding(instance, c.rounded);
    EXPECT_EQ(DenormalizeParameter(instance, 0, c.normalised), c.plain) << c.normalised << " " << c.rounded;
    char text[kParameterTextSize];
    const float value = c.normalised;
    ASSERT_EQ(GetParameterDisplay(instance, 0, text, &value), noErr);
    char expected[32];
    // The text has to show the plain value after rounding or cutting, without decimals and
    // right-aligned in seven characters, so 4 comes out as six spaces and a 4.
    std::snprintf(expected, sizeof expected, "%7.0f", double(c.plain));
    EXPECT_STREQ(text, expected);
  }
  // Back to normalised: a rounded integer takes its half step along.
  SetRounding(instance, true);
  EXPECT_FLOAT_EQ(NormalizeParameter(instance, 0, 4.0f), (4.0f + 0.5f) / 10.0f);
  SetRounding(instance, false);
  EXPECT_FLOAT_EQ(NormalizeParameter(instance, 0, 4.0f), 4.0f / 10.0f);
}

TEST_F(PluginParameters, SwitchesReadOnAtHalfAsAPropertyAndOffAsThePluginsOwn) {
  PluginInstance* own = MakeParams();
  ASSERT_NE(own, nullptr);
  // Without host properties the texts below can come only from the plug-in's own ranges and
  // labels. With them, the host's range would answer instead, as the second instance shows.
  ASSERT_EQ(own->parameterMinimums, nullptr);
  // Passing a pointer to a value asks for the text of that value without setting it; a null
  // pointer, as other tests use, asks for the text of the current value.
  const float half = 0.5f, above = 0.75f, tenth = 0.44f;
  char text[kParameterTextSize];
  ASSERT_EQ(GetParameterDisplay(own, 1, text, &half), noErr);
  EXPECT_STREQ(text, "Off");
  ASSERT_EQ(GetParameterDisplay(own, 1, text, &above), noErr);
  EXPECT_STREQ(text, "On");
  // The plug-in's own integer range, and a parameter without properties.
  ASSERT_EQ(GetParameterDisplay(own, 0, text, &tenth), noErr);
  // The plug-in's own integer range is cut and not padded: 10 * 0.44 is 4.4 and reads "4", while
  // an integer property set by the host would pad the same number to seven characters.
  EXPECT_STREQ(text, std::to_string(int32_t(10.0 * double(tenth))).c_str());
  // Parameter 2 has neither a range of its own nor a host property, so a text for a value that is
  // not set cannot be made, and that is reported as not found. An index equal to the count is the
  // first one out of range and is a parameter error instead.
  EXPECT_EQ(GetParameterDisplay(own, 2, text, &half), kErrFileNotFound);
  EXPECT_EQ(GetParameterDisplay(own, own->parameters, text, &half), kErrParam);

  // Properties belong to one instance, so a second one is made and the first stays without any.
  // The two differ at exactly 0.5: the plug-in's own switch needs more than half to read on, the
  // host's boolean takes half as on.
  PluginInstance* host = MakeParams();
  ASSERT_NE(host, nullptr);
  SetProperty(host, 1, 0.0f, 1.0f, kParameterBoolean);
  ASSERT_EQ(GetParameterDisplay(host, 1, text, &half), noErr);
  EXPECT_STREQ(text, "On");
  const float below = 0.49f;
  ASSERT_EQ(GetParameterDisplay(host, 1, text, &below), noErr);
  EXPECT_STREQ(text, "Off");
}

TEST_F(PluginParameters, RangesOfNoWidthNormaliseToZero) {
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  // Comparisons such as less-than are false when either side is NaN, so a guard that only looks
  // for a maximum not above the minimum would let NaN limits through to the division. The cases
  // put NaN at each end and at both.
  const float nan = std::nanf("");
  struct Case {
    float minimum, maximum;
    uint32_t kind;
  } const cases[] = {
      {3.0f, 3.0f, kParameterFloat}, {3.0f, 3.0f, kParameterInteger}, {nan, 1.0f, kParameterFloat},
      {0.0f, nan, kParameterInteger}, {nan, nan, kParameterFloat},
  };
  for (const Case& c : cases) {
    SetProperty(instance, 2, c.minimum, c.maximum, c.kind);
    // The exact comparison with 0 also catches NaN, since NaN equals nothing. For the way back
    // only the absence of NaN is demanded; which number comes out is left open.
    EXPECT_EQ(NormalizeParameter(instance, 2, 3.0f), 0.0f) << c.minimum << " " << c.maximum;
    EXPECT_FALSE(std::isnan(DenormalizeParameter(instance, 2, 0.5f))) << c.minimum << " " << c.maximum;
  }
}

TEST_F(PluginParameters, NamesTextsAndValuesOfTheTestPlugin) {
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  char text[kParameterTextSize];
  GetParameterName(instance, 3, text);
  EXPECT_STREQ(text, "P3");
  GetParameterName(instance, instance->parameters, text);
  EXPECT_STREQ(text, "[parameter error]");
  // 0.625 is five eighths and exact in a float, so both the value read back and its text can be
  // compared without a tolerance.
  SetPluginParameter(instance, 3, 0.625f, ParameterSource::kWindow);
  EXPECT_EQ(GetParameterValue(instance, 3), 0.625f);
  ASSERT_EQ(GetParameterDisplay(instance, 3, text, nullptr), noErr);
  EXPECT_STREQ(text, "0.625");
  // Out of range: nothing reaches the plug-in.
  SetPluginParameter(instance, instance->parameters, 0.9f, ParameterSource::kWindow);
  SetPluginParameter(instance, -1, 0.9f, ParameterSource::kWindow);
  // Reading one past the last parameter gives 0, not the 0.9 that was just sent to that index.
  EXPECT_EQ(GetParameterValue(instance, instance->parameters), 0.0f);

  ParameterInfo info;
  // Without host properties the answer is a plain float up to 1, although parameter 0 has an
  // integer range of the plug-in's own. Once a property is set, its kind and limits are reported
  // instead.
  GetParameterInfo(instance, 0, &info);
  EXPECT_EQ(info.kind, kParameterFloat);
  EXPECT_EQ(info.maximum, 1.0f);
  SetProperty(instance, 0, 0.0f, 10.0f, kParameterInteger);
  GetParameterInfo(instance, 0, &info);
  EXPECT_EQ(info.kind, kParameterInteger);
  EXPECT_EQ(info.maximum, 10.0f);
}

TEST_F(PluginParameters, ProgramCallsComeInTheirOrder) {
  const std::string path = TestPluginPath("tp_params");
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  // Calls made while the instance was constructed are in the log too. Clearing it leaves only what
  // SetProgram sends.
  ClearTestPluginLog(path);
  SetProgram(instance, 2);
  const std::string log = TestPluginLog(path);
  // The change has to be bracketed: a begin call, the set call and an end call, with the program
  // asked for as the second 2 of the middle line. All three must be present before the offsets are
  // compared, because npos is the largest size_t and would make a missing end call look like a
  // late one.
  const size_t begin = LogAt(log, "dispatcher 67 0 0 0");
  const size_t set = LogAt(log, "dispatcher 2 0 2 0");
  const size_t end = LogAt(log, "dispatcher 68 0 0 0");
  ASSERT_NE(begin, std::string::npos) << log;
  ASSERT_NE(set, std::string::npos) << log;
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_LT(begin, set);
  EXPECT_LT(set, end);
  EXPECT_EQ(instance->editorFlags & kEditorProgramChanging, 0);
  EXPECT_EQ(GetProgram(instance), 2);

  char name[kParameterTextSize];
  // Names are asked for by an index that starts at 0, so 1 is the second program. An index for
  // which the plug-in has no name gives kErrUnimplemented, and asking by index does not need the
  // program to be changed first.
  EXPECT_EQ(GetProgramNameIndexed(instance, name, 1), noErr);
  EXPECT_STREQ(name, "Second");
  EXPECT_EQ(GetProgramNameIndexed(instance, name, 7), kErrUnimplemented);

  // A program change the plug-in made on its own is taken into the settings.
  PluginInstanceSettings settings = {};
  // The settings start with program 0 and no name, while the plug-in stands at program 2 from the
  // call above, so both fields must be taken from the plug-in. Bit 6 of the run flags announces
  // the change; afterwards bits 6 and 7, the mask 0xC0, must both be clear or the change would
  // stay pending.
  settings.programs = instance->programs;
  instance->runFlags |= 1 << 6;
  CheckProgramChanged(instance, &settings);
  EXPECT_EQ(settings.program, 2);
  EXPECT_STREQ(settings.programName, "Third");
  EXPECT_EQ(instance->currentProgram, 2);
  EXPECT_EQ(instance->runFlags & 0xC0, 0);
}

TEST_F(PluginParameters, AChunkRoundTripRestoresTheValues) {
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  // Sixteenths are exact in a float, so the restored values can be compared for equality. With 12
  // parameters they run from 0 to 11/16, which keeps them all different from each other and from
  // the 0.9 written later.
  for (int32_t i = 0; i < instance->parameters; ++i) SetPluginParameter(instance, i, float(i) / 16.0f, ParameterSource::kWindow);
  void* data = nullptr;
  const int32_t size = GetPluginState(instance, &data, true);
  ASSERT_EQ(size, int32_t(sizeof(float)) * instance->parameters);
  // The bytes are copied before any value changes, so the restore does not depend on how long the
  // returned buffer keeps its contents.
  const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  // Without this overwrite a SetPluginState that did nothing would pass, since the values would
  // still be the saved ones.
  for (int32_t i = 0; i < instance->parameters; ++i) SetPluginParameter(instance, i, 0.9f, ParameterSource::kWindow);
  ASSERT_EQ(SetPluginState(instance, saved.data(), int32_t(saved.size()), true), noErr);
  for (int32_t i = 0; i < instance->parameters; ++i) EXPECT_EQ(GetParameterValue(instance, i), float(i) / 16.0f);
  // Sizes no state has are refused before the plug-in sees them.
  EXPECT_EQ(SetPluginState(instance, saved.data(), -1, true), kErrParam);
  EXPECT_EQ(SetPluginState(instance, nullptr, 16, true), kErrParam);
}

TEST_F(PluginParameters, EditorKeysTryKeyDownThenTheCharacter) {
  const std::string path = TestPluginPath("tp_params");
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  // A key is offered in two steps: first a key-down call with the character and the virtual key
  // code, then, when that is refused, a call with the character alone. For 'A' the log shows
  // "dispatcher 59 97 0 0" and then "dispatcher 18 0 97 0"; for Page Down it shows "dispatcher 59
  // 12 16 0" and then "dispatcher 18 0 12 0". If both are refused the caller gets kErrNotHandled.
  struct Case {
    int32_t key;
    int32_t character;
    int32_t virtualKey;
    OSErr status;
  } const cases[] = {
      {'A', 'a', 0, kErrNotHandled},  // letters reach the plug-in lower case
      {'Q', 'q', 0, noErr},           // taken by effEditKey
      {12, 12, 16, kErrNotHandled},   // Page Down as the program codes it
      {11, 11, 15, kErrNotHandled},   // Page Up
      {28, 28, 11, kErrNotHandled},   // left arrow
      {100, 100, 28, kErrNotHandled}, // numeric keypad 4
      {115, 115, 43, kErrNotHandled}, // F4
  };
  for (const Case& c : cases) {
    // Cleared for each key, or the lines of an earlier key could satisfy the search.
    ClearTestPluginLog(path);
    EXPECT_EQ(EditorKey(instance, c.key), c.status) << c.key;
    const std::string log = TestPluginLog(path);
    const size_t down = LogAt(log, "dispatcher 59 " + std::to_string(c.character) + " " +
                                       std::to_string(c.virtualKey) + " 0");
    const size_t key = LogAt(log, "dispatcher 18 0 " + std::to_string(c.character) + " 0");
    ASSERT_NE(down, std::string::npos) << c.key << "\n" << log;
    ASSERT_NE(key, std::string::npos) << c.key << "\n" << log;
    EXPECT_LT(down, key) << c.key;
  }
}

TEST_F(PluginParameters, EditorCallsReachThePluginOnlyWhenTheyShould) {
  const std::string path = TestPluginPath("tp_params");
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  // A state stored before the editor opened reaches the plug-in then.
  const std::vector<float> state(size_t(instance->parameters), 0.375f);
  ASSERT_EQ(TbHandleFromBytes(state.data(), &instance->pendingState, int32_t(state.size() * sizeof(float))), noErr);
  OpenPluginEditor(instance, 0);
  EXPECT_EQ(instance->pendingState, Handle(0));
  EXPECT_EQ(GetParameterValue(instance, 5), 0.375f);

  // The rectangle starts with four different values so that one left untouched is noticed. The OR
  // of the four sides is zero only when each side is zero.
  Rect rect = {1, 2, 3, 4};
  GetEditorRect(instance, &rect);  // the plug-in gives none
  EXPECT_EQ(rect.top | rect.left | rect.bottom | rect.right, 0);

  // Each row puts the instance into a state by writing its editor flags, makes one call, and names
  // the dispatcher line and the flags that must result. Closing and drawing are held back when no
  // editor is open, while the call to bring it to the top is sent even then. An idle request that
  // the plug-in refuses loses its flag, so it is not asked again.
  struct Case {
    const char* name;
    uint8_t editorFlags;
    void (*call)(PluginInstance*);
    const char* sent;     // the dispatcher line expected, or null for none
    uint8_t flagsAfter;
  } const cases[] = {
      {"close, not open", 0, [](PluginInstance* p) { ClosePluginEditor(p); }, nullptr, 0},
      {"close, open", kEditorOpen, [](PluginInstance* p) { ClosePluginEditor(p); }, "dispatcher 15 0 0 0", 0},
      {"idle, open", kEditorOpen, EditorIdle, "dispatcher 19 0 0 0", kEditorOpen},
      {"idle asked, refused", kEditorWantsIdle, EditorIdle, "dispatcher 53 0 0 0", 0},
      {"draw, closed", 0, EditorDraw, nullptr, 0},
      {"top, closed", 0, EditorTop, "dispatcher 20 0 0 0", 0},
  };
  for (const Case& c : cases) {
    ClearTestPluginLog(path);
    // The flags are written directly, without opening a window, which also wipes out what the
    // previous row and the OpenPluginEditor call left behind.
    instance->editorFlags = c.editorFlags;
    c.call(instance);
    const std::string log = TestPluginLog(path);
    if (c.sent != nullptr)
      EXPECT_NE(LogAt(log, c.sent), std::string::npos) << c.name << "\n" << log;
    else
      EXPECT_EQ(log.find("dispatcher"), std::string::npos) << c.name << "\n" << log;
    EXPECT_EQ(instance->editorFlags, c.flagsAfter) << c.name;
    // The guard against re-entry must be down again after each call, including those that sent
    // nothing to the plug-in.
    EXPECT_EQ(instance->hostFlags & kHostReentryGuard, 0) << c.name;
  }
}

TEST_F(PluginParameters, PropertyFilesAreWrittenByteForByteAndReadOnlyForTheirCount) {
  PluginInstance* writer = MakeParams();
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->parameters, kTpParamsDefaultCount);
  std::vector<float> minimums, maximums;
  std::vector<uint32_t> kinds;
  for (int32_t i = 0; i < kTpParamsDefaultCount; ++i) {
    // The three arrays hold different numbers so that swapped arrays or a shifted index show up:
    // parameter 3 gets -3, 10.5 and kind 0. The minimum of parameter 0 is negative zero, whose
    // sign bit has to reach the file as well because the comparison is by bytes.
    minimums.push_back(-float(i));
    maximums.push_back(float(i * i) + 1.5f);
    kinds.push_back(uint32_t(i % 3));
    SetProperty(writer, i, minimums.back(), maximums.back(), kinds.back());
  }
  SetRounding(writer, false);
  ASSERT_EQ(AccessParameterPropertyFile(writer, writer->parameters, true), noErr);
  const std::string path = TpParamsPropertyFilePath();
  const std::vector<uint8_t> written = ReadAll(path);
  // Comparing whole vectors checks the length too, so padding or extra bytes at the end would
  // fail. The flag is expected as 1 because SetRounding(false) set the bit.
  EXPECT_EQ(written, ExpectedPropertyFile(minimums, maximums, kinds, true));
  FileSpec spec = {};
  ASSERT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
  FileInfo info = {};
  ASSERT_EQ(TbFileInfoGet(&spec, &info), noErr);
  // The file type is the three letters PPP with a zero byte in front, stored with the file
  // alongside the creator code and not in its contents.
  EXPECT_EQ(info.type, OSType(0x00505050));
  EXPECT_EQ(info.creator, kKestelCreator);

  // A new instance of 12 parameters reads it at construction.
  PluginInstance* reader = MakeParams();
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->parameterKinds, nullptr);
  for (int32_t i = 0; i < kTpParamsDefaultCount; ++i) {
    EXPECT_EQ(reader->parameterMinimums[i], minimums[size_t(i)]);
    EXPECT_EQ(reader->parameterMaximums[i], maximums[size_t(i)]);
    EXPECT_EQ(reader->parameterKinds[i], kinds[size_t(i)]);
  }
  EXPECT_NE(reader->hostFlags & kHostIntegerParameters, 0);

  // One of 13 parameters ignores it.
  {
    // The variable makes tp_params report 13 parameters and is put back at the end of this block.
    // The file on disk still holds 12 entries; filling 13 from it would leave the last one without
    // values, so the count has to match exactly.
    ScopedEnv thirteen(kTpParamsCountEnv, "13");
    PluginInstance* other = MakeParams();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->parameters, 13);
    EXPECT_EQ(other->parameterMinimums, nullptr);
  }
}

TEST_F(PluginParameters, PropertyFilesThatDoNotFitAreIgnored) {
  std::vector<float> minimums(kTpParamsDefaultCount, 0.0f), maximums(kTpParamsDefaultCount, 2.0f);
  std::vector<uint32_t> kinds(kTpParamsDefaultCount, kParameterInteger);
  const std::vector<uint8_t> good = ExpectedPropertyFile(minimums, maximums, kinds, false);
  // Starts from the good file each time and overwrites a few bytes in place, so a case differs
  // from it in one field only. The offset plus the new bytes must stay within the file, since
  // nothing is inserted.
  auto with = [&good](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = good;
    std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(offset));
    return file;
  };
  // The first count is 0x7FFFFFFF, which times the 12 bytes of an entry does not fit 32 bits, and
  // the second is -12, the right count with its sign turned. The short file ends at byte 155 of
  // 160, inside the last array, so a reader that checked only the header or the first two arrays
  // would accept it.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } const cases[] = {
      {"magic", with(0, {'O', 'r', 'T', 'n'})},
      {"second word", with(4, {1, 0, 0, 0})},
      {"count too large", with(8, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"negative count", with(8, {0xF4, 0xFF, 0xFF, 0xFF})},
      {"arrays cut short", std::vector<uint8_t>(good.begin(), good.end() - 5)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    // The file must be in place before the instance is made, because construction is when it is
    // first read. A refused file must leave no arrays behind, not even partly filled ones, and
    // reading it again on request has to fail too.
    WriteAll(TpParamsPropertyFilePath(), c.file);
    PluginInstance* instance = MakeParams();
    ASSERT_NE(instance, nullptr) << c.name;
    EXPECT_EQ(instance->parameterMinimums, nullptr) << c.name;
    EXPECT_NE(AccessParameterPropertyFile(instance, instance->parameters, false), noErr) << c.name;
  }
  // The unpatched file loads, which shows that the refusals above came from the changed bytes and
  // not from the layout the test builds.
  WriteAll(TpParamsPropertyFilePath(), good);
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->parameterMaximums, nullptr);
  EXPECT_EQ(instance->parameterMaximums[0], 2.0f);
  EXPECT_EQ(instance->hostFlags & kHostIntegerParameters, 0);
  // The count passed in is checked as well: a negative one and one above kPluginMaxParameters are
  // refused, the first on reading and the second on writing.
  EXPECT_EQ(AccessParameterPropertyFile(instance, -3, false), kErrParam);
  EXPECT_EQ(AccessParameterPropertyFile(instance, kPluginMaxParameters + 1, true), kErrParam);
}

TEST_F(PluginParameters, AFailedPropertyWriteLeavesNoFile) {
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  SetProperty(instance, 0, 0.0f, 10.0f, kParameterInteger);
  // Makes a write fail with a full disk. The error has to come back to the caller unchanged, and
  // no partial file may remain, since the next instance would try to read it while it is
  // constructed.
  InjectFileWriteFault(1, kErrDiskFull);
  EXPECT_EQ(AccessParameterPropertyFile(instance, instance->parameters, true), kErrDiskFull);
  InjectFileWriteFault(0, noErr);
  EXPECT_FALSE(std::filesystem::exists(TpParamsPropertyFilePath()));
}

TEST_F(PluginParameters, AChangedParameterCountTakesItsOwnProperties) {
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  SetProperty(instance, 0, 0.0f, 10.0f, kParameterInteger);
  // The count is changed in the plug-in's own effect record, and the instance learns of it only
  // through the refresh. The old arrays were made for 12 parameters and would be too short for
  // indexes 12 to 19, so they have to go; no file fits 20, so none replace them.
  instance->effect->numParams = 20;
  RefreshPluginParameterCount(instance);
  EXPECT_EQ(instance->parameters, 20);
  EXPECT_EQ(instance->parameterMinimums, nullptr);
  // Puts the real count back before teardown, so that the instance is not closed with more
  // parameters than the plug-in was built with.
  instance->effect->numParams = kTpParamsDefaultCount;
  RefreshPluginParameterCount(instance);
}

TEST_F(PluginParameters, ARecordedChangeGoesIntoTheOwnersAutomationAtItsTime) {
  PluginInstance* instance = MakeParams();
  ASSERT_NE(instance, nullptr);
  // A zeroed record has no automation handle yet, so the first recorded change must create the
  // list. The test owns this handle and disposes of it at the end.
  Handle owner = TbHandleNewZeroed(int32_t(sizeof(AudioChannelData)));
  ASSERT_NE(owner, Handle(0));
  instance->owner = owner;
  instance->position = 2;
  // The hook is a plain function pointer and its lambda cannot capture, so the counter has to be
  // static. It is then set to zero by hand, because a static keeps its value when the test is run
  // again in the same process.
  static int32_t writes;
  writes = 0;
  const WindowsHooks saved = gWindows;
  gWindows.WritePendingAutomationRange = [] { ++writes; };
  const PendingParameterEdit before = gPendingParameterEdit;

  // The rows build on each other: the list grows from one step to the next, and the number of
  // writes is a running total. A 1 in the second and third rows therefore means that no further
  // write was asked for, even though the third edit goes back in time.
  struct Step {
    uint32_t time;
    float value;
    std::vector<uint32_t> times;  // the owner's list afterwards
    int32_t writes;
  } const steps[] = {
      {100, 0.5f, {0, 100, kAutomationEnd}, 1},          // the start event comes first
      {150, 0.25f, {0, 100, 150, kAutomationEnd}, 1},    // a stopped owner: no write mid-edit
      {100, 0.75f, {0, 100, 150, kAutomationEnd}, 1},    // the same time overwrites
  };
  for (const Step& step : steps) {
    RecordParameterAutomation(instance, 2, 5, step.time, step.value, true);
    // Read anew after each step because the field is null before the first one and must be set by
    // it.
    const Handle automation = AudioChannelDataOf(owner)->automation;  // a packed field, copied
    ASSERT_NE(automation, Handle(0));
    int32_t size = 0;
    const auto* events = static_cast<const AutomationEvent*>(TbHandleDerefSized(automation, &size));
    std::vector<uint32_t> times;
    for (int32_t i = 0; i < size / kAutomationEventSize; ++i) {
      times.push_back(events[i].time);
      // An event at or beyond the scan limit counts in the list of times but is not checked for
      // what it changes. Of the others only the one at this step's time has its value compared, so
      // the start event at 0 is checked for kind, index and position alone.
      if (events[i].time >= kAutomationScanLimit) continue;
      EXPECT_EQ(events[i].kind, kAutomationEffect);
      EXPECT_EQ(events[i].index, 5);
      EXPECT_EQ(AutomationEffectPosition(events[i]), 2u);
      if (events[i].time == step.time) EXPECT_EQ(events[i].value, step.value);
    }
    EXPECT_EQ(times, step.times) << step.time;
    EXPECT_EQ(writes, step.writes) << step.time;
    // The start of the range stays at 100 throughout, while the latest time follows the last edit:
    // 100, 150, then 100 again.
    EXPECT_EQ(gPendingParameterEdit.rangeStart, 100);
    EXPECT_EQ(gPendingParameterEdit.latestTime, step.time);
    EXPECT_EQ(gPendingParameterEdit.owner, owner);
    EXPECT_EQ(gPendingParameterEdit.lowestPosition, 2);
  }
  gPendingParameterEdit = before;
  gWindows = saved;
  // The instance lets go of the owner before the owner is disposed of, so its release in TearDown
  // does not reach a dead handle. The automation handle goes first, as it can be found only
  // through the owner's data.
  instance->owner = 0;
  TbHandleDispose(AudioChannelDataOf(owner)->automation);
  TbHandleDispose(owner);
}

// zam-plugins' compressor, as Debian installs it.
TEST_F(PluginParameters, ZamCompNamesItsParametersAndKeepsWhatIsSet) {
  // The plug-in comes from the system and not from the test's own build, so a machine without it
  // skips the test instead of failing.
  if (!std::filesystem::exists(kZamComp)) GTEST_SKIP() << kZamComp << " is not installed";
  PluginInstance* instance = Make(kZamComp);
  ASSERT_NE(instance, nullptr);
  ASSERT_GT(instance->parameters, 0);
  for (int32_t i = 0; i < instance->parameters; ++i) {
    char name[kParameterTextSize], display[kParameterTextSize];
    GetParameterName(instance, i, name);
    EXPECT_GT(std::strlen(name), 0u) << i;
    ASSERT_EQ(GetParameterDisplay(instance, i, display, nullptr), noErr) << i;
    EXPECT_GT(std::strlen(display), 0u) << i;
  }
  // The plug-in may step or ignore a value (switches, meters): whatever it
  // reads back, set again, reads back the same; most values pass unchanged.
  int32_t unchanged = 0;
  for (int32_t i = 0; i < instance->parameters; ++i) {
    for (float value : {0.0f, 0.5f, 1.0f}) {
      SetPluginParameter(instance, i, value, ParameterSource::kWindow);
      const float read = GetParameterValue(instance, i);
      EXPECT_TRUE(read >= 0.0f && read <= 1.0f) << i << " " << value;
      // Setting what was read is the stable part of the check: a plug-in that snaps 0.5 to 1 must
      // then keep 1, whatever was first asked for.
      SetPluginParameter(instance, i, read, ParameterSource::kWindow);
      EXPECT_EQ(GetParameterValue(instance, i), read) << i << " " << value;
      if (std::fabs(read - value) < 1e-5f) ++unchanged;
    }
  }
  // Three values are tried on each parameter, so this asks for more than half of the attempts to
  // pass unchanged. With 10 parameters that is more than 15 of 30.
  EXPECT_GT(unchanged, instance->parameters * 3 / 2);
  // A plug-in without program chunks has no chunk to save and restore, so the test ends here with
  // what it has checked.
  if ((instance->effect->flags & effFlagsProgramChunks) == 0) return;
  for (int32_t i = 0; i < instance->parameters; ++i) SetPluginParameter(instance, i, 0.25f, ParameterSource::kWindow);
  void* data = nullptr;
  const int32_t size = GetPluginState(instance, &data, true);
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  for (int32_t i = 0; i < instance->parameters; ++i) SetPluginParameter(instance, i, 0.75f, ParameterSource::kWindow);
  ASSERT_EQ(SetPluginState(instance, saved.data(), int32_t(saved.size()), true), noErr);
  for (int32_t i = 0; i < instance->parameters; ++i) EXPECT_NEAR(GetParameterValue(instance, i), 0.25f, 1e-5f) << i;
}

// --- CLAP ---------------------------------------------------------------------

// A CLAP plug-in's params and state extensions in the test itself: four
// parameters (a stepped 0 to 10, one of no width, -1 to 1 without a text of
// its own, a stepped switch), a log of what flush received, and a state
// written and read in small pieces so that the host's streams must grow
// and advance.
struct FakeClapParameter {
  uint32_t id;
  double minimum, maximum;
  uint32_t flags;
};
// The ids start at 10 while the indexes start at 0, so host code that passes one for the other
// finds no parameter and the test notices. The two stepped entries differ only in range, which is
// what makes one an integer and the other a switch.
const FakeClapParameter kFakeParameters[] = {
    {10, 0.0, 10.0, CLAP_PARAM_IS_STEPPED},
    {11, 2.0, 2.0, 0},
    {12, -1.0, 1.0, 0},
    {13, 0.0, 1.0, CLAP_PARAM_IS_STEPPED},
};
constexpr int32_t kFakeCount = int32_t(std::size(kFakeParameters));
// Three does not divide the eight bytes of a double or the 32 bytes of the whole state, so pieces
// cross value boundaries and the last one is shorter than the rest.
constexpr uint64_t kStatePiece = 3;

// All that the fake plug-in remembers sits in one object, so assigning a fresh one resets it.
// Assignment keeps the addresses, and the cookies that point into values therefore stay good.
struct FakeClap {
  double values[kFakeCount] = {};
  std::vector<clap_event_param_value> flushed;
  int32_t flushes = 0;
};
FakeClap gFake;

int32_t FakeIndexOf(uint32_t id) {
  for (int32_t i = 0; i < kFakeCount; ++i)
    if (kFakeParameters[i].id == id) return i;
  return -1;
}
bool FakeGetInfo(const clap_plugin*, uint32_t index, clap_param_info* info) {
  if (index >= uint32_t(kFakeCount)) return false;
  const FakeClapParameter& p = kFakeParameters[index];
  info->id = p.id;
  info->flags = p.flags;
  // The cookie is the address of the parameter's value, which differs for each parameter, so a
  // test can tell from an event whether the host passed the right one back.
  info->cookie = &gFake.values[index];
  std::snprintf(info->name, sizeof info->name, "Fake %u", p.id);
  info->min_value = p.minimum;
  info->max_value = p.maximum;
  info->default_value = p.minimum;
  return true;
}
bool FakeGetValue(const clap_plugin*, uint32_t id, double* value) {
  const int32_t i = FakeIndexOf(id);
  if (i < 0) return false;
  *value = gFake.values[i];
  return true;
}
bool FakeValueToText(const clap_plugin*, uint32_t id, double value, char* out, uint32_t capacity) {
  // Refusing a text for this one id makes the host write the number itself; the other parameters
  // get a "v" in front, so the two sources cannot be confused.
  if (id == 12) return false;
  std::snprintf(out, capacity, "v%g", value);
  return true;
}
// The value event begins with the common header, so the header pointer can be read as the start of
// the larger event. The type is checked before the copy because an event of another kind may be
// shorter. The event is logged before its id is looked up, so one with an unknown id appears in
// the log but changes no value.
void FakeFlush(const clap_plugin*, const clap_input_events* in, const clap_output_events*) {
  ++gFake.flushes;
  for (uint32_t i = 0; i < in->size(in); ++i) {
    const clap_event_header* header = in->get(in, i);
    if (header->type != CLAP_EVENT_PARAM_VALUE) continue;
    clap_event_param_value event;
    std::memcpy(&event, header, sizeof event);
    gFake.flushed.push_back(event);
    if (const int32_t index = FakeIndexOf(event.param_id); index >= 0) gFake.values[index] = event.value;
  }
}
// Writes the raw doubles in pieces of three bytes: ten full ones and a last one of two for the 32
// bytes. The host's stream has to append each behind the one before, and taking fewer bytes than
// offered counts as a failure.
bool FakeSave(const clap_plugin*, const clap_ostream* stream) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(gFake.values);
  for (uint64_t at = 0; at < sizeof gFake.values; at += kStatePiece) {
    const uint64_t piece = std::min<uint64_t>(kStatePiece, sizeof gFake.values - at);
    if (stream->write(stream, bytes + at, piece) != int64_t(piece)) return false;
  }
  return true;
}
// Reads at most five bytes at a time until the stream returns 0 for its end. The total is checked
// after each read, so a read starts at 32 at most and ends at 37 at most, inside the 48-byte
// buffer. The values are overwritten only once exactly 32 bytes have arrived, so a refused state
// leaves them as they were.
bool FakeLoad(const clap_plugin*, const clap_istream* stream) {
  uint8_t bytes[sizeof gFake.values + 16];
  uint64_t got = 0;
  for (;;) {
    const int64_t read = stream->read(stream, bytes + got, 5);
    if (read < 0) return false;
    if (read == 0) break;
    got += uint64_t(read);
    if (got > sizeof gFake.values) return false;
  }
  if (got != sizeof gFake.values) return false;
  std::memcpy(gFake.values, bytes, sizeof gFake.values);
  return true;
}
// The null entry is the conversion from text to value, which this plug-in does not offer.
const clap_plugin_params kFakeParams = {[](const clap_plugin*) { return uint32_t(kFakeCount); },
                                        FakeGetInfo,
                                        FakeGetValue,
                                        FakeValueToText,
                                        nullptr,
                                        FakeFlush};
const clap_plugin_state kFakeState = {FakeSave, FakeLoad};
// The fake functions ignore the plug-in they are given and work on gFake, so an all-zero object is
// enough to give them an address.
const clap_plugin kFakePlugin = {};

class ClapParameters : public ::testing::Test {
 protected:
  // No library is loaded: the instance is constructed empty and then given the plug-in, its
  // extensions and the parameter table by hand. The table repeats id, range and cookie from the
  // same array that the fake answers from, so the two agree. It is allocated with new[] and left
  // to the instance.
  void SetUp() override {
    gFake = FakeClap{};
    instance_ = ConstructPluginInstance(new PluginInstance, kRate, nullptr, -1, kBlock);
    ASSERT_NE(instance_, nullptr);
    instance_->clapPlugin = &kFakePlugin;
    instance_->format = &kClapFormat;
    instance_->extParams = &kFakeParams;
    instance_->extState = &kFakeState;
    instance_->clapParameters = new ClapParameterEntry[kFakeCount];
    for (int32_t i = 0; i < kFakeCount; ++i) {
      const FakeClapParameter& p = kFakeParameters[i];
      instance_->clapParameters[i] = {p.id, p.minimum, p.maximum, &gFake.values[i]};
    }
    instance_->clapParameterCount = kFakeCount;
    instance_->parameters = kFakeCount;
  }
  void TearDown() override { DestroyPluginInstance(instance_); }
  // Called only by tests that want a queue. Without it uiQueue stays null, which is how a plug-in
  // with a gui of its own looks to the host.
  void GiveUserInterfaceQueue() {
    instance_->uiQueue = new ClapEventList;
    ASSERT_EQ(instance_->uiQueue->Init(768, 16, 256), noErr);
  }
  PluginInstance* instance_ = nullptr;
};

TEST_F(ClapParameters, AValueSetWhileInactiveIsFlushedAsItsPlainValue) {
  // The host works with 0 to 1 and CLAP with plain values, so 0.5 on a range of 0 to 10 must
  // arrive as 5. Nothing is processing, so one flush call delivers it at once.
  SetPluginParameter(instance_, 0, 0.5f, ParameterSource::kWindow);
  ASSERT_EQ(gFake.flushes, 1);
  ASSERT_EQ(gFake.flushed.size(), 1u);
  const clap_event_param_value& event = gFake.flushed[0];
  EXPECT_EQ(event.header.size, sizeof(clap_event_param_value));
  EXPECT_EQ(event.header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(event.header.time, 0u);
  EXPECT_EQ(event.param_id, 10u);
  EXPECT_EQ(event.cookie, &gFake.values[0]);
  // In CLAP, -1 in these four fields matches any note, port, channel and key, so the value applies
  // to the parameter as a whole.
  EXPECT_EQ(event.note_id, -1);
  EXPECT_EQ(event.port_index, -1);
  EXPECT_EQ(event.channel, -1);
  EXPECT_EQ(event.key, -1);
  EXPECT_EQ(event.value, (10.0 - 0.0) * 0.5 + 0.0);
  // Reading back gives the plain value, 5 and not 0.5, unlike the VST instances above, which
  // return the normalised value they were given.
  EXPECT_EQ(GetParameterValue(instance_, 0), 5.0f);
  // The lists that carry events into and out of the flush must be empty again, or the same value
  // could be delivered a second time.
  EXPECT_EQ(instance_->records->parameterEvents.size(), 0u);
  EXPECT_EQ(instance_->records->outputEvents.size(), 0u);
}

TEST_F(ClapParameters, WhileProcessingAValueGoesToTheQueueOrNowhere) {
  // While the plug-in is active, values must not go through flush from here. With a queue the
  // value waits there for the processing side; without one it is dropped, and in both cases the
  // plug-in's own value stays as it was.
  struct Case {
    const char* name;
    bool queue;
    int32_t state;
  } const cases[] = {{"queue, active", true, 2}, {"queue, processing", true, 3}, {"gui, processing", false, 3},
                     {"gui, stop requested", false, 5}};
  for (const Case& c : cases) {
    gFake = FakeClap{};
    // The queue made for the first case serves the second as well and is taken away before the
    // third. Its storage is destroyed before the object is deleted, and the pointer is cleared so
    // that neither the host nor TearDown uses it again.
    if (c.queue && instance_->uiQueue == nullptr) GiveUserInterfaceQueue();
    if (!c.queue && instance_->uiQueue != nullptr) {
      instance_->uiQueue->Destroy();
      delete instance_->uiQueue;
      instance_->uiQueue = nullptr;
    }
    instance_->clapState = c.state;
    SetPluginParameter(instance_, 2, 0.75f, ParameterSource::kWindow);
    EXPECT_EQ(gFake.flushes, 0) << c.name;
    EXPECT_EQ(gFake.values[2], 0.0) << c.name;
    EXPECT_EQ(instance_->records->parameterEvents.size(), 0u) << c.name;
    if (!c.queue) continue;
    ASSERT_EQ(instance_->uiQueue->size(), 1u) << c.name;
    clap_event_param_value event;
    std::memcpy(&event, instance_->uiQueue->get(0), sizeof event);
    EXPECT_EQ(event.param_id, 12u) << c.name;
    // On the range -1 to 1, 0.75 becomes 2 * 0.75 - 1 = 0.5, which catches a conversion that
    // forgets to add the minimum.
    EXPECT_EQ(event.value, (1.0 - -1.0) * 0.75 + -1.0) << c.name;
    // The lock around the queue has to be free again after the call. The queue is then emptied so
    // that the next case can expect exactly one event.
    EXPECT_EQ(instance_->queueLock.load(), 0) << c.name;
    instance_->uiQueue->clear();
  }
}

TEST_F(ClapParameters, RangesInformationAndTexts) {
  // No width: normalising gives 0, never a division by zero.
  EXPECT_EQ(NormalizeParameter(instance_, 1, 2.0f), 0.0f);
  // On a range without width the answer is the minimum, whatever position is asked for.
  EXPECT_EQ(DenormalizeParameter(instance_, 1, 0.7f), 2.0f);
  EXPECT_FLOAT_EQ(NormalizeParameter(instance_, 2, 0.5f), (0.5f - -1.0f) / 2.0f);
  // A stepped parameter is not rounded here: a quarter of 0 to 10 stays 2.5. Rounding takes place
  // when the text is made, as the checks further down show.
  EXPECT_FLOAT_EQ(DenormalizeParameter(instance_, 0, 0.25f), 2.5f);

  // The kind follows from the stepped flag and the range: stepped from 0 to 1 is a switch, stepped
  // over a wider range is an integer, and the rest are floats, including the one without width.
  struct InfoCase {
    int32_t index;
    uint32_t kind;
    float minimum, maximum;
  } const infos[] = {{0, kParameterInteger, 0, 10}, {1, kParameterFloat, 2, 2}, {2, kParameterFloat, -1, 1},
                     {3, kParameterBoolean, 0, 1}};
  for (const InfoCase& c : infos) {
    ParameterInfo info;
    GetParameterInfo(instance_, c.index, &info);
    EXPECT_EQ(info.kind, c.kind) << c.index;
    EXPECT_EQ(info.minimum, c.minimum) << c.index;
    EXPECT_EQ(info.maximum, c.maximum) << c.index;
    EXPECT_EQ(info.textEntry, 0u) << c.index;
  }

  char text[kParameterTextSize];
  GetParameterName(instance_, 2, text);
  EXPECT_STREQ(text, "Fake 12");
  gFake.values[0] = 6.6;
  ASSERT_EQ(GetParameterDisplay(instance_, 0, text, nullptr), noErr);
  EXPECT_STREQ(text, "v7");  // stepped: rounded first
  gFake.values[2] = 0.25;
  ASSERT_EQ(GetParameterDisplay(instance_, 2, text, nullptr), noErr);
  // The plug-in refuses a text for id 12, so this one is the host's own, with five decimals and no
  // "v" in front.
  EXPECT_STREQ(text, "0.25000");
  EXPECT_EQ(GetParameterDisplay(instance_, kFakeCount, text, nullptr), kErrParam);
}

TEST_F(ClapParameters, StateGoesOutAndComesBackThroughTheStreams) {
  // Four different values, one of them negative, so that a piece lost or stored at the wrong place
  // in the stream changes the comparison.
  const double saved[kFakeCount] = {3.0, 2.0, -0.5, 1.0};
  std::memcpy(gFake.values, saved, sizeof saved);
  void* data = nullptr;
  const int32_t size = GetPluginState(instance_, &data, true);
  ASSERT_EQ(size, int32_t(sizeof saved));
  ASSERT_EQ(std::memcmp(data, saved, sizeof saved), 0);
  const std::vector<uint8_t> copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  // Clears the values so that only a restore that really takes place can bring them back.
  std::memset(gFake.values, 0, sizeof gFake.values);
  ASSERT_EQ(SetPluginState(instance_, copy.data(), int32_t(copy.size()), true), noErr);
  EXPECT_EQ(std::memcmp(gFake.values, saved, sizeof saved), 0);
  // A state the plug-in refuses is reported; a size no state has never reaches it.
  EXPECT_EQ(SetPluginState(instance_, copy.data(), int32_t(copy.size()) - 1, true), kErrParam);
  EXPECT_EQ(SetPluginState(instance_, copy.data(), -8, true), kErrParam);
  EXPECT_EQ(std::memcmp(gFake.values, saved, sizeof saved), 0);
}

// --- tp_clap, on an instance made by hand from its factory -------------------

const void* NoHostExtension(const clap_host*, const char*) { return nullptr; }
// Restart, process and callback requests have the same signature, so this one function stands in
// for all three and does nothing.
void NoHostRequest(const clap_host*) {}

// tp_clap's gain plug-in (with or without the gui extension) on an instance
// the test fills as creation does: the plug-in, its params, state and gui
// extensions, the parameter table, and the user-interface queue of a
// plug-in without a gui.
class TpClapParameters : public ::testing::TestWithParam<bool> {
 protected:
  // The steps follow CLAP's order: the entry is initialised before a factory is asked for, and the
  // plug-in before its extensions are. An ASSERT that fails leaves the later members null, which
  // is why TearDown checks each before using it.
  void SetUp() override {
    const std::string path = TestClapPluginPath(GetParam());
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    entry_ = static_cast<const clap_plugin_entry*>(dlsym(module_, "clap_entry"));
    ASSERT_NE(entry_, nullptr);
    ASSERT_TRUE(entry_->init(path.c_str()));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    // The library exports a function that returns counters it keeps itself, so a test can see what
    // the plug-in received. The pointer leads into the loaded module and is good only until
    // dlclose.
    shared_ = reinterpret_cast<TpClapSharedProc>(dlsym(module_, kTpClapSharedSymbol))();
    // The plug-in keeps the pointer to this host for as long as it lives, so the host is a member
    // of the fixture and not a local variable.
    host_.clap_version = {1, 1, 7};
    host_.name = "Kestel";
    host_.vendor = "Kestel Tests";
    host_.url = "";
    host_.version = "1";
    host_.get_extension = NoHostExtension;
    host_.request_restart = host_.request_process = host_.request_callback = NoHostRequest;
    plugin_ = factory->create_plugin(factory, &host_, kTpClapIds[kTpClapGainIndex]);
    ASSERT_NE(plugin_, nullptr);
    ASSERT_TRUE(plugin_->init(plugin_));

    instance_ = ConstructPluginInstance(new PluginInstance, kRate, nullptr, -1, kBlock);
    ASSERT_NE(instance_, nullptr);
    instance_->clapPlugin = plugin_;
    instance_->format = &kClapFormat;
    instance_->extParams = plugin_->get_extension(plugin_, CLAP_EXT_PARAMS);
    instance_->extState = plugin_->get_extension(plugin_, CLAP_EXT_STATE);
    instance_->extGui = plugin_->get_extension(plugin_, CLAP_EXT_GUI);
    // The test parameter chooses the library, and this confirms that the right one was loaded.
    // Only the variant without a gui gets a queue, which decides where values go while processing.
    ASSERT_EQ(instance_->extGui != nullptr, GetParam());
    if (instance_->extGui == nullptr) {
      instance_->uiQueue = new ClapEventList;
      ASSERT_EQ(instance_->uiQueue->Init(768, 16, 256), noErr);
    }
    const auto* params = static_cast<const clap_plugin_params*>(instance_->extParams);
    ASSERT_NE(params, nullptr);
    const uint32_t count = params->count(plugin_);
    ASSERT_EQ(count, kTpClapParamCount);
    instance_->clapParameters = new ClapParameterEntry[count];
    for (uint32_t i = 0; i < count; ++i) {
      clap_param_info info = {};
      ASSERT_TRUE(params->get_info(plugin_, i, &info));
      // A hidden parameter keeps its place in the table, so the indexes still match the plug-in's,
      // but its id is replaced by the invalid one and the host has nothing to address. The map
      // stores the real id, so a test can still find its index.
      const uint32_t id = (info.flags & CLAP_PARAM_IS_HIDDEN) != 0 ? CLAP_INVALID_ID : info.id;
      instance_->clapParameters[i] = {id, info.min_value, info.max_value, info.cookie};
      indexOf_[info.id] = int32_t(i);
    }
    instance_->clapParameterCount = int32_t(count);
    instance_->parameters = int32_t(count);
    // Taken after the setup and compared in TearDown, so only protocol errors caused by the test's
    // own calls count.
    errorsBefore_ = shared_->protocolErrors;
  }
  // Undoes SetUp from the end. The counters are read first because they vanish with the library.
  // The instance loses its pointer to the plug-in before it is destroyed, since the fixture itself
  // destroys the plug-in next; the entry is shut down after that and the library closed last.
  void TearDown() override {
    if (shared_ != nullptr) EXPECT_EQ(shared_->protocolErrors, errorsBefore_);
    if (instance_ != nullptr) {
      instance_->clapPlugin = nullptr;
      DestroyPluginInstance(instance_);
    }
    if (plugin_ != nullptr) plugin_->destroy(plugin_);
    if (entry_ != nullptr) entry_->deinit();
    if (module_ != nullptr) dlclose(module_);
  }
  // Asks the plug-in directly and by id, past the host code under test, so it shows what really
  // arrived. It also works for the hidden parameter, which the host's table cannot address.
  double PluginValue(uint32_t id) {
    double value = -1.0;
    const auto* params = static_cast<const clap_plugin_params*>(instance_->extParams);
    EXPECT_TRUE(params->get_value(plugin_, id, &value));
    return value;
  }

  void* module_ = nullptr;
  const clap_plugin_entry* entry_ = nullptr;
  clap_host host_ = {};
  const clap_plugin* plugin_ = nullptr;
  PluginInstance* instance_ = nullptr;
  TpClapShared* shared_ = nullptr;
  int32_t errorsBefore_ = 0;
  std::map<uint32_t, int32_t> indexOf_;
};

TEST_P(TpClapParameters, SetWhileInactiveReachesThePluginThroughFlush) {
  const int32_t gain = indexOf_[kTpClapGainParam];
  const int32_t flushes = shared_->flushes;
  SetPluginParameter(instance_, gain, 0.25f, ParameterSource::kWindow);
  // Exactly one flush more than before: the value is neither held back nor sent twice. On a gain
  // range of 0 to 2, 0.25 arrives as 0.5.
  EXPECT_EQ(shared_->flushes, flushes + 1);
  EXPECT_EQ(PluginValue(kTpClapGainParam), (2.0 - 0.0) * 0.25 + 0.0);
  EXPECT_EQ(GetParameterValue(instance_, gain), 0.5f);
  // The hidden parameter has no id to send to.
  const int32_t hidden = indexOf_[kTpClapHiddenParam];
  const double before = PluginValue(kTpClapHiddenParam);
  SetPluginParameter(instance_, hidden, 1.0f, ParameterSource::kWindow);
  EXPECT_EQ(PluginValue(kTpClapHiddenParam), before);
}

TEST_P(TpClapParameters, SetWhileProcessingGoesToTheQueueOnlyWithoutAGui) {
  const int32_t gain = indexOf_[kTpClapGainParam];
  const int32_t flushes = shared_->flushes;
  const double before = PluginValue(kTpClapGainParam);
  // Only the host's view is changed; the plug-in itself was never started. The state is put back
  // right after the call, so the later checks and the teardown find an inactive instance.
  instance_->clapState = 3;
  SetPluginParameter(instance_, gain, 0.75f, ParameterSource::kWindow);
  instance_->clapState = 0;
  EXPECT_EQ(shared_->flushes, flushes);
  EXPECT_EQ(PluginValue(kTpClapGainParam), before);
  const bool withGui = GetParam();
  // With a gui there is no queue at all, so the value has gone nowhere, as the unchanged flush
  // count and gain above show. Without one it waits as a single event holding 2 * 0.75 = 1.5.
  if (withGui) {
    EXPECT_EQ(instance_->uiQueue, nullptr);
    return;
  }
  ASSERT_EQ(instance_->uiQueue->size(), 1u);
  clap_event_param_value event;
  std::memcpy(&event, instance_->uiQueue->get(0), sizeof event);
  EXPECT_EQ(event.param_id, kTpClapGainParam);
  EXPECT_EQ(event.value, (2.0 - 0.0) * 0.75 + 0.0);
}

TEST_P(TpClapParameters, KindsAndTextsComeFromThePlugin) {
  struct Case {
    uint32_t id;
    uint32_t kind;
    float minimum, maximum;
  } const cases[] = {{kTpClapGainParam, kParameterFloat, 0, 2},
                     {kTpClapStepsParam, kParameterInteger, 0, 10},
                     {kTpClapSwitchParam, kParameterBoolean, 0, 1}};
  for (const Case& c : cases) {
    ParameterInfo info;
    GetParameterInfo(instance_, indexOf_[c.id], &info);
    EXPECT_EQ(info.kind, c.kind) << c.id;
    EXPECT_EQ(info.minimum, c.minimum) << c.id;
    EXPECT_EQ(info.maximum, c.maximum) << c.id;
  }
  char text[kParameterTextSize];
  // On a range of 0 to 1 the normalised and the plain value are the same number, so 0.5 rounds up
  // to 1 and reads on, and 0.4 rounds down to 0. tp_params' own switch, by contrast, still reads
  // off at 0.5.
  const float half = 0.5f, below = 0.4f;
  ASSERT_EQ(GetParameterDisplay(instance_, indexOf_[kTpClapSwitchParam], text, &half), noErr);
  EXPECT_STREQ(text, "On");
  ASSERT_EQ(GetParameterDisplay(instance_, indexOf_[kTpClapSwitchParam], text, &below), noErr);
  EXPECT_STREQ(text, "Off");  // a stepped value is rounded first
  GetParameterName(instance_, indexOf_[kTpClapGainParam], text);
  EXPECT_GT(std::strlen(text), 0u);
}

TEST_P(TpClapParameters, StateRoundTripsThroughTheGrowingStream) {
  SetPluginParameter(instance_, indexOf_[kTpClapGainParam], 0.125f, ParameterSource::kWindow);
  SetPluginParameter(instance_, indexOf_[kTpClapStepsParam], 0.7f, ParameterSource::kWindow);
  // The reference values are read from the plug-in and not calculated, so the test does not depend
  // on how it stores 0.7 of its ten steps.
  const double gain = PluginValue(kTpClapGainParam), steps = PluginValue(kTpClapStepsParam);
  void* data = nullptr;
  const int32_t size = GetPluginState(instance_, &data, true);
  ASSERT_GE(size, int32_t(kTpClapStateHeaderSize));
  uint32_t magic = 0;
  std::memcpy(&magic, data, sizeof magic);
  EXPECT_EQ(magic, kTpClapStateMagic);
  const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  // Moves both parameters away from the saved values, one up and one down, so the restore has to
  // change each of them.
  SetPluginParameter(instance_, indexOf_[kTpClapGainParam], 1.0f, ParameterSource::kWindow);
  SetPluginParameter(instance_, indexOf_[kTpClapStepsParam], 0.0f, ParameterSource::kWindow);
  const int32_t loads = shared_->stateLoads;
  ASSERT_EQ(SetPluginState(instance_, saved.data(), int32_t(saved.size()), true), noErr);
  // The counter rises by exactly one, so the state reached the plug-in in a single load call.
  EXPECT_EQ(shared_->stateLoads, loads + 1);
  EXPECT_EQ(PluginValue(kTpClapGainParam), gain);
  EXPECT_EQ(PluginValue(kTpClapStepsParam), steps);
  // A blob cut short is refused by the plug-in and changes nothing.
  EXPECT_EQ(SetPluginState(instance_, saved.data(), int32_t(saved.size()) - 3, true), kErrParam);
  EXPECT_EQ(PluginValue(kTpClapGainParam), gain);
}

// Runs each of the tests above twice, first with false for the library without the gui extension
// and then with true for the one that has it.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutGui, TpClapParameters, ::testing::Bool());

}  // namespace
