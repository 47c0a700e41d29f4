// Help pages: a page opens from the local manual beside the program when
// the local option is on or Option is held, and from the maker's site
// otherwise; a local page that is missing is reported with its file and
// nothing opens; the Help menu's switches toggle the options byte and their
// check marks; Help items take their page from the 'KhmI' resource named by
// their text; the help command opens the front window's page by its kind.
#include "app/help_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/standin_user_feedback.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/win/manager/win_keys.h"
#include "tests/app/menu_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSite = "https://kestel.example/help/";

// The manual's folder by the rule: "share/kestel/Manual" beside the
// folder of the running program.
std::string ManualFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string() + "/share/kestel/Manual"; }

class HelpPages : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    SetDesktopOpener([this](const std::string& address) {
      opened_.push_back(address);
      return noErr;
    });
    savedUi_ = gUserInterface;
    gUserInterface.OpenHelpPage = OpenHelpPage;
    ClearKeptFeedback();
    fs::create_directories(ManualFolder() + "/Manual");
    std::ofstream(page_) << "<html>page 151</html>\n";
  }
  void TearDown() override {
    fs::remove(page_);
    Key(VK_MENU, false);
    gUserInterface = savedUi_;
    SetDesktopOpener(nullptr);
    MenuFixture::TearDown();
  }

  static void Key(int32_t key, bool down) {
    WinScriptKey(TimeMilliseconds(), key, down, 0);
    Pump();
  }

  std::string KeptFileName() const {
    const KeptReport& report = LastKeptReport();
    return report.hasFile ? SpecFileName(&report.file) : "";
  }

  const std::string page_ = ManualFolder() + "/Manual/Help151.shtml";
  std::vector<std::string> opened_;
  UserInterfaceHooks savedUi_{};
};

TEST_F(HelpPages, APageOpensLocallyOrOnlineAsTheOptionAndTheOptionKeySay) {
  const std::string missing = ManualFolder() + "/Manual/Help152.shtml";
  const struct Case {
    const char* name;
    int16_t item;
    int32_t page;
    bool local, option;
    std::string opened;      // empty: nothing opens
    const char* missingFile;  // the file a report names, or null
  } cases[] = {
      {"a dialog's page, local", kHelpItemDialog, 151, true, false, page_, nullptr},
      {"Option held with the local option off", kHelpItemDialog, 151, false, true, page_, nullptr},
      {"a dialog's page, online", kHelpItemDialog, 151, false, false, std::string(kSite) + "151", nullptr},
      {"page 0 is always online", kHelpItemDialog, 0, true, false, kSite, nullptr},
      {"a missing local page", kHelpItemDialog, 152, true, false, "", "Help152.shtml"},
      {"Help Center, online", 3, 0, false, false, std::string(kSite) + "2", nullptr},
      {"Help Center, local: the front page", 3, 0, true, false, "", "KestelManual.html"},
      {"Help Center with Option held", 3, 0, false, true, "", "KestelManual.html"},
      {"Online Manual stays online", 4, 0, true, false, kSite, nullptr},
  };
  ASSERT_FALSE(fs::exists(missing));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened_.clear();
    ClearKeptFeedback();
    HelpOptions() = c.local ? kHelpOptionLocalManual : 0;
    Key(VK_MENU, c.option);
    OpenHelpPage(c.item, c.page, &HelpOptions());
    EXPECT_EQ(opened_, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
    if (c.missingFile == nullptr) {
      EXPECT_EQ(LastKeptReport().count, 0u);
    } else {
      EXPECT_EQ(LastKeptReport().count, 1u);
      EXPECT_EQ(LastKeptReport().status, kErrFileNotFound);
      EXPECT_EQ(KeptFileName(), c.missingFile);
    }
  }
}

TEST_F(HelpPages, TheFrontPageAndTheOtherPagesLieWhereTheManualKeepsThem) {
  EXPECT_EQ(LocalHelpPagePath(2), ManualFolder() + "/KestelManual.html");
  EXPECT_EQ(LocalHelpPagePath(151), ManualFolder() + "/Manual/Help151.shtml");
  EXPECT_EQ(OnlineHelpAddress(5003), std::string(kSite) + "5003");
}

TEST_F(HelpPages, TheMenusSwitchesToggleTheirBitsAndMarksAndOpenNothing) {
  HelpOptions() = 0;
  const struct {
    UINT command;
    uint8_t options;
  } steps[] = {{1575, kHelpOptionTags},
               {1576, kHelpOptionTags | kHelpOptionLocalManual},
               {1575, kHelpOptionLocalManual},
               {1576, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(DispatchMenuCommandId(step.command));
    EXPECT_EQ(HelpOptions(), step.options);
    EXPECT_EQ(Checked(kMenuHelp, kHelpItemTags), (step.options & kHelpOptionTags) != 0);
    EXPECT_EQ(Checked(kMenuHelp, kHelpItemLocalManual), (step.options & kHelpOptionLocalManual) != 0);
  }
  EXPECT_TRUE(opened_.empty());
  // The options byte is the settings block's, which the preferences keep.
  EXPECT_EQ(&HelpOptions(), &gSettingsBlock[kSettingHelpPage]);
  ASSERT_TRUE(DispatchMenuCommandId(1573));
  EXPECT_EQ(opened_, std::vector<std::string>{kSite});
}

TEST_F(HelpPages, TheHelpCommandOpensTheFrontWindowsPage) {
  OpenHelpForFrontWindow();
  EXPECT_TRUE(opened_.empty()) << "no window, no page";
  const struct {
    int16_t kind;
    int32_t page;
  } cases[] = {{kKindSections, 5003},  {kKindTracks, 5004},  {kKindGraphicEditor, 5005}, {kKindNotePad, 5019},
               {kKindMarkers, 5009},   {kKindKeyboard, 5025}, {kKindGenerator, 5018}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    opened_.clear();
    MakeWindow(c.kind);
    OpenHelpForFrontWindow();
    EXPECT_EQ(opened_, std::vector<std::string>{OnlineHelpAddress(c.page)});
  }
}

}  // namespace
