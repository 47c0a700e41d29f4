// Companion file specs in the settings folder under KESTEL_HOME.
#include "docs/companion_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "platform/files.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// Checks how companion file names are put together from the application name, cut to 31 bytes and
// placed in the settings folder under the test home. The tests change the global gAppName and the
// shared gPascalScratch buffer, so the fixture saves and restores the former and the truncation
// test empties the latter itself.
std::string SettingsFolder() { return TestHome() + "/DevuvaRuzirudeda"; }

class CompanionFiles : public ::testing::Test {
 protected:
  void SetUp() override { std::memcpy(saved_, gAppName, sizeof saved_); }
  void TearDown() override { std::memcpy(gAppName, saved_, sizeof saved_); }
  char saved_[32];
};

TEST_F(CompanionFiles, NamesAreTheAppNameAndTheFileNameCutTo31Bytes) {
  struct Case {
    const char* appName;
    const char* name;  // null: the application name alone
    std::string expected;
  };
  // In the third case 23 bytes of application name leave room for 8 more, " 7w Pref". In the last,
  // 24 + 6 gives 30 bytes; the two-byte "é" would need 31 and 32, so the name stops at 30.
  const Case cases[] = {
      {"Kestel", "LastSave.ksd", "KestelLastSave.ksd"},
      {"Kestel", nullptr, "Kestel"},
      {"Kestel Sequencer Studio", " 7w Preferences", "Kestel Sequencer Studio 7w Pref"},
      // A cut never splits a UTF-8 character: "é" would straddle byte 31.
      {"Kestel Sequencer Studios", " 7w Préférences", "Kestel Sequencer Studios 7w Pr"},
  };
  for (const Case& c : cases) {
    std::strcpy(gAppName, c.appName);
    FileSpec spec;
    auto name = P(c.name ? c.name : "");
    ASSERT_EQ(MakeAppDataFileSpec(&spec, c.name ? name.data() : nullptr), noErr);
    EXPECT_EQ(Text(spec.name), SettingsFolder() + "/" + c.expected);
    int32_t volume = spec.volume;
    int32_t folder = spec.folder;
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(folder, 0);
  }
  EXPECT_EQ(NativeFileExists(SettingsFolder().c_str()), noErr);
}

TEST_F(CompanionFiles, TruncateAppendsToWhatTheCallerPutFirst) {
  // A zero length byte empties the buffer. The first call then leaves "abc" and the second has
  // room for 31 - 3 = 28 of its 40 letters.
  gPascalScratch[0] = 0;
  TruncateNameTo31(P("abc").data());
  StringPtr result = TruncateNameTo31(P(std::string(40, 'x')).data());
  EXPECT_EQ(result, gPascalScratch);
  EXPECT_EQ(Text(result), "abc" + std::string(28, 'x'));
}

TEST_F(CompanionFiles, PreferencesSpecIsMadeOnceAndKept) {
  std::strcpy(gAppName, "Kestel Sequencer Studio Edition");
  // The spec is built on the first call in the process, so this must be that call. The name is
  // exactly 31 bytes and stays whole.
  const FileSpec* first = GetPreferencesFileSpec();
  EXPECT_EQ(Text(first->name), SettingsFolder() + "/Kestel Sequencer Studio Edition");
  std::strcpy(gAppName, "Other");
  const FileSpec* again = GetPreferencesFileSpec();
  EXPECT_EQ(again, first);
  EXPECT_EQ(Text(again->name), SettingsFolder() + "/Kestel Sequencer Studio Edition");

  // The stream opens it, creating it when missing.
  ASSERT_EQ(OpenOrCreatePreferencesFile(nullptr), noErr);
  EXPECT_EQ(NativeFileExists((SettingsFolder() + "/Kestel Sequencer Studio Edition").c_str()), noErr);
  CloseFile(gCurrentFile);
  // Cleared so that nothing later uses the closed file through the global.
  gCurrentFile = kNoNativeFile;
}

}  // namespace
