// The recording's quantize settings kept in the preferences file: written
// big-endian and read back whole; a record of the wrong size or with a value
// out of range is reported naming the file and changes nothing.
#include "commands/input_quantize_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/quantize.h"
#include "core/standin_user_feedback.h"
#include "docs/preferences_resources.h"
#include "platform/bytes.h"
#include "platform/resources.h"
#include "tests/commands/same_quantize_settings.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"

namespace {

// Round-trips the input quantize settings through a private preferences file, with the global
// gInputQuantizeSettings as both the source of a store and the target of a load. Each test starts
// from an empty file and cleared feedback, so a record or report found later comes from that test.
// Tests inspect or replace the raw record between store and load, then check the global and the
// kept report together. The global's earlier value is put back afterwards.
class InputQuantizeStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    StartFromEmptyPreferences();
    // A fatal failure here keeps the test body from running, so nothing is stored unless the
    // preferences are owned.
    ASSERT_TRUE(OwnsPreferences());
    ClearKeptFeedback();
  }
  void TearDown() override {
    gInputQuantizeSettings = kept_;
    ClosePreferencesResources();
  }

  // The stored record's bytes, empty when there is none.
  static std::vector<uint8_t> StoredBytes() {
    return StoredRecordBytes(kStoredInputQuantizeType, kStoredInputQuantizeId);
  }
  static void StoreBytes(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(SavePrefsRecord(kStoredInputQuantizeType, kStoredInputQuantizeId, bytes.data(), int32_t(bytes.size()),
                              nullptr),
              noErr);
  }

  // Initialised when the fixture is constructed, before SetUp and the test body, so it holds the
  // value from before the test changes the global.
  const QuantizeSettings kept_ = gInputQuantizeSettings;
};

TEST_F(InputQuantizeStore, TheRecordingsSettingsComeBackFromThePreferencesFile) {
  const QuantizeSettings chosen{5, 128, 66, 3, 40, 150, 25, 7, kQuantizeToLibraryGroove,
                                kQuantizeAttacks | kQuantizeReleases, kQuantizeRecognizeTriplets, 1};
  gInputQuantizeSettings = chosen;
  ASSERT_EQ(StoreInputQuantizeSettings(), noErr);
  const std::vector<uint8_t> bytes = StoredBytes();
  ASSERT_EQ(bytes.size(), size_t(kStoredInputQuantizeSize));
  // Big-endian, field by field.
  EXPECT_EQ(ReadBE32(bytes.data() + kIqGrid), 128u);
  // 150 is 0x0096, so the high byte 00 must come first; read the other way round it would be
  // 0x9600.
  EXPECT_EQ(ReadBE16(bytes.data() + kIqStrength), 150u);
  EXPECT_EQ(bytes[kIqMode], kQuantizeToLibraryGroove);

  // Overwrites the global so that the chosen values can only come back through the load.
  gInputQuantizeSettings = gEditQuantizeSettings;
  ASSERT_EQ(LoadInputQuantizeSettings(), noErr);
  EXPECT_TRUE(SameQuantizeSettings(gInputQuantizeSettings, chosen));
  EXPECT_EQ(LastKeptReport().count, 0u);
}

TEST_F(InputQuantizeStore, WithoutARecordTheDefaultsStay) {
  gInputQuantizeSettings = gEditQuantizeSettings;
  // A missing record counts as success: no error status and no report.
  EXPECT_EQ(LoadInputQuantizeSettings(), noErr);
  EXPECT_TRUE(SameQuantizeSettings(gInputQuantizeSettings, gEditQuantizeSettings));
  EXPECT_EQ(LastKeptReport().count, 0u);
}

TEST_F(InputQuantizeStore, ADamagedRecordIsReportedNamingTheFileAndChangesNothing) {
  gInputQuantizeSettings = {0, 96, 50, 0, 0, 100, 0, 1, kQuantizeToGrid, kQuantizeAttacks, 0, 0};
  ASSERT_EQ(StoreInputQuantizeSettings(), noErr);
  const std::vector<uint8_t> good = StoredBytes();
  ASSERT_EQ(good.size(), size_t(kStoredInputQuantizeSize));
  struct Case {
    const char* what;
    size_t offset;  // the byte changed, or the size cut to it
    std::vector<uint8_t> value;
  };
  // An empty value means truncation, so "short" drops the last byte. The others overwrite bytes in
  // place and keep the size: 0x00C9 is strength 201, 0xFFFF is -1 as a signed 16-bit swing, and
  // 0x00010000 is grid 65536, one past 16 bits.
  const Case cases[] = {
      {"short", good.size() - 1, {}},
      {"strength above the dialog's", kIqStrength, {0x00, 0xC9}},
      {"negative swing", kIqSwing, {0xFF, 0xFF}},
      {"grid beyond 16 bits", kIqGrid, {0x00, 0x01, 0x00, 0x00}},
      {"unknown mode", kIqMode, {3}},
      {"unknown flag", kIqFlags, {0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = good;
    if (c.value.empty()) {
      damaged.resize(c.offset);
    } else {
      std::copy(c.value.begin(), c.value.end(), damaged.begin() + long(c.offset));
    }
    // The assertion inside StoreBytes returns only from that helper, so this wrapper is needed to
    // end the test when the save fails.
    ASSERT_NO_FATAL_FAILURE(StoreBytes(damaged));
    // Differs from the stored record in grid (48 against 96), strength and other fields, so a
    // partly applied record would show.
    const QuantizeSettings before{3, 48, 60, 0, 0, 80, 0, 1, kQuantizeToGrid, kQuantizeReleases, 0, 0};
    gInputQuantizeSettings = before;
    ClearKeptFeedback();
    // Values out of range give the same status as a wrong size.
    EXPECT_EQ(LoadInputQuantizeSettings(), kErrRecordBadSize);
    EXPECT_TRUE(SameQuantizeSettings(gInputQuantizeSettings, before));
    EXPECT_EQ(LastKeptReport().count, 1u);
    EXPECT_EQ(LastKeptReport().status, kErrRecordBadSize);
    EXPECT_TRUE(LastKeptReport().hasFile);
  }
}

}  // namespace
