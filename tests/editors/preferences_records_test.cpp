// The settings kept as records of their own in the preferences resource
// part (the spray tool's, the recording's quantize and ReWire's) all go
// through the one preferences store: each lies where files written so far
// hold it and comes back byte for byte, a second instance's write is
// refused and shown with nothing changed, and a damaged record is shown
// naming the preferences file while the settings stay.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "commands/input_quantize_store.h"
#include "commands/quantize.h"
#include "core/pascal_strings.h"
#include "core/standin_user_feedback.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "editors/spray_tool.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "tests/commands/same_quantize_settings.h"
#include "tests/support/preferences_part.h"
#include "tests/support/second_instance.h"
#include "tests/support/test_env.h"

namespace {

// One caller of the store: where its record lies, how the program writes
// and reads it, and a way to set and compare the settings it keeps.
struct Caller {
  const char* what;
  ResType type;
  int16_t id;
  const char* name;
  int32_t size;
  OSErr (*store)();
  void (*load)();
  void (*setChosen)();   // settings unlike the defaults
  void (*setOther)();    // settings unlike the chosen ones
  bool (*isChosen)();
  bool (*isOther)();
};

const QuantizeSettings kChosenQuantize{5, 128, 66, 3, 40, 150, 25, 7, kQuantizeToLibraryGroove,
                                       kQuantizeAttacks | kQuantizeReleases, kQuantizeRecognizeTriplets, 1};
const QuantizeSettings kOtherQuantize{0, 96, 50, 0, 0, 100, 0, 1, kQuantizeToGrid, kQuantizeAttacks, 0, 0};

constexpr uint8_t kChosenReWire = kReWireOptionOn | kReWireOptionTransports;

const Caller kCallers[] = {
    {"spray tool", kBmidType, kSprayToolRecordId, "Spray", 43, SaveSprayToolSettings,
     [] { ReadSprayToolSettings(); },
     [] {
       gSprayTool.key = 9;
       gSprayTool.notes.velocityFrom = 61;
       gSprayTool.notes.durationTo = 222;
     },
     [] {
       gSprayTool.key = 2;
       gSprayTool.notes.velocityFrom = 5;
       gSprayTool.notes.durationTo = 7;
     },
     [] { return gSprayTool.key == 9 && gSprayTool.notes.velocityFrom == 61 && gSprayTool.notes.durationTo == 222; },
     [] { return gSprayTool.key == 2 && gSprayTool.notes.velocityFrom == 5 && gSprayTool.notes.durationTo == 7; }},
    {"input quantize", kStoredInputQuantizeType, kStoredInputQuantizeId, "Input Quantize", kStoredInputQuantizeSize,
     StoreInputQuantizeSettings, [] { LoadInputQuantizeSettings(); },
     [] { gInputQuantizeSettings = kChosenQuantize; }, [] { gInputQuantizeSettings = kOtherQuantize; },
     [] { return SameQuantizeSettings(gInputQuantizeSettings, kChosenQuantize); },
     [] { return SameQuantizeSettings(gInputQuantizeSettings, kOtherQuantize); }},
    {"ReWire", kStoredReWireType, kStoredReWireId, "ReWire", kStoredReWireSize, StoreReWireSettings,
     [] { LoadReWireSettings(); },
     [] {
       gReWireOptions = kChosenReWire;
       gReWireMixer.savedDevice = 1;
     },
     [] {
       gReWireOptions = 0;
       gReWireMixer.savedDevice = 0;
     },
     [] { return gReWireOptions.load() == kChosenReWire && gReWireMixer.savedDevice == 1; },
     [] { return gReWireOptions.load() == 0 && gReWireMixer.savedDevice == 0; }},
};

std::string PreferencesName() { return StringFromPascal(GetPreferencesFileSpec()->name); }

class PreferencesRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  void SetUp() override {
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    ClearKeptFeedback();
  }
  void TearDown() override {
    ClosePreferencesResources();
    gSprayTool = spray_;
    gInputQuantizeSettings = quantize_;
    gReWireOptions = reWireOptions_;
    gReWireMixer.savedDevice = reWireDevice_;
  }

  const SprayToolSettings spray_ = gSprayTool;
  const QuantizeSettings quantize_ = gInputQuantizeSettings;
  const uint8_t reWireOptions_ = gReWireOptions.load();
  const int16_t reWireDevice_ = gReWireMixer.savedDevice;
};

TEST_F(PreferencesRecords, EachRecordLiesWhereItDidAndComesBackByteForByte) {
  for (const Caller& c : kCallers) {
    SCOPED_TRACE(c.what);
    c.setChosen();
    ASSERT_EQ(c.store(), noErr);
    const std::vector<uint8_t> written = StoredRecordBytes(c.type, c.id);
    ASSERT_EQ(written.size(), size_t(c.size));
    // Its type, id and name are those earlier runs used.
    Str255 name{};
    EXPECT_EQ(StoredNamedBytes(c.type, PascalFromString(c.name, name)), written);

    // The next run reads it and, storing it again, writes the same bytes.
    ClosePreferencesResources();
    UsePreferencesFileReadWrite();
    c.setOther();
    c.load();
    EXPECT_TRUE(c.isChosen());
    ASSERT_EQ(c.store(), noErr);
    EXPECT_EQ(StoredRecordBytes(c.type, c.id), written);
  }
  // The ReWire record's fields, big-endian: options, a spare byte, the device.
  EXPECT_EQ(StoredRecordBytes(kStoredReWireType, kStoredReWireId), (std::vector<uint8_t>{kChosenReWire, 0, 0, 1}));
  const std::vector<uint8_t> quantize = StoredRecordBytes(kStoredInputQuantizeType, kStoredInputQuantizeId);
  EXPECT_EQ(ReadBE32(quantize.data() + kIqGrid), 128u);
  EXPECT_EQ(ReadBE16(quantize.data() + kIqSwing), 66u);
  EXPECT_EQ(LastKeptReport().count, 0u);
}

TEST_F(PreferencesRecords, ADamagedRecordIsShownNamingThePreferencesFileAndTheSettingsStay) {
  for (const Caller& c : kCallers) {
    SCOPED_TRACE(c.what);
    c.setChosen();
    ASSERT_EQ(c.store(), noErr);
    std::vector<uint8_t> cut = StoredRecordBytes(c.type, c.id);
    cut.pop_back();
    ASSERT_EQ(SavePrefsRecord(c.type, c.id, cut.data(), int32_t(cut.size()), nullptr), noErr);
    c.setOther();
    ClearKeptFeedback();
    c.load();
    EXPECT_TRUE(c.isOther());
    ASSERT_EQ(LastKeptReport().count, 1u);
    EXPECT_EQ(LastKeptReport().status, kErrRecordBadSize);
    ASSERT_TRUE(LastKeptReport().hasFile);
    EXPECT_EQ(StringFromPascal(LastKeptReport().file.name), PreferencesName());
  }
}

// A second instance (a child started before this one took the
// preferences) opens them read-only: each of its writes is refused with
// the permission error, shown naming the preferences file, and the file
// and the records in it stay as the first instance wrote them.
TEST_F(PreferencesRecords, ASecondInstancesWriteIsRefusedAndShownWithNothingChanged) {
  ClosePreferencesResources();
  SecondInstance second([] {
    const std::string part = PreferencesResourcePartPath();
    const std::string before = ReadFileBytes(part);
    UsePreferencesFileReadWrite();
    if (OwnsPreferences()) return 11;
    int code = 20;
    for (const Caller& c : kCallers) {
      const std::vector<uint8_t> stored = StoredRecordBytes(c.type, c.id);
      c.setOther();
      ClearKeptFeedback();
      if (ReportPrefsRecordWrite(c.store()) != kErrPermission) return code;
      if (LastKeptReport().count != 1 || LastKeptReport().status != kErrPermission || !LastKeptReport().hasFile ||
          StringFromPascal(LastKeptReport().file.name) != PreferencesName())
        return code + 1;
      if (StoredRecordBytes(c.type, c.id) != stored) return code + 2;
      // It still reads what the first instance wrote.
      c.load();
      if (!c.isChosen()) return code + 3;
      code += 10;
    }
    return ReadFileBytes(part) == before ? 0 : 12;
  });
  ASSERT_TRUE(second.Started());
  UsePreferencesFileReadWrite();
  ASSERT_TRUE(OwnsPreferences());
  for (const Caller& c : kCallers) {
    c.setChosen();
    ASSERT_EQ(c.store(), noErr) << c.what;
  }
  ASSERT_TRUE(second.Go());
  EXPECT_EQ(second.Finish(), 0);
}

}  // namespace
