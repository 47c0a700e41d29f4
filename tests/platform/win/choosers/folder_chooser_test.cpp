/*
 * Runs the folder chooser through SHBrowseForFolder, once with a hook answering in its place and
 * several times with scripted input. A test builds a Callback and passes it to Browse, whose
 * BROWSEINFO hands it to BrowseCallback; that function sets the start folder, runs the test's
 * script and records selection changes. The chosen item list then becomes a path, which is
 * compared with folders made under root_. The last test gives SHGetPathFromIDList malformed lists
 * directly, without a dialog.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/chooser_script.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"

namespace {

// What the callback saw, and where it starts the chooser.
struct Callback {
  std::string start;
  std::vector<std::string> changes;
  std::function<void(HWND)> onStart;
};

// Gets the Callback back from data, the value Browse puts in BROWSEINFO after the function. The
// start folder is selected before onStart runs, so a script acts on a list that already shows it.
// A selection without a path is recorded as "?".
int32_t BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
  auto* seen = reinterpret_cast<Callback*>(data);
  if (message == BFFM_INITIALIZED) {
    if (!seen->start.empty()) SendMessage(dialog, BFFM_SETSELECTION, 1, LPARAM(seen->start.c_str()));
    if (seen->onStart) seen->onStart(dialog);
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH];
    seen->changes.push_back(SHGetPathFromIDList(reinterpret_cast<const ITEMIDLIST*>(lParam), path) ? path : "?");
  }
  return 0;
}

class FolderChooserTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    root_ = MakeTestFolder("folders");
    // The order matters: mkdir makes one level only, so Songs must exist before Songs/Deep.
    for (const char* folder : {"/Songs", "/Songs/Deep", "/Zeta"}) ASSERT_EQ(mkdir((root_ + folder).c_str(), 0755), 0);
    // A plain file among the folders; the row numbers the scripts click, 0 for Songs and 1 for
    // Zeta, count folders only.
    WriteFileBytes(root_ + "/notes.txt", "x");
    owner_ = Frame(50, 50, 700, 600);
  }
  void TearDown() override {
    // The hook's lambda holds references to locals of the test body, which are gone by now, so it
    // must not stay installed.
    WinSetChooserHook(nullptr);
    WinTest::TearDown();
  }

  // Runs the chooser; the chosen path, "" on cancel.
  std::string Browse(Callback* callback, std::string* displayName = nullptr) {
    // The filler text shows whether the chooser wrote the name: after a cancel it must still read
    // "unchanged".
    char name[MAX_PATH] = "unchanged";
    BROWSEINFO info{owner_, nullptr, name, "Select VST Plug-ins Path", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE,
                    BrowseCallback, LPARAM(callback), 0};
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
    if (displayName != nullptr) *displayName = name;
    char path[MAX_PATH] = "";
    const bool hasPath = SHGetPathFromIDList(chosen, path);
    // The returned list is the caller's to free, and only after its path has been read. On a
    // cancel it is null, which CoTaskMemFree ignores.
    CoTaskMemFree(chosen);
    return hasPath ? path : "";
  }

  std::string root_;
  HWND owner_ = 0;
};

TEST_F(FolderChooserTest, TheHookAnswersAndSeesWhereTheCallbackStartsIt) {
  struct Case {
    ChooserAnswer answer;
    std::string chosen;  // under the root, or none
    std::string name;
  };
  const Case cases[] = {{{true, "Songs", 0, {}, 0}, "/Songs", "Songs"},
                        {{true, "Songs/Deep/..", 0, {}, 0}, "/Songs", "Songs"},
                        {{false, "", 0, {}, 0}, "", "unchanged"}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.answer.path);
    ChooserRequest asked;
    WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
      asked = request;
      *answer = entry.answer;
      return true;
    });
    Callback callback{root_, {}, nullptr};
    std::string name;
    EXPECT_EQ(Browse(&callback, &name), entry.chosen.empty() ? "" : root_ + entry.chosen);
    EXPECT_EQ(name, entry.name);
    EXPECT_EQ(asked.kind, ChooserKind::kFolder);
    EXPECT_EQ(asked.title, "Select VST Plug-ins Path");
    // This folder can only come from BrowseCallback's BFFM_SETSELECTION, so the callback has to
    // run before the hook is asked.
    EXPECT_EQ(asked.initialFolder, root_);
    EXPECT_EQ(asked.flags, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
    EXPECT_EQ(GetActiveWindow(), owner_);
  }
}

TEST_F(FolderChooserTest, ScriptedInputWalksTheFoldersAndChooses) {
  struct Case {
    const char* what;
    std::string start;  // under the root
    std::function<void(ChooserScript&, HWND)> script;
    std::string chosen;  // under the root; none for a cancel
  };
  const Case cases[] = {
      {"Enter with nothing selected chooses the folder shown", "", [](ChooserScript& script, HWND) { script.Key(VK_RETURN); },
       ""},
      {"a double-clicked folder opens", "",
       [](ChooserScript& script, HWND dialog) {
         script.ClickRow(dialog, kChooserListId, 0, true);  // Songs
         script.Key(VK_RETURN);
       },
       "/Songs"},
      {"OK chooses the folder selected", "",
       [](ChooserScript& script, HWND dialog) {
         script.ClickRow(dialog, kChooserListId, 1);  // Zeta
         script.ClickItem(dialog, IDOK);
       },
       "/Zeta"},
      {"Backspace goes up", "/Songs/Deep",
       [](ChooserScript& script, HWND) {
         script.Key(VK_BACK);
         script.Key(VK_BACK);
         script.Key(VK_RETURN);
       },
       ""},
      {"Escape cancels", "", [](ChooserScript& script, HWND) { script.Key(VK_ESCAPE); }, "-"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    // A case may finish before its closing Escape is used; the reset keeps that key from
    // cancelling the next chooser.
    WinInputReset();
    Callback callback{root_ + entry.start, {}, [&](HWND dialog) {
                        ChooserScript script;
                        entry.script(script, dialog);
                        script.Key(VK_ESCAPE);  // ends a chooser that failed to
                      }};
    // "-" marks a cancel because an empty string already means the root itself.
    EXPECT_EQ(Browse(&callback), entry.chosen == "-" ? "" : root_ + entry.chosen);
  }
}

TEST_F(FolderChooserTest, TheCallbackHearsTheSelection) {
  Callback callback{root_, {}, [](HWND dialog) {
                      ChooserScript script;
                      script.ClickRow(dialog, kChooserListId, 1);  // Zeta
                      script.Key(VK_ESCAPE);
                    }};
  EXPECT_EQ(Browse(&callback), "");
  // back() on an empty vector is undefined, so the test stops here if nothing was heard.
  ASSERT_FALSE(callback.changes.empty());
  EXPECT_EQ(callback.changes.back(), root_ + "/Zeta");
}

TEST_F(FolderChooserTest, AnItemListWithoutAFittingPathGivesNone) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  };
  // An entry begins with a two-byte size that counts itself: 6 covers the size and "abcd", leaving
  // no room for a NUL. The final two zeros end the list.
  std::vector<uint8_t> unended{6, 0, 'a', 'b', 'c', 'd', 0, 0};
  // Two size bytes, MAX_PATH characters, a NUL and the two-byte end mark. With its NUL the path
  // needs MAX_PATH + 1 bytes, one more than the buffer holds.
  std::vector<uint8_t> tooLong(2 + MAX_PATH + 1 + 2, 'x');
  const auto longBytes = uint16_t(2 + MAX_PATH + 1);
  std::memcpy(tooLong.data(), &longBytes, 2);
  tooLong[2 + MAX_PATH] = 0;
  tooLong[2 + MAX_PATH + 1] = tooLong[2 + MAX_PATH + 2] = 0;
  const Case cases[] = {{"no NUL inside the entry", unended}, {"a path of MAX_PATH characters", tooLong},
                        {"an empty list", {0, 0}}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    char path[MAX_PATH];
    // Filled first, so the zero checked below proves that a failed call still empties the buffer.
    std::memset(path, '#', sizeof path);
    EXPECT_FALSE(SHGetPathFromIDList(reinterpret_cast<const ITEMIDLIST*>(entry.block.data()), path));
    EXPECT_EQ(path[0], '\0');
  }
}

}  // namespace
