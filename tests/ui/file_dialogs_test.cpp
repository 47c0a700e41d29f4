// The standard open and save dialogs: the filters the file types give, the
// proposed name, where the dialog starts, and what a choice, a cancel and a
// failing dialog leave behind. The chooser hook answers in place of the user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "docs/companion_files.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/dialogs/dialog.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/file_dialogs.h"

namespace {

// Runs RunFileDialog against a scripted chooser and checks both ends of the call: the request that
// reaches the chooser, and the reply, status and modal flag left to the caller. AnswerChoosers
// installs a hook that copies the request into an Asked record and gives back a fixed path. The
// fixture owns that record and removes the hooks in TearDown. A hook has to be in place before
// RunFileDialog is called, and the record is read after it returns.
struct Asked {
  ChooserRequest request;
  int count = 0;
};

// Answers every chooser with the path (empty: cancel) and keeps what it was asked.
void AnswerChoosers(Asked* asked, std::string path, uint32_t filterIndex = 0) {
  // The path and the index are captured by value because the hook outlives this call. The record
  // is captured as a bare pointer, so it must live until the hook is replaced or cleared.
  WinSetChooserHook([asked, path, filterIndex](const ChooserRequest& request, ChooserAnswer* answer) {
    asked->request = request;
    ++asked->count;
    answer->chosen = !path.empty();
    answer->path = path;
    answer->filterIndex = filterIndex;
    return true;
  });
}

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("file_dialogs");
    // The flag is a global shared by the tests, so each starts from zero.
    gModalActive = 0;
  }
  void TearDown() override {
    // The installed lambdas point into the fixture or into a test's locals, so they must not stay
    // behind once those are gone.
    WinSetChooserHook(nullptr);
    WinSetModalHook(nullptr);
  }
  std::string folder_;
  Asked asked_;
};

// Flattens the list to "name=patterns|" per filter, so that one string comparison covers the
// names, the patterns and their order. An empty list gives an empty string.
std::string Describe(const std::vector<ChooserFilter>& filters) {
  std::string text;
  for (const ChooserFilter& filter : filters) text += filter.name + "=" + filter.patterns + "|";
  return text;
}

TEST_F(FileDialogs, FiltersFollowTheOfferedTypes) {
  struct Case {
    std::vector<OSType> types;
    int16_t count;  // -1: every file
    uint8_t save;
    const char* filters;
    // Counted from one: the MIDI case expects 2, the All Files entry.
    uint32_t filterIndex;
    // Follows the first offered type with its trailing space dropped, "KRT " giving "KRT", even
    // where another filter is preselected. It is empty when every file is offered.
    const char* extension;
  };
  const Case cases[] = {
      {{FourCC("BYSQ"), FourCC("BSEQ")}, 2, 1,
       "Kestel File=*.bysq;*.ksd;*.bndl;*.bnd|Kestel Stationery File=*.ksd|", 1, "BYSQ"},
      {{FourCC("BYSQ"), FourCC("****")}, 2, 0, "Kestel File=*.bysq|All Files=*.*|", 1, "BYSQ"},
      {{FourCC("Midi"), FourCC("TEXT")}, 2, 0, "Kestel MIDI File=*.mid;*.midi;*.kar|All Files=*.*|", 2, "Midi"},
      {{FourCC("KRT ")}, 1, 1, "Arpeggiator File=*.krt|Selected Arpeggiator Only=*.krt|", 1, "KRT"},
      {{FourCC("KRT ")}, 1, 0, "Arpeggiator File=*.krt|", 1, "KRT"},
      {{FourCC("BNDL")}, 1, 1, "Kestel Bundle File=*.bndl;*.bnd|Kestel Compacted Bundle File=*.bndl;*.bnd|", 1, "BNDL"},
      {{FourCC("MooV")}, 1, 1, "QuickTime Movie=*.mov|QuickTime Movie w/Alternate Audio File=*.mov|", 1, "MooV"},
      {{FourCC("AIFF"), FourCC("WAVE"), FourCC("caff")}, 3, 0,
       "Audio Interchange File Format=*.aif;*.aiff|Wave Audio File=*.wav|Core Audio File Format=*.caf|", 1, "AIFF"},
      {{FourCC("KDRM")}, 1, 1, "Kestel Drum Set=*.kdrm|", 1, "KDRM"},
      {{FourCC("xyz ")}, 1, 0, "xyz=*.xyz|", 1, "xyz"},
      {{FourCC("BYSQ")}, -1, 0, "All Files=*.*|", 1, ""},
  };
  for (const Case& c : cases) {
    // Cancelling is enough here, since the hook keeps the request whatever it answers.
    AnswerChoosers(&asked_, "");
    FileReply reply{};
    // The count travels apart from the array, which lets the last case pass one type together with
    // -1.
    RunFileDialog(c.types.data(), c.count, nullptr, nullptr, &reply, nullptr, c.save);
    const std::string what = c.filters;
    EXPECT_EQ(asked_.request.kind, c.save ? ChooserKind::kSaveFile : ChooserKind::kOpenFile) << what;
    EXPECT_EQ(Describe(asked_.request.filters), c.filters);
    EXPECT_EQ(asked_.request.filterIndex, c.filterIndex) << what;
    EXPECT_EQ(asked_.request.defaultExtension, c.extension) << what;
    // Masked to the one flag, so that other flags in the request do not matter.
    EXPECT_EQ(asked_.request.flags & OFN_OVERWRITEPROMPT, c.save ? OFN_OVERWRITEPROMPT : 0u) << what;
  }
}

TEST_F(FileDialogs, TheProposedNameLosesWhatNoFileNameHoldsAndTheDialogStartsBesideTheStartFile) {
  AnswerChoosers(&asked_, "");
  const OSType types[] = {FourCC("BYSQ")};
  FileReply reply{};
  const FileSpec start = SpecOfPath(folder_ + "/Old Song.bysq");
  RunFileDialog(types, 1, P("Save as:").data(), P("a<b>c:d\"e/f\\g|h?i*j.bysq").data(), &reply, &start, 1);
  // Nine characters are replaced, one underscore for each, so the length stays the same and the
  // extension survives.
  EXPECT_EQ(asked_.request.defaultName, "a_b_c_d_e_f_g_h_i_j.bysq");
  EXPECT_EQ(asked_.request.title, "Save as:");
  EXPECT_EQ(asked_.request.initialFolder, folder_);

  // A start spec that names a folder is used as it stands; its parent is not taken.
  const FileSpec folder = SpecOfPath(folder_);
  RunFileDialog(types, 1, nullptr, nullptr, &reply, &folder, 0);
  EXPECT_EQ(asked_.request.initialFolder, folder_);
}

TEST_F(FileDialogs, AChoiceFillsTheReplyAndTheCurrentFolderStays) {
  // A Win32 file dialog can move the process's current directory to the chosen file's folder, so
  // the directory is noted before the call.
  const std::string before = std::filesystem::current_path();
  const OSType types[] = {FourCC("BYSQ"), FourCC("BSEQ")};
  FileReply reply{};
  // Neither 0 nor 1, so a restored flag can be told from one merely cleared or left set.
  gModalActive = 4;
  WinSetChooserHook([this](const ChooserRequest&, ChooserAnswer* answer) {
    // Checked inside the hook, the one moment at which the dialog counts as open.
    EXPECT_EQ(gModalActive, 1);
    answer->chosen = true;
    answer->path = folder_ + "/Chosen.ksd";
    answer->filterIndex = 2;
    return true;
  });
  EXPECT_EQ(RunFileDialog(types, 2, nullptr, nullptr, &reply, nullptr, 1), noErr);
  EXPECT_EQ(reply.good, 1);
  // The spec's name carries the full path, not just the last part.
  EXPECT_EQ(Text(reply.spec.name), folder_ + "/Chosen.ksd");
  // EXPECT_EQ takes references, which cannot bind to a packed member, hence the copy.
  const int32_t filterIndex = reply.filterIndex;  // a packed field
  // The chooser counts filters from one and the reply from zero, so the answer 2 comes back as 1.
  EXPECT_EQ(filterIndex, 1);
  EXPECT_EQ(gModalActive, 4);
  EXPECT_EQ(std::filesystem::current_path(), before);

  // Cancelled: nothing chosen, the status says so and the flag is back.
  AnswerChoosers(&asked_, "");
  // The reply still says good from the choice above, so the cancel has to clear it.
  EXPECT_EQ(RunFileDialog(types, 2, nullptr, nullptr, &reply, nullptr, 0), kErrUserCanceled);
  EXPECT_EQ(reply.good, 0);
  EXPECT_EQ(gModalActive, 4);
  gModalActive = 0;
}

TEST_F(FileDialogs, AFailingDialogIsShownWithItsErrorAndCountsAsCancelled) {
  std::vector<std::string> boxes;
  WinSetModalHook([&boxes](const ModalRequest& request, intptr_t* answer) {
    boxes.push_back(std::string(request.caption) + ": " + request.text);
    *answer = IDOK;
    return true;
  });
  // A path longer than the dialog's buffer makes the system dialog fail.
  AnswerChoosers(&asked_, folder_ + "/" + std::string(5000, 'n'));
  const OSType types[] = {FourCC("BYSQ")};
  FileReply reply{};
  EXPECT_EQ(RunFileDialog(types, 1, nullptr, nullptr, &reply, nullptr, 0), kErrUserCanceled);
  EXPECT_EQ(reply.good, 0);
  // Comparing the whole list also proves that just one box was shown.
  EXPECT_EQ(boxes, std::vector<std::string>{std::string(gAppName) + ": Common Dialog Error # 0x3003"});

  // A path the dialog takes but no file spec holds.
  boxes.clear();
  // The spec's name is Pascal text, whose length byte reaches 255 at most, so 300 letters cannot
  // fit.
  AnswerChoosers(&asked_, folder_ + "/" + std::string(300, 'n'));
  EXPECT_EQ(RunFileDialog(types, 1, nullptr, nullptr, &reply, nullptr, 0), kErrPathTooLong);
  EXPECT_EQ(reply.good, 0);
  // This failure is told by its own status alone, without a box.
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
