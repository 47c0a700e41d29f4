// The preferences file: the stream written and read back field by field,
// older streams read through their version gates, a failed write that
// leaves the previous files as they were, the outputs file that keeps every
// track's routing, and a second instance that reads but never writes.
#include "midi/files/preferences_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "core/stored_records.h"
#include "docs/companion_files.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/preference_fields.h"
#include "docs/preferences_resources.h"
#include "docs/window_layout.h"
#include "midi/files/outputs_file.h"
#include "midi/input/input_queues.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/outputs_table.h"
#include "midi/recording/recording.h"
#include "midi/wiring.h"
#include "model/audiofiles_hooks.h"
#include "model/menu_switches.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/port_table_records.h"
#include "model/track_outputs.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/feedback_answers.h"
#include "tests/support/port_table_entries.h"
#include "tests/support/second_instance.h"
#include "tests/support/test_env.h"

namespace {

std::string PreferencesPath() {
  const FileSpec* spec = GetPreferencesFileSpec();
  return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
}

std::string OutputsPath() {
  FileSpec spec;
  EXPECT_GT(MakeOutputsFileSpec(&spec), 0);
  return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// A value for every byte of every field that the reader keeps as it is: the
// fields the reader rewrites get values it leaves alone.
uint8_t PatternByte(int32_t field, int32_t byte) { return uint8_t(field * 3 + byte * 5 + 1); }

void FillPattern() {
  for (int32_t field = 1; field <= kPreferenceFieldCount; ++field)
    for (int32_t i = 0; i < PreferenceFieldWidth(field); ++i) PreferenceFieldBytes(field)[i] = PatternByte(field, i);
  SetPreferenceField(kFieldEngineSetting5, 17);
  SetPreferenceField(kFieldEngineOptions35, 0x1234 | 0x10);
  SetPreferenceField(kFieldEditorSwitch54, 0);
  SetPreferenceField(kFieldAlwaysZero, 0);
  SetPreferenceField(kFieldUndoLevels, 12);
  for (int32_t i = 0; i < kSettingsHeadBytes; ++i) gSettingsHead[i] = uint8_t(200 - i);
  // The writer takes the criteria recording uses into their field.
  gRecordCriteria = int32_t(GetPreferenceField(kFieldRecordCriteria) & kRecordCriteriaKept);
}

class Preferences : public TrackSong {
 protected:
  // The interlock between instances is machine-wide: test processes that
  // run side by side each get their own, as each has its own settings.
  static void SetUpTestSuite() {
    const std::string locks = MakeTestFolder("locks");
    setenv("XDG_RUNTIME_DIR", locks.c_str(), 1);
  }

  void SetUp() override {
    WireMidi();
    ClosePreferencesResources();
    NativeFileDelete(PreferencesPath().c_str());
    NativeFileDelete((PreferencesPath() + ".rsrc").c_str());
    NativeFileDelete(OutputsPath().c_str());
    MakeSong(3);
    MakeOutputs(3, 1);
    for (int32_t i = 0; i < 3; ++i) OnOutput(i, i);
    ASSERT_EQ(EnsureWindowLayout(), noErr);
    static_cast<uint8_t*>(TbHandleDeref(gWindowLayout))[kLayoutShowCommand] = 3;
    FillPattern();
  }
  void TearDown() override {
    InjectFileWriteFault(0, noErr);
    ClosePreferencesResources();
    TrackSong::TearDown();
  }


  // Type, port and channel of the output track `index` plays through.
  static std::vector<int> RoutingOf(Track* track) {
    const OutputChannel* output = GetOutputRecord(track->outputs[0] >> 8);
    if (output == nullptr) return {};
    return {output->slotType[0], output->slotPort[0], output->slotChannel[0]};
  }
};

TEST_F(Preferences, AFreshStartPaintsEachChannelInAColourOfItsOwn) {
  // No preferences file: the defaults. A stored file's colours are kept as
  // they were (the stream test below reads back every byte of the head).
  uint16_t version = 0;
  ASSERT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(version, 0);
  // The colours the notes are painted in are these very bytes.
  EXPECT_EQ(static_cast<void*>(gSettingsHead), static_cast<void*>(gSettingsBlock));
  std::set<uint32_t> shown;
  for (int32_t channel = 0; channel < 16; ++channel) {
    uint32_t rgb = 0;
    for (int32_t component = 0; component < 3; ++component) {
      // The editors take each 16-bit component's high byte.
      rgb = rgb << 8 | uint32_t(LoadField<uint16_t>(gSettingsHead, size_t(channel * 6 + component * 2)) >> 8);
    }
    EXPECT_NE(rgb, 0u) << "channel " << channel + 1 << " is black";
    shown.insert(rgb);
  }
  EXPECT_EQ(shown.size(), 16u);
}

TEST_F(Preferences, TheCurrentStreamReadsBackEveryField) {
  std::vector<uint8_t> written(gPreferenceFields, gPreferenceFields + kPreferenceFieldBytes);
  const std::vector<uint8_t> head(gSettingsHead, gSettingsHead + kSettingsHeadBytes);
  ASSERT_EQ(WritePreferences(0x5A), noErr);
  const std::string stream = ReadFileBytes(PreferencesPath());
  ASSERT_GE(stream.size(), size_t(kPreferenceFieldBytes));
  EXPECT_EQ(uint8_t(stream[0]), 0xA5);  // 933, little-endian
  EXPECT_EQ(uint8_t(stream[1]), 0x03);

  SetPreferenceDefaults();
  DisposeHandleAndClear(&gWindowLayout);
  uint16_t version = 0;
  ASSERT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(version, kPreferencesVersion);
  // What the writer puts in on its own: the version, field 8 again as field
  // 9, and the clock source the caller handed over.
  StoreField<uint16_t>(written.data(), 0, kPreferencesVersion);
  std::memcpy(written.data() + PreferenceFieldOffset(kFieldWindowSettingCopy),
              written.data() + PreferenceFieldOffset(kFieldWindowSetting8), 4);
  written[size_t(PreferenceFieldOffset(kFieldClockSource))] = 0x5A;
  for (int32_t field = 1; field <= kPreferenceFieldCount; ++field) {
    SCOPED_TRACE(field);
    const uint8_t* read = PreferenceFieldBytes(field);
    EXPECT_EQ(std::vector<uint8_t>(read, read + PreferenceFieldWidth(field)),
              std::vector<uint8_t>(written.begin() + PreferenceFieldOffset(field),
                                   written.begin() + PreferenceFieldOffset(field) + PreferenceFieldWidth(field)));
  }
  EXPECT_EQ(std::vector<uint8_t>(gSettingsHead, gSettingsHead + kSettingsHeadBytes), head);
  ASSERT_NE(gWindowLayout, 0u);
  EXPECT_EQ(static_cast<uint8_t*>(TbHandleDeref(gWindowLayout))[kLayoutShowCommand], 3);
  EXPECT_EQ(gMainOutputCount, 3);
  EXPECT_EQ(gUndoLevels, 12);
}

// The outputs saved with the preferences carry the ids of the ports their
// MIDI slots point at in the song's table, so that a later start finds the
// same ports again; a slot of another kind keeps its word.
TEST_F(Preferences, TheSavedOutputsCarryTheIdsOfThePortsTheirSlotsPointAt) {
  const ScopedPortTable table;
  SetPortTableEntry(0, "Synth A", true, 0xA0001111);
  SetPortTableEntry(2, "Synth C", true, 0xA0003333);
  OutputChannel* first = GetOutputRecord(0);
  first->slotType[0] = kDeviceTypeMidiPort;
  first->slotPort[0] = 2;
  first->slotPortId[0] = 0x0777;
  first->slotType[1] = kDeviceTypeSoftSynth;
  first->slotPort[1] = 5;
  first->slotPortId[1] = 0x0999;
  OutputChannel* second = GetOutputRecord(1);
  second->slotType[0] = kDeviceTypeMidiPort;
  second->slotPort[0] = 0;
  second->slotPortId[0] = 0x3333;
  ASSERT_EQ(WritePreferences(0), noErr);
  first->slotPortId[0] = 0;
  second->slotPortId[0] = 0;

  uint16_t version = 0;
  ASSERT_EQ(ReadPreferences(&version), noErr);
  first = GetOutputRecord(0);
  second = GetOutputRecord(1);
  ASSERT_EQ(first->slotPort[0], 2);
  ASSERT_EQ(second->slotPort[0], 0);
  EXPECT_EQ(first->slotPortId[0], 0x3333);
  EXPECT_EQ(first->slotPortId[1], 0x0999);
  EXPECT_EQ(second->slotPortId[0], 0x1111);
}

// The inputs pass nothing thru while the outputs table is replaced; after
// it every input has the first one's pass-thru bits again, its other bits
// its own.
TEST_F(Preferences, TheInputsGetTheFirstInputsPassThruBitsBackAfterReading) {
  ASSERT_EQ(WritePreferences(0), noErr);
  MidiInputQueue first{};
  MidiInputQueue second{};
  first.inputFlags = 0x05;
  second.inputFlags = 0x82;
  first.next = &second;
  gMidiInputList = &first;
  uint16_t version = 0;
  const OSErr status = ReadPreferences(&version);
  gMidiInputList = nullptr;
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(first.inputFlags, 0x05);
  EXPECT_EQ(second.inputFlags, 0x81);
}

// Streams of older (and one newer) versions, made by hand: the fields the
// version has, then the rest of a current stream.
TEST_F(Preferences, OlderStreamsAreReadThroughTheirVersionGates) {
  ASSERT_EQ(WritePreferences(0), noErr);
  const std::string current = ReadFileBytes(PreferencesPath());
  const std::string tail = current.substr(size_t(kPreferenceFieldBytes));
  auto fieldBytes = [](int32_t field) {
    return std::string(reinterpret_cast<const char*>(PreferenceFieldBytes(field)), size_t(PreferenceFieldWidth(field)));
  };
  auto fields = [&](int32_t first, int32_t last) {
    std::string bytes;
    for (int32_t f = first; f <= last; ++f) bytes += fieldBytes(f);
    return bytes;
  };
  auto versionWord = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  FillPattern();
  SetPreferenceField(kFieldEngineSetting5, 40);
  SetPreferenceField(kFieldAudioSetting73, 0);
  SetPreferenceField(kFieldFollowPlayback, 0);
  SetPreferenceField(kFieldEngineOptions35, 0x0100);
  const std::vector<uint8_t> pattern(gPreferenceFields, gPreferenceFields + kPreferenceFieldBytes);
  auto patternOf = [&](int32_t field) {
    return std::vector<uint8_t>(pattern.begin() + PreferenceFieldOffset(field),
                                pattern.begin() + PreferenceFieldOffset(field) + PreferenceFieldWidth(field));
  };
  struct Case {
    uint16_t version;
    std::string body;
    int32_t lastRead;         // fields above it keep their defaults
    bool skipped76To80;       // the 12 bytes are in the file, unread
    uint32_t followPlayback;  // field 39 as read
  };
  const Case cases[] = {
      {912, fields(2, 84) + tail, 84, false, 1},
      {900, fields(2, 75) + std::string(12, '\xEE') + fields(81, 81) + tail, 81, true, 1},
      {925, fields(2, 101) + tail, 101, false, 0},
      {934, fields(2, 108) + std::string(40, '\x99'), 108, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    WriteFileBytes(PreferencesPath(), versionWord(c.version) + c.body);
    SetPreferenceDefaults();
    const std::vector<uint8_t> defaults(gPreferenceFields, gPreferenceFields + kPreferenceFieldBytes);
    uint16_t version = 0;
    EXPECT_EQ(ReadPreferences(&version), noErr);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(GetPreferenceField(kFieldEngineSetting5), 1u);
    EXPECT_EQ(GetPreferenceField(kFieldAudioSetting73), 0xF000u);
    EXPECT_EQ(GetPreferenceField(kFieldEngineOptions35), 0x011Cu);
    EXPECT_EQ(GetPreferenceField(kFieldFollowPlayback), c.followPlayback);
    for (int32_t field : {4, 10, 47, 76, 80, 81, 84, 85, 101, 102, 108}) {
      SCOPED_TRACE(field);
      const uint8_t* read = PreferenceFieldBytes(field);
      const std::vector<uint8_t> got(read, read + PreferenceFieldWidth(field));
      const bool unread = field > c.lastRead || (c.skipped76To80 && field >= 76 && field <= 80);
      if (unread) {
        EXPECT_EQ(got, std::vector<uint8_t>(defaults.begin() + PreferenceFieldOffset(field),
                                            defaults.begin() + PreferenceFieldOffset(field) + PreferenceFieldWidth(field)));
      } else {
        EXPECT_EQ(got, patternOf(field));
      }
    }
  }
}

// The rules an older stream's values go through, each by the version that
// ended it: one grid switch whose kind the vertical grid told (before 922),
// the record criteria without "record audio" (before 789), and fields that
// were never set.
TEST_F(Preferences, OlderStreamsValuesAreBroughtToTheirCurrentMeaning) {
  constexpr uint32_t kRecordAudio = 1u << 10;
  struct Case {
    uint16_t version;
    uint32_t grid, vertical, criteria;
    uint32_t gridAfter, criteriaAfter;
  };
  const Case cases[] = {
      {921, 0, 1, 0x0041, 0, 0x0041},
      {921, 3, 0, 0x0041, 2, 0x0041},
      {921, 3, 1, 0x0041, 1, 0x0041},
      {922, 3, 0, 0x0041, 3, 0x0041},
      {788, 1, 0, 0x0041, 2, 0x0041 | kRecordAudio},
      {789, 1, 0, 0x0041, 2, 0x0041},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.version << " " << c.grid << " " << c.vertical);
    SetPreferenceDefaults();
    SetPreferenceField(kFieldGridKind, c.grid);
    SetPreferenceField(kFieldVerticalGrid, c.vertical);
    SetPreferenceField(kFieldOldRecordCriteria, c.criteria);
    NormalisePreferenceFields(c.version);
    EXPECT_EQ(GetPreferenceField(kFieldGridKind), c.gridAfter);
    EXPECT_EQ(GetPreferenceField(kFieldOldRecordCriteria), c.criteriaAfter);
  }
  // A SysEx input buffer is sized only with its companion field unset.
  SetPreferenceField(kFieldKept50, 0);
  SetPreferenceField(kFieldSysexInputBufferSize, 100);
  NormalisePreferenceFields(kPreferencesVersion);
  EXPECT_EQ(GetPreferenceField(kFieldKept50), 4u);
  EXPECT_EQ(GetPreferenceField(kFieldSysexInputBufferSize), 8192u);
  SetPreferenceField(kFieldSysexInputBufferSize, 100);
  NormalisePreferenceFields(kPreferencesVersion);
  EXPECT_EQ(GetPreferenceField(kFieldSysexInputBufferSize), 100u);
}

// What recording takes is kept with the preferences: a first start takes
// every kind of event but tempo changes, and audio; the run-time bits of the
// same word are never kept; an older stream has only the low half.
TEST_F(Preferences, TheRecordCriteriaComeBackWithThePreferences) {
  const auto bit = [](int32_t n) { return int32_t(1) << n; };
  gRecordCriteria = 0;
  uint16_t version = 0;
  ASSERT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(version, 0);
  int32_t everyKind = 0;
  for (const int32_t n : {0, 1, 2, 3, 4, 5, 7, 8, 10}) everyKind |= bit(n);
  EXPECT_EQ(gRecordCriteria.load(), everyKind);

  const int32_t chosen = bit(0) | bit(5) | bit(10) | bit(16);
  gRecordCriteria = chosen | bit(11) | bit(15);  // muted, inside the punch: run-time state
  ASSERT_EQ(WritePreferences(0), noErr);
  gRecordCriteria = 0;
  ASSERT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(version, kPreferencesVersion);
  EXPECT_EQ(gRecordCriteria.load(), chosen);

  SetPreferenceDefaults();
  SetPreferenceField(kFieldOldRecordCriteria, uint32_t(bit(0) | bit(6)));
  NormalisePreferenceFields(kRecordCriteriaFieldSince - 1);
  EXPECT_EQ(GetPreferenceField(kFieldRecordCriteria), uint32_t(bit(0) | bit(6)));
  SetPreferenceDefaults();
  SetPreferenceField(kFieldOldRecordCriteria, uint32_t(bit(0) | bit(6)));
  NormalisePreferenceFields(kRecordCriteriaFieldSince);
  EXPECT_EQ(GetPreferenceField(kFieldRecordCriteria), uint32_t(everyKind));
}

TEST_F(Preferences, AFailedWriteLeavesThePreviousFilesByteForByte) {
  ASSERT_EQ(WritePreferences(0), noErr);
  const std::string stream = ReadFileBytes(PreferencesPath());
  const std::string outputs = ReadFileBytes(OutputsPath());
  ASSERT_FALSE(stream.empty());
  ASSERT_FALSE(outputs.empty());

  FillPattern();
  SetPreferenceField(4, 0xDEADBEEF);
  for (int32_t nth : {1, 3}) {
    SCOPED_TRACE(nth);
    InjectFileWriteFault(nth, kErrDiskFull);
    EXPECT_NE(WritePreferences(0), noErr);
    InjectFileWriteFault(0, noErr);
    EXPECT_EQ(ReadFileBytes(PreferencesPath()), stream);
    EXPECT_EQ(ReadFileBytes(OutputsPath()), outputs);
  }
  // The outputs file alone fails the same way.
  ASSERT_EQ(SetOutputCount(1), noErr);
  InjectFileWriteFault(2, kErrDiskFull);
  EXPECT_NE(WriteOutputsFile(), noErr);
  InjectFileWriteFault(0, noErr);
  EXPECT_EQ(ReadFileBytes(OutputsPath()), outputs);
}

// A child process mounts a small file system of its own over the settings
// folder and fills it, so that the disk is really full when the
// preferences are written again. Where no file system may be mounted (no
// user namespaces for this user) the test is skipped.
TEST_F(Preferences, AFullDiskLeavesThePreviousFilesByteForByte) {
  constexpr int kCannotMount = 77;
  const std::string folder = std::filesystem::path(PreferencesPath()).parent_path().string();
  ASSERT_EQ(std::filesystem::path(OutputsPath()).parent_path().string(), folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (uid == 0) {
      if (unshare(CLONE_NEWNS) != 0) _exit(kCannotMount);
    } else {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kCannotMount);
      WriteFileBytes("/proc/self/setgroups", "deny");
      WriteFileBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      WriteFileBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kCannotMount);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") != 0) _exit(kCannotMount);
    if (WritePreferences(0) != noErr) _exit(10);
    const std::string stream = ReadFileBytes(PreferencesPath());
    const std::string outputs = ReadFileBytes(OutputsPath());
    if (stream.empty() || outputs.empty()) _exit(11);
    // Fill what is left of the disk.
    if (FILE* filler = std::fopen((folder + "/filler").c_str(), "wb")) {
      const std::vector<char> block(4096, 'x');
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
      }
      std::fclose(filler);
    }
    SetPreferenceField(4, 0xDEADBEEF);
    if (WritePreferences(0) == noErr) _exit(12);
    if (ReadFileBytes(PreferencesPath()) != stream || ReadFileBytes(OutputsPath()) != outputs) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no file system can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Preferences, TheOutputsFileKeepsEveryTracksRouting) {
  ASSERT_EQ(WriteOutputsFile(), noErr);
  const std::string file = ReadFileBytes(OutputsPath());
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file.substr(0, 8), std::string("\x65\x6C\x53\x4B\x01\x00\x00\x00", 8));

  // Reloading the same table: the same routing, no output added.
  const std::vector<int> routing[] = {RoutingOf(TrackAt(0)), RoutingOf(TrackAt(1)), RoutingOf(TrackAt(2))};
  ASSERT_EQ(ReadOutputsFile(false), noErr);
  EXPECT_EQ(gMainOutputCount, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(RoutingOf(TrackAt(i)), routing[i]);

  // A track on an output the file lacks gets it back, with its identity.
  InitOutputRecord(GetOutputRecord(2), 9, GetOutputRecord(2)->slotType[0], 5, nullptr, 0);
  const std::vector<int> lacking = RoutingOf(TrackAt(2));
  ASSERT_EQ(ReadOutputsFile(false), noErr);
  EXPECT_EQ(gMainOutputCount, 4);
  EXPECT_EQ(RoutingOf(TrackAt(2)), lacking);
  EXPECT_EQ(RoutingOf(TrackAt(0)), routing[0]);

  // A file of another magic or version changes nothing.
  const int32_t count = gMainOutputCount;
  for (const char* head : {"\x65\x6C\x53\x4C\x01\x00\x00\x00", "\x65\x6C\x53\x4B\x02\x00\x00\x00"}) {
    WriteFileBytes(OutputsPath(), std::string(head, 8) + file.substr(8));
    EXPECT_EQ(ReadOutputsFile(false), noErr);
    EXPECT_EQ(gMainOutputCount, count);
    EXPECT_EQ(RoutingOf(TrackAt(2)), lacking);
  }
}

// The jukebox keeps its output's place in the table: it looks again after
// each read of the preferences and of a whole outputs file, and not when the
// outputs file was of another kind (nothing was read).
int gJukeboxOutputLooks = 0;

TEST_F(Preferences, TheJukeboxLooksAtItsOutputAgainAfterEachRead) {
  const auto saved = gAudioFilesHooks.SelectJukeboxOutputByIndex;
  gAudioFilesHooks.SelectJukeboxOutputByIndex = [] { ++gJukeboxOutputLooks; };
  gJukeboxOutputLooks = 0;
  ASSERT_EQ(WritePreferences(0), noErr);
  ASSERT_EQ(WriteOutputsFile(), noErr);
  uint16_t version = 0;
  ASSERT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(gJukeboxOutputLooks, 1);
  ASSERT_EQ(ReadOutputsFile(false), noErr);
  EXPECT_EQ(gJukeboxOutputLooks, 2);
  const std::string file = ReadFileBytes(OutputsPath());
  WriteFileBytes(OutputsPath(), std::string("\x65\x6C\x53\x4C\x01\x00\x00\x00", 8) + file.substr(8));
  EXPECT_EQ(ReadOutputsFile(false), noErr);
  EXPECT_EQ(gJukeboxOutputLooks, 2);
  gAudioFilesHooks.SelectJukeboxOutputByIndex = saved;
}

// Plug-in audio outputs of the test, each naming a main output by index.
std::vector<int16_t> gPluginOutputs;

void ForEachPluginOutput(AudioNodeFn routine, void* data) {
  for (int16_t& index : gPluginOutputs)
    if (routine(reinterpret_cast<AudioChannelNode*>(&index), data) != 0) return;
}
int16_t PluginOutputIndex(const AudioChannelNode* node) { return *reinterpret_cast<const int16_t*>(node); }
void SetPluginOutputIndex(AudioChannelNode* node, int16_t index) { *reinterpret_cast<int16_t*>(node) = index; }

// Loaded as an undoable step, the file keeps a plug-in on the output it
// played through as well as the tracks, makes no output for an entry that
// named none, and one Undo brings the song's table back.
TEST_F(Preferences, ReloadingKeepsPlugInsOnTheirOutputsAndUndoes) {
  ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
  ASSERT_EQ(WriteOutputsFile(), noErr);
  const PluginHostHooks host = gPluginHost;
  gPluginHost.ForEachAudioChannelNode = ForEachPluginOutput;
  gPluginHost.GetAudioNodeOutputIndex = PluginOutputIndex;
  gPluginHost.SetAudioNodeOutputIndex = SetPluginOutputIndex;
  gPluginOutputs = {2, 0};
  Track* twoEntries = TrackAt(1);
  twoEntries->outputCount = 2;
  twoEntries->outputs[1] = kNoOutputEntry;
  // Output 2 changes after the file was written: the file lacks it.
  InitOutputRecord(GetOutputRecord(2), 9, GetOutputRecord(2)->slotType[0], 5, nullptr, 0);
  const std::vector<int> lacking = RoutingOf(TrackAt(2));
  const std::vector<int> first = RoutingOf(TrackAt(0));

  ASSERT_EQ(ReadOutputsFile(true), noErr);
  EXPECT_EQ(gMainOutputCount, 4);
  EXPECT_EQ(RoutingOf(TrackAt(2)), lacking);
  EXPECT_EQ(twoEntries->outputs[1], kNoOutputEntry);
  auto routingAt = [](int16_t index) {
    const OutputChannel* output = GetOutputRecord(index);
    return output == nullptr ? std::vector<int>{} : std::vector<int>{output->slotType[0], output->slotPort[0], output->slotChannel[0]};
  };
  EXPECT_EQ(routingAt(gPluginOutputs[0]), lacking);
  EXPECT_EQ(routingAt(gPluginOutputs[1]), first);

  UndoLastStep();
  EXPECT_EQ(gMainOutputCount, 3);
  EXPECT_EQ(RoutingOf(TrackAt(2)), lacking);
  gPluginHost = host;
  gPluginOutputs.clear();
}

TEST_F(Preferences, AShorterTableLeavesNoStaleTail) {
  ASSERT_EQ(WriteOutputsFile(), noErr);
  const size_t longer = ReadFileBytes(OutputsPath()).size();
  ASSERT_EQ(SetOutputCount(1), noErr);
  ASSERT_EQ(WriteOutputsFile(), noErr);
  EXPECT_LT(ReadFileBytes(OutputsPath()).size(), longer);
}

TEST_F(Preferences, TheColourSchemeComesFromTheWindowsRecordOfACurrentStream) {
  auto windowsRecord = [](uint16_t scheme, int32_t size) {
    std::vector<uint8_t> record(size_t(size), 0);
    if (size >= 578) StoreField<uint16_t>(record.data(), 576, scheme);
    return record;
  };
  struct Case {
    const char* what;
    uint16_t streamVersion;  // 0: no stream at all
    int32_t recordSize;      // 0: no record
    uint16_t expected;
  };
  const Case cases[] = {
      {"remembered", 933, kWindowPlacementsSize, 131},
      {"no record", 933, 0, 138},
      {"record too short", 933, 200, 138},
      {"stream older than the record", 912, kWindowPlacementsSize, 138},
      {"no stream", 0, kWindowPlacementsSize, 138},
  };
  ASSERT_EQ(WritePreferences(0), noErr);
  const std::string current = ReadFileBytes(PreferencesPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveBmidRecord(kWindowPlacementsId);
    if (c.recordSize > 0) {
      const std::vector<uint8_t> record = windowsRecord(131, c.recordSize);
      ASSERT_EQ(SaveBmidRecord(kWindowPlacementsId, record.data(), c.recordSize, nullptr), noErr);
    }
    if (c.streamVersion == 0) {
      NativeFileDelete(PreferencesPath().c_str());
    } else {
      std::string stream = current;
      stream[0] = char(c.streamVersion & 0xFF);
      stream[1] = char(c.streamVersion >> 8);
      WriteFileBytes(PreferencesPath(), stream);
    }
    uint16_t version = 0;
    ReadPreferences(&version);
    EXPECT_EQ(gPreferredColourScheme, c.expected);
  }
}

// A stream cut anywhere, or a resource part with a damaged map: the
// defaults, one message, and the damaged file left for the user.
TEST_F(Preferences, ADamagedFileGivesTheDefaultsAndIsKept) {
  SetPreferenceField(4, 0x11223344);
  ASSERT_EQ(WritePreferences(0), noErr);
  const std::string stream = ReadFileBytes(PreferencesPath());
  for (size_t cut : {size_t(3), size_t(100), size_t(kPreferenceFieldBytes + 10), stream.size() - 1}) {
    SCOPED_TRACE(cut);
    WriteFileBytes(PreferencesPath(), stream.substr(0, cut));
    MessageJournalClear();
    RecordReports();
    uint16_t version = 0;
    EXPECT_NE(ReadPreferences(&version), noErr);
    EXPECT_EQ(MessageJournalEntries().size(), 1u);
    if (cut < size_t(kPreferenceFieldBytes)) EXPECT_EQ(GetPreferenceField(4), 0u);
    EXPECT_EQ(ReadFileBytes(PreferencesPath()), stream.substr(0, cut));
  }

  WriteFileBytes(PreferencesPath(), stream);
  ClosePreferencesResources();
  const std::string damaged(64, '\xFF');
  WriteFileBytes(PreferencesPath() + ".rsrc", damaged);
  uint16_t version = 0;
  EXPECT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(GetPreferenceField(4), 0x11223344u);
  EXPECT_EQ(gPreferredColourScheme, kDefaultColourScheme);
  const uint8_t record[4] = {1, 2, 3, 4};
  EXPECT_NE(SaveBmidRecord(kWindowPlacementsId, record, 4, nullptr), noErr);
  EXPECT_EQ(ReadFileBytes(PreferencesPath() + ".rsrc"), damaged);
}

// A first run opens the resource part before anything was written, which
// leaves an empty stream: the next start takes the defaults and reports
// nothing.
TEST_F(Preferences, TheEmptyStreamOfAFirstRunGivesTheDefaultsUnreported) {
  UsePreferencesFileReadWrite();
  ASSERT_TRUE(std::filesystem::exists(PreferencesPath()));
  ASSERT_EQ(ReadFileBytes(PreferencesPath()), "");
  ClosePreferencesResources();
  MessageJournalClear();
  RecordReports();
  uint16_t version = 1;
  EXPECT_EQ(ReadPreferences(&version), noErr);
  EXPECT_EQ(version, 0);
  EXPECT_TRUE(MessageJournalEntries().empty());
  EXPECT_EQ(GetPreferenceField(4), 0u);
}

// The first instance (this process) owns the preferences; a second one
// (a child started before the first took them) reads the stream, opens the
// resource part read-only and writes nothing.
TEST_F(Preferences, ASecondInstanceReadsAndNeverWrites) {
  SecondInstance second([] {
    const std::string stream = ReadFileBytes(PreferencesPath());
    const std::string resources = ReadFileBytes(PreferencesPath() + ".rsrc");
    const std::string outputs = ReadFileBytes(OutputsPath());
    SetPreferenceDefaults();
    uint16_t version = 0;
    if (ReadPreferences(&version) != noErr || version != kPreferencesVersion) return 11;
    if (GetPreferenceField(4) != 0xCAFEF00D) return 12;
    if (OwnsPreferences() || gPrefsResFile == -1) return 13;
    SetPreferenceField(4, 1);
    if (WritePreferences(0) != kErrPermission) return 14;
    const uint8_t record[4] = {1, 2, 3, 4};
    if (SaveBmidRecord(900, record, 4, nullptr) != kErrPermission) return 15;
    if (WriteOutputsFile() != kErrPermission) return 16;
    if (ReadFileBytes(PreferencesPath()) != stream || ReadFileBytes(PreferencesPath() + ".rsrc") != resources ||
        ReadFileBytes(OutputsPath()) != outputs)
      return 17;
    return 0;
  });
  ASSERT_TRUE(second.Started());
  SetPreferenceField(4, 0xCAFEF00D);
  EXPECT_EQ(WritePreferences(0), noErr);
  EXPECT_TRUE(OwnsPreferences());
  ASSERT_TRUE(second.Go());
  EXPECT_EQ(second.Finish(), 0);
}

}  // namespace

namespace {

// The two bytes of resource (type, id) of the current file, or "" when the
// file has none.
std::string StoredResourceBytes(ResType type, int16_t id) {
  Handle resource = TbResourceGetInCurrent(type, id);
  if (resource == 0) return "";
  std::string bytes(static_cast<const char*>(TbHandleDeref(resource)), size_t(TbHandleSize(resource)));
  TbResourceRelease(resource);
  return bytes;
}

Handle BlockOf(const std::string& bytes) {
  Handle block = 0;
  EXPECT_EQ(TbHandleFromBytes(bytes.data(), &block, int32_t(bytes.size())), noErr);
  return block;
}

}  // namespace

// A record stored by name replaces the one of that name whatever its id, a
// record stored by id the one of that id; the caller keeps its block, the
// file keeps what was stored even when the caller's block changes later,
// and a removal hands the block over once.
TEST_F(Preferences, SavedResourceRecordsReplaceTheirNamesakeAndStayTheCallers) {
  constexpr ResType kType = FourCC("pChg");
  const auto name = PStringLiteral("[Lost Synth]");
  UsePreferencesFileReadWrite();
  ASSERT_NE(gPrefsResFile, -1);
  TbResourceFileUse(gPrefsResFile);

  Handle first = BlockOf(std::string("\x16\x01", 2));
  ASSERT_EQ(SaveResourceRecord(first, kType, 300, name, false), noErr);
  static_cast<uint8_t*>(TbHandleDeref(first))[0] = 0x55;  // the caller's block, no longer the file's
  TbHandleDispose(first);
  EXPECT_EQ(StoredResourceBytes(kType, 300), std::string("\x16\x01", 2));

  Handle second = BlockOf(std::string("\x14\x02", 2));
  ASSERT_EQ(SaveResourceRecord(second, kType, 301, name, false), noErr);
  TbHandleDispose(second);
  EXPECT_EQ(TbResourceCountInCurrent(kType), 1);
  EXPECT_EQ(StoredResourceBytes(kType, 300), "");
  EXPECT_EQ(StoredResourceBytes(kType, 301), std::string("\x14\x02", 2));

  Handle byId = BlockOf(std::string("\x0B\x00", 2));
  ASSERT_EQ(SaveResourceRecord(byId, kType, 301, PStringLiteral("Other"), true), noErr);
  TbHandleDispose(byId);
  EXPECT_EQ(TbResourceCountInCurrent(kType), 1);
  EXPECT_EQ(StoredResourceBytes(kType, 301), std::string("\x0B\x00", 2));
  EXPECT_EQ(SaveResourceRecord(0, kType, 302, name, false), noErr);
  EXPECT_EQ(TbResourceCountInCurrent(kType), 1);

  ASSERT_EQ(FlushPreferencesResources(), noErr);
  ClosePreferencesResources();
  UsePreferencesFileReadWrite();
  TbResourceFileUse(gPrefsResFile);
  EXPECT_EQ(StoredResourceBytes(kType, 301), std::string("\x0B\x00", 2));
  EXPECT_EQ(RemoveResourceIfPresent(kType, 0, name, false), 0u);  // renamed "Other" by the save by id
  Handle removed = RemoveResourceIfPresent(kType, 0, PStringLiteral("Other"), false);
  ASSERT_NE(removed, 0u);
  EXPECT_EQ(std::string(static_cast<const char*>(TbHandleDeref(removed)), 2), std::string("\x0B\x00", 2));
  TbHandleDispose(removed);
  EXPECT_EQ(RemoveResourceIfPresent(kType, 301, nullptr, true), 0u);
  EXPECT_EQ(TbResourceCountInCurrent(kType), 0);
}
