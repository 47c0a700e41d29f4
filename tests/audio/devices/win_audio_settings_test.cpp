// The Windows audio driver's stored settings: 'BMID' 3024 written and read
// back byte for byte at its offsets, and stored records that are damaged,
// short or over-long read as the driver's rules say; the device formats by
// bit depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/devices/win_audio_driver.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "midi/files/setup_record.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"

namespace {

// Each record test pushes settings through the preferences store and checks either the raw bytes
// or the global gWinAudioSettings that LoadWinAudioSettings fills. One test saves from the global
// and compares the stored bytes with a hand-built layout. Another stores hand-built bytes and
// checks what loading makes of them, and a third loads with nothing stored. The fixture empties
// the preferences before each test but does not reset gWinAudioSettings, so a test has to reset or
// load it before relying on it. The format test at the end uses no stored state.
std::vector<uint8_t> StoredBytes() { return StoredBmidBytes(kWinAudioSettingsId); }

// Writes the lowest byte first, so 0x0102 with width 2 becomes 02 01. Nothing checks the bounds:
// offset + width must lie within the vector.
void PutLittle(std::vector<uint8_t>* bytes, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) (*bytes)[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

class WinAudioSettingsRecord : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    StartFromEmptyPreferences();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is stored unless
    // OwnsPreferences holds.
    ASSERT_TRUE(OwnsPreferences());
    gWinAudio.openOutputName[0] = '\0';
  }
  void TearDown() override { ClosePreferencesResources(); }

  // A failed ASSERT leaves only this helper; the calling test carries on with its load and its
  // checks.
  static void Store(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(SaveBmidRecord(kWinAudioSettingsId, bytes.data(), int32_t(bytes.size()), nullptr), noErr);
  }
};

TEST_F(WinAudioSettingsRecord, WrittenAndReadBackByteForByteAtItsOffsets) {
  ResetWinAudioSettings();
  WinAudioSettings& s = gWinAudioSettings;
  s.threadPriorityChoice = 4;
  s.inputDeviceOrdinal = 0x0102;
  // Four different bytes make a wrong byte order visible: they must be stored as 06 05 04 03.
  s.coreThreadPriority = 0x03040506;
  s.coresInUse = 7;
  s.hostApiType = 12;
  s.inputOff = 1;
  s.exclusiveMode = 1;
  s.outputPath32 = 0;
  s.multiCore = 1;
  s.bitDepth = 24;
  s.blockFrames = 512;
  std::strcpy(s.inputDeviceName, "capture card");
  std::strcpy(s.outputDeviceName, "system");
  ASSERT_EQ(SaveWinAudioSettings(), noErr);

  // The layout, built here field by field in little-endian order.
  std::vector<uint8_t> expected(284, 0);
  PutLittle(&expected, 0, 4, 4);
  PutLittle(&expected, 4, 0x0102, 2);
  PutLittle(&expected, 8, 0x03040506, 4);
  expected[12] = 7, expected[13] = 12, expected[14] = 1, expected[15] = 1;
  PutLittle(&expected, 16, 0, 4);
  expected[20] = 0, expected[21] = 1;
  PutLittle(&expected, 22, 24, 2);
  PutLittle(&expected, 24, 512, 4);
  std::memcpy(&expected[28], "capture card", 12);
  std::memcpy(&expected[156], "system", 6);
  EXPECT_EQ(StoredBytes(), expected);

  const WinAudioSettings written = gWinAudioSettings;
  // Cleared first, so the comparison cannot pass on values left from before the save.
  gWinAudioSettings = WinAudioSettings{};
  LoadWinAudioSettings();
  EXPECT_EQ(std::memcmp(&gWinAudioSettings, &written, sizeof written), 0);
}

TEST_F(WinAudioSettingsRecord, StoredRecordsReadByTheRules) {
  // A full record of sound values, then each case's change.
  std::vector<uint8_t> good(284, 0);
  PutLittle(&good, 0, 2, 4);
  good[20] = 1;
  PutLittle(&good, 22, 16, 2);
  PutLittle(&good, 24, 128, 4);
  std::memcpy(&good[156], "system", 6);

  struct Case {
    const char* what;
    size_t size;
    // Applied after the record is resized and without a bounds check, so each change must fit
    // within the case's size.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> changes;  // offset, bytes
    int32_t blockFrames;
    int16_t bitDepth;
    int32_t priorityChoice;
    uint8_t outputPath32;
    const char* outputName;
  };
  // Fills the output name from 156 to the record's last byte, leaving no terminator in the stored
  // field.
  const std::vector<uint8_t> fill128(128, 'A');
  // Block frames {0, 0x20, 0, 0} are 8192 and {0xF8, 0xFF, 0xFF, 0xFF} are -8. Both are multiples
  // of 8, so only the range can rule them out. The 24-byte record ends just after the bit depth,
  // so block frames and names come from the defaults.
  const Case cases[] = {
      {"a sound record as stored", 284, {}, 128, 16, 2, 1, "system"},
      {"a record longer than the settings is ignored", 285, {}, 256, 16, 0, 1, ""},
      {"a short record covers the start of the defaults", 24, {{22, {24, 0}}}, 256, 24, 2, 1, ""},
      {"block frames 0 take 256", 284, {{24, {0, 0, 0, 0}}}, 256, 16, 2, 1, "system"},
      {"block frames not a multiple of 8 take 256", 284, {{24, {100, 0, 0, 0}}}, 256, 16, 2, 1, "system"},
      {"block frames above the largest offered take 256", 284, {{24, {0, 0x20, 0, 0}}}, 256, 16, 2, 1, "system"},
      {"negative block frames take 256", 284, {{24, {0xF8, 0xFF, 0xFF, 0xFF}}}, 256, 16, 2, 1, "system"},
      {"a bit depth below 8 takes 16", 284, {{22, {7, 0}}}, 128, 16, 2, 1, "system"},
      {"a bit depth no dialog offers takes 16", 284, {{22, {20, 0}}}, 128, 16, 2, 1, "system"},
      {"8 bits are kept as stored", 284, {{22, {8, 0}}}, 128, 8, 2, 1, "system"},
      {"32 bits are kept", 284, {{22, {32, 0}}}, 128, 32, 2, 1, "system"},
      {"a priority choice past the popup takes the default", 284, {{0, {99, 0, 0, 0}}}, 128, 16, 0, 1, "system"},
      {"an output name without its end is ended inside its field", 284, {{156, fill128}}, 128, 16, 2, 1,
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
       "AAAAAAAAAAAAAAAAAAAAAAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    // Cuts the record to 24 bytes, or adds one 0xEE byte for the 285-byte case.
    bytes.resize(c.size, 0xEE);
    for (const auto& [offset, values] : c.changes) std::memcpy(&bytes[offset], values.data(), values.size());
    Store(bytes);
    // The over-long case follows one that loaded 128 frames and "system", so its expected 256 and
    // "" also show that loading returns to the defaults instead of keeping earlier values.
    LoadWinAudioSettings();
    EXPECT_EQ(gWinAudioSettings.blockFrames, c.blockFrames);
    EXPECT_EQ(gWinAudioSettings.bitDepth, c.bitDepth);
    EXPECT_EQ(gWinAudioSettings.threadPriorityChoice, c.priorityChoice);
    EXPECT_EQ(gWinAudioSettings.outputPath32, c.outputPath32);
    EXPECT_EQ(gWinAudioSettings.savedBlockFrames, 0);
    EXPECT_STREQ(gWinAudioSettings.outputDeviceName, c.outputName);
    EXPECT_EQ(gWinAudioSettings.inputDeviceName[kWinAudioNameRoom - 1], '\0');
  }
}

TEST_F(WinAudioSettingsRecord, NoStoredRecordGivesTheDefaults) {
  // Differs from the default of 256, so the check fails if loading leaves the settings untouched.
  gWinAudioSettings.blockFrames = 1024;
  LoadWinAudioSettings();
  EXPECT_EQ(gWinAudioSettings.blockFrames, 256);
  EXPECT_EQ(gWinAudioSettings.bitDepth, 16);
  EXPECT_EQ(gWinAudioSettings.outputPath32, 1);
  EXPECT_STREQ(gWinAudioSettings.outputDeviceName, "");
}

TEST(WinAudioFormats, EightBitsOpenAsSixteenBecauseTheMixerWritesSixteen) {
  const struct {
    int32_t bits;
    PaSampleFormat format;
    int32_t bytes;
  } cases[] = {{8, paInt16, 2}, {16, paInt16, 2}, {24, paInt24, 3}, {32, paFloat32, 4}, {0, paInt16, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(PaFormatForBits(c.bits), c.format);
    EXPECT_EQ(PaBytesPerSample(PaFormatForBits(c.bits)), c.bytes);
  }
  // No row above yields these two formats, so their sizes are checked directly.
  EXPECT_EQ(PaBytesPerSample(paInt8), 1);
  EXPECT_EQ(PaBytesPerSample(paInt32), 4);
}

}  // namespace
