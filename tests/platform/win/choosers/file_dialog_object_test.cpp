/*
 * Tests the COM-style file dialog object, which here serves only to pick folders. Pick goes
 * through the whole sequence, from creating the object through title, option and start folder to
 * Show and the result, and turns the outcome into a string that the tests compare. The answer
 * comes from a chooser hook or from a scripted key press, either of which must be set up before
 * Pick, as Show returns only when the choice is made. The last test covers the calls that must be
 * refused.
 */
#include "platform/win/choosers/file_dialog_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/chooser_script.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"

namespace {

// The first call only measures, counting the closing null because the length given is -1; the
// second converts, and the null is then dropped. "abc" measures 4 and ends as 3 units. Even an
// empty text measures 1, so there is always a first element to point at.
std::u16string Wide(const std::string& text) {
  std::u16string wide(size_t(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0)), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], int32_t(wide.size()));
  wide.pop_back();
  return wide;
}

// A path that does not fit in MAX_PATH bytes makes the conversion return 0 and comes back as an
// empty string.
std::string Narrow(const WCHAR* wide) {
  char text[MAX_PATH];
  return WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, MAX_PATH, nullptr, nullptr) > 0 ? text : "";
}

class FileDialogObjectTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    root_ = MakeTestFolder("picker");
    for (const char* folder : {"/Songs", "/Zeta"}) ASSERT_EQ(mkdir((root_ + folder).c_str(), 0755), 0);
    owner_ = Frame(50, 50, 700, 600);
  }
  void TearDown() override {
    WinSetChooserHook(nullptr);
    WinTest::TearDown();
  }

  // Picks a folder as the program does: title, pick-folders option, the
  // start folder parsed by the desktop folder; the path chosen, or the
  // failing result as text.
  std::string Pick(const std::string& start) {
    IFileOpenDialog* dialog = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                               reinterpret_cast<void**>(&dialog)),
              S_OK);
    // EXPECT_EQ records a failure but goes on, and ASSERT_EQ cannot be used in a function that
    // returns a value, so the null pointer is caught here.
    if (dialog == nullptr) return "no dialog";
    dialog->SetTitle(Wide("Select VST Plug-ins Path").c_str());
    uint32_t options = 0;
    dialog->GetOptions(&options);
    // Adds to the options already set instead of replacing them.
    dialog->SetOptions(options | FOS_PICKFOLDERS);
    IShellFolder* desktop = nullptr;
    EXPECT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    PIDLIST_ABSOLUTE list = nullptr;
    // If the start cannot be parsed, no folder is set and the dialog is shown without one.
    if (desktop->ParseDisplayName(owner_, nullptr, Wide(start).c_str(), nullptr, &list, nullptr) == S_OK) {
      IShellItem* folder = nullptr;
      EXPECT_EQ(SHCreateItemFromIDList(list, IID_IShellItem, reinterpret_cast<void**>(&folder)), S_OK);
      dialog->SetFolder(folder);
      // Pick gives up its reference and the id list before Show, so the dialog has to keep hold of
      // the folder itself.
      folder->Release();
      CoTaskMemFree(list);
    }
    desktop->Release();
    std::string chosen;
    const HRESULT shown = dialog->Show(owner_);
    IShellItem* result = nullptr;
    // The result is asked for only after Show succeeded.
    if (shown == S_OK && dialog->GetResult(&result) == S_OK) {
      WCHAR* path = nullptr;
      EXPECT_EQ(result->GetDisplayName(SIGDN_FILESYSPATH, &path), S_OK);
      chosen = Narrow(path);
      // The caller owns the returned string; Narrow has already copied it.
      CoTaskMemFree(path);
      result->Release();
    } else {
      chosen = shown == kHresultCancelled ? "cancelled" : "failed";
    }
    dialog->Release();
    return chosen;
  }

  std::string root_;
  HWND owner_ = 0;
};

TEST_F(FileDialogObjectTest, TheHookAnswersAndSeesTheTitleAndStart) {
  struct Case {
    ChooserAnswer answer;
    std::string chosen;
  };
  // The relative answer is resolved against the start folder: Songs/../Zeta becomes Zeta under the
  // root.
  const Case cases[] = {{{true, "../Zeta", 0, {}, 0}, root_ + "/Zeta"}, {{false, "", 0, {}, 0}, "cancelled"}};
  for (const Case& entry : cases) {
    ChooserRequest asked;
    WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
      asked = request;
      *answer = entry.answer;
      return true;
    });
    EXPECT_EQ(Pick(root_ + "/Songs"), entry.chosen);
    EXPECT_EQ(asked.kind, ChooserKind::kFolder);
    EXPECT_EQ(asked.title, "Select VST Plug-ins Path");
    EXPECT_EQ(asked.initialFolder, root_ + "/Songs");
    EXPECT_TRUE(asked.flags & FOS_PICKFOLDERS);
  }
}

TEST_F(FileDialogObjectTest, ScriptedInputPicksAFolder) {
  struct Case {
    const char* what;
    int32_t key;
    std::string chosen;
  };
  // Enter is pressed with nothing selected, so the start folder itself is the choice.
  const Case cases[] = {{"Enter chooses the folder shown", VK_RETURN, root_}, {"Escape cancels", VK_ESCAPE, "cancelled"}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    WinInputReset();
    WhenChooserShows(owner_, [&](HWND) { ChooserScript().Key(entry.key); });
    EXPECT_EQ(Pick(root_), entry.chosen);
  }
}

TEST_F(FileDialogObjectTest, RefusesWhatItDoesNotOffer) {
  void* object = nullptr;
  // An arbitrary class id that matches no class on offer.
  const GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IShellItem, &object),
            E_NOINTERFACE);
  // Checked after both failed calls, since neither may hand out an object.
  EXPECT_EQ(object, nullptr);
  IFileOpenDialog* dialog = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                             reinterpret_cast<void**>(&dialog)),
            S_OK);
  EXPECT_EQ(dialog->Show(owner_), E_NOTIMPL);  // only folders are picked
  IShellItem* result = nullptr;
  // A Show that failed leaves no result to fetch.
  EXPECT_EQ(dialog->GetResult(&result), E_UNEXPECTED);
  dialog->Release();
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  PIDLIST_ABSOLUTE list = nullptr;
  EXPECT_EQ(desktop->ParseDisplayName(0, nullptr, Wide(root_ + "/missing").c_str(), nullptr, &list, nullptr),
            kHresultFileNotFound);
  // With no list handed out, there is nothing to free.
  EXPECT_EQ(list, nullptr);
  desktop->Release();
}

}  // namespace
