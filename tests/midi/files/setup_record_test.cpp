// The record and play setup record: records of every stored length read
// back by their rules, a meter taken only when it makes a beat, the audio
// device's name at its offset, a short record grown with zeros, and a save
// that writes only a changed record.
#include "midi/files/setup_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "core/stored_records.h"
#include "docs/companion_files.h"
#include "platform/files.h"
#include "docs/preferences_resources.h"
#include "midi/playback/metronome_click.h"
#include "midi/files/metronome_settings.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/midi_settings.h"
#include "midi/sync/sync_out.h"
#include "model/conductor_event.h"
#include "model/resolution.h"
#include "model/tempo_table.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"

namespace {

class SetupRecord : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    gConductorState = {};
    gConductorState.beatsPerBar = 4, gConductorState.clocksPerBeat = 384, gConductorState.clocksPerBar = 1536;
    gTempoWord = 1200;
    gTempoScale = uint16_t(kTempoScaleUnity);
    gSendSongPosition = 0;
    gMetronomePortId = 0;
    gDocClocksPerQuarter = 384;
  }
  void TearDown() override { ClosePreferencesResources(); }

  // A record of `size` bytes whose tail fields hold values unlike the live
  // ones: song positions on, port id 7, tempo 1500, the plug-in's audio on
  // type 24 port 3, and a 3/4 meter of 1152 clocks.
  static std::vector<uint8_t> StoredRecord(int32_t size) {
    std::vector<uint8_t> record(size_t(kSetupRecordSize), 0);
    StoreField<uint16_t>(record.data(), 22, 480);
    record[396] = 0;
    StoreField<int16_t>(record.data(), 398, 7);
    StoreField<uint16_t>(record.data(), 400, 1500);
    StoreField<int16_t>(record.data(), 404, 2);
    record[406] = 24, record[407] = 3;
    StoreField<uint16_t>(record.data(), 408, 1152);
    record[410] = 3;
    record.resize(size_t(size));
    return record;
  }

  static std::vector<uint8_t> StoredBytes() { return StoredBmidBytes(kStoredMidiSetup); }
};

TEST_F(SetupRecord, EachStoredLengthReadsTheFieldsItReaches) {
  struct Case {
    int32_t size;
    uint8_t songPosition;
    int16_t portId;
    uint16_t tempo;
    uint8_t audioType;
    int32_t beatsPerBar;
  };
  const Case cases[] = {
      {396, 1, 0, 1200, 0, 4},    // the shortest record: song positions on, nothing else
      {397, 0, 0, 1200, 0, 4},    // the song-position byte
      {400, 0, 7, 1200, 0, 4},    // the port id, not yet the tempo
      {402, 0, 7, 1500, 0, 4},    // the tempo alone
      {408, 0, 7, 1500, 24, 4},   // the plug-in's audio output
      {410, 0, 7, 1500, 24, 4},   // clocks per bar without beats: no meter
      {438, 0, 7, 1500, 24, 3},   // everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SetUp();
    gMetronomeAudioOutput = {0, 0, 0};
    const std::vector<uint8_t> record = StoredRecord(c.size);
    ApplySetupRecordBytes(record.data(), c.size);
    EXPECT_EQ(gSendSongPosition, c.songPosition);
    EXPECT_EQ(gMetronomePortId, c.portId);
    EXPECT_EQ(gTempoWord.load(), c.tempo);
    EXPECT_EQ(gMetronomeAudioOutput.deviceType, c.audioType);
    EXPECT_EQ(gConductorState.beatsPerBar, c.beatsPerBar);
    EXPECT_EQ(gDocClocksPerQuarter, 480);
  }
}

// A record cut at any length is read within its own bytes: each length
// sits in a block of exactly that size, so a read past it is caught.
TEST_F(SetupRecord, ARecordCutAnywhereIsReadWithinItsBytes) {
  for (int32_t size = kSetupRecordMinimum; size <= kSetupRecordSize; ++size) {
    SCOPED_TRACE(size);
    SetUp();
    const std::vector<uint8_t> full = StoredRecord(kSetupRecordSize);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size_t(size)]);
    std::memcpy(exact.get(), full.data(), size_t(size));
    ApplySetupRecordBytes(exact.get(), size);
    EXPECT_EQ(gMetronomePortId, size >= 399 ? 7 : 0) << "the port id lies in bytes 398 and 399";
  }
}

TEST_F(SetupRecord, AMeterIsTakenOnlyWhenItMakesABeat) {
  struct Case {
    uint16_t clocksPerBar;
    uint8_t beatsPerBar;
    int32_t expectedBeats, expectedClocksPerBeat;
  };
  const Case cases[] = {
      {1152, 3, 3, 384},  // 3/4
      {1152, 0, 4, 384},  // no beats: the quotient would divide by zero
      {0, 3, 4, 384},     // no clocks
      {2, 3, 4, 384},     // a beat shorter than a clock
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clocksPerBar << "/" << int(c.beatsPerBar));
    SetUp();
    std::vector<uint8_t> record = StoredRecord(kSetupRecordSize);
    StoreField<uint16_t>(record.data(), 408, c.clocksPerBar);
    record[410] = c.beatsPerBar;
    ApplySetupRecordBytes(record.data(), kSetupRecordSize);
    EXPECT_EQ(gConductorState.beatsPerBar, c.expectedBeats);
    EXPECT_EQ(gConductorState.clocksPerBeat, c.expectedClocksPerBeat);
  }
}

TEST_F(SetupRecord, WrittenSettingsReadBack) {
  gClickSettings.bar = {0x93, 70, 30, 100};
  gClickSettings.beat = {0x94, 80, 20, 50};
  gClickSettings.accents[1] = {2, 90};
  gClickSettings.deviceType = 22, gClickSettings.port = 5;
  gSendSongPosition = 1;
  gMetronomePortId = 9;
  gMetronomeAudioOutput = {24, 2, 1};
  gDocClocksPerQuarter = 960;
  std::vector<uint8_t> record(size_t(kSetupRecordSize), 0);
  FillSetupRecord(record.data());

  const ClickSettings written = gClickSettings;
  SetFactoryClickSettings();
  gSendSongPosition = 0, gMetronomePortId = 0, gMetronomeAudioOutput = {0, 0, 0};
  gDocClocksPerQuarter = 384;
  gConductorState.beatsPerBar = 0;
  ApplySetupRecordBytes(record.data(), kSetupRecordSize);
  EXPECT_EQ(std::memcmp(&gClickSettings.bar, &written.bar, sizeof written.bar), 0);
  EXPECT_EQ(std::memcmp(&gClickSettings.beat, &written.beat, sizeof written.beat), 0);
  EXPECT_EQ(gClickSettings.accents[1].velocity, 90);
  EXPECT_EQ(gClickSettings.port, 5);
  EXPECT_EQ(gClickPort.load(), 5);
  EXPECT_EQ(gSendSongPosition, 1);
  EXPECT_EQ(gMetronomePortId, 9);
  EXPECT_EQ(gMetronomeAudioOutput.port, 2);
  EXPECT_EQ(gDocClocksPerQuarter, 960);
  EXPECT_EQ(gConductorState.beatsPerBar, 4);
}

// The audio device's name lies at offset 124 as its length byte, its
// characters and zeros to the end of the 256-byte field; it is saved with
// the record and read back at the next start, and a shorter name saved
// over a longer one leaves none of the longer one behind.
TEST_F(SetupRecord, TheAudioDeviceNameIsSavedAtItsOffsetAndReadBack) {
  constexpr size_t kAt = 124, kRoom = 256;
  const std::string longest(255, 'n');
  const std::string names[] = {"system", "JACK Audio Connection Kit - system", longest, "hw:1", ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    gAudioDeviceName[0] = uint8_t(name.size());
    std::memcpy(gAudioDeviceName + 1, name.data(), name.size());
    ASSERT_EQ(SaveRecordPlaySetup(), noErr);
    const std::vector<uint8_t> saved = StoredBytes();
    ASSERT_EQ(saved.size(), size_t(kSetupRecordSize));
    std::vector<uint8_t> field(kRoom, 0);
    field[0] = uint8_t(name.size());
    std::memcpy(field.data() + 1, name.data(), name.size());
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + kAt, saved.begin() + kAt + kRoom), field);

    std::memset(gAudioDeviceName, 'x', sizeof(Str255));
    ASSERT_TRUE(ApplySetupRecord());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gAudioDeviceName + 1), gAudioDeviceName[0]), name);
  }
  gSetupLoaded = false;
}

// Whatever the field holds, the name read from it ends inside it: a full
// length byte over bytes that are not text is taken as it stands, and the
// rest of the settings still read.
TEST_F(SetupRecord, ADamagedAudioDeviceNameIsReadWithinItsField) {
  std::vector<uint8_t> record = StoredRecord(kSetupRecordMinimum);
  std::memset(record.data() + 124, 0xFF, 256);
  std::memset(gAudioDeviceName, 0, sizeof(Str255));
  std::unique_ptr<uint8_t[]> exact(new uint8_t[record.size()]);
  std::memcpy(exact.get(), record.data(), record.size());
  ApplySetupRecordBytes(exact.get(), int32_t(record.size()));
  EXPECT_EQ(gAudioDeviceName[0], 255);
  EXPECT_EQ(gAudioDeviceName[255], 0xFF);
  EXPECT_EQ(gDocClocksPerQuarter, 480);
}

TEST_F(SetupRecord, AShortRecordIsGrownWithZerosAndKeepsWhatItDoesNotWrite) {
  const std::vector<uint8_t> shortRecord(size_t(kSetupRecordMinimum), 0xAA);
  ASSERT_EQ(SaveBmidRecord(kStoredMidiSetup, shortRecord.data(), kSetupRecordMinimum, nullptr), noErr);
  ASSERT_EQ(SaveRecordPlaySetup(), noErr);
  const std::vector<uint8_t> saved = StoredBytes();
  ASSERT_EQ(saved.size(), size_t(kSetupRecordSize));
  EXPECT_EQ(saved[3], 0xAA);    // never written
  EXPECT_EQ(saved[411], 0x00);  // beyond the stored record
  EXPECT_EQ(saved[412], 0x00);
  EXPECT_EQ(LoadField<uint16_t>(saved.data(), 400), 1200);
}

TEST_F(SetupRecord, SavingTwiceWithoutAChangeWritesOnce) {
  const std::vector<uint8_t> empty(size_t(kSetupRecordSize), 0);
  ASSERT_EQ(SaveBmidRecord(kStoredMidiSetup, empty.data(), kSetupRecordSize, nullptr), noErr);
  ASSERT_EQ(SaveRecordPlaySetup(), noErr);
  // The file on disk goes: only a write brings it back.
  ASSERT_EQ(NativeFileDelete(PreferencesResourcePartPath().c_str()), noErr);
  ASSERT_EQ(SaveRecordPlaySetup(), noErr);
  EXPECT_NE(NativeFileExists(PreferencesResourcePartPath().c_str()), noErr);
  gTempoWord = 1300;
  ASSERT_EQ(SaveRecordPlaySetup(), noErr);
  EXPECT_EQ(NativeFileExists(PreferencesResourcePartPath().c_str()), noErr);
  EXPECT_EQ(LoadField<uint16_t>(StoredBytes().data(), 400), 1300);
}

TEST_F(SetupRecord, AMissingRecordIsWrittenAfresh) {
  EXPECT_FALSE(ApplySetupRecord());
  EXPECT_FALSE(gSetupLoaded) << "without the record the program does not follow its background state";
  ASSERT_EQ(SaveRecordPlaySetup(), noErr);
  const std::vector<uint8_t> saved = StoredBytes();
  ASSERT_EQ(saved.size(), size_t(kSetupRecordSize));
  EXPECT_EQ(LoadField<uint16_t>(saved.data(), 400), 1200);
  EXPECT_EQ(saved[3], 0);
  EXPECT_TRUE(ApplySetupRecord());
  EXPECT_TRUE(gSetupLoaded) << "the next start finds it";
  gSetupLoaded = false;
}

}  // namespace
