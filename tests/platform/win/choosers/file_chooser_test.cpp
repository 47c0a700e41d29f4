/*
 * Tests GetOpenFileName and GetSaveFileName on a small folder tree made on disk for each test. The
 * choice comes either from a chooser hook, with no dialog shown, or from input queued by gOnShow,
 * which ShowHook calls while the dialog is being set up. Message boxes the chooser raises are
 * answered by a modal hook. Every case calls Reset first and StartIn after it, since Reset clears
 * the start folder, and then changes single fields of record_. Results are read back from the
 * record and its buffer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/time.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/chooser_script.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/test_env.h"

namespace {

// Pairs of a name and a pattern, each closed by a null; the written last null and the literal's
// own one form the empty string that ends the list. Filter indexes count from 1: 1 is MIDI, 2 is
// Text, 3 is All Files.
constexpr char kFilters[] = "MIDI Files\0*.mid\0Text\0*.txt\0All Files\0*.*\0";

// Runs when the chooser is initialised, with the chooser's dialog.
std::function<void(HWND)> gOnShow;
HWND gInitDoneFrom = 0;  // the dialog that said it was set up

// The record takes a plain function pointer, which cannot capture anything, so the tests talk to
// it through the two globals. The window passed in is the hook's child dialog; the chooser is its
// parent.
uintptr_t ShowHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG && gOnShow) gOnShow(GetParent(child));
  // lParam points to an OFNOTIFY only for WM_NOTIFY, so the message is tested before the cast is
  // used.
  if (message == WM_NOTIFY && reinterpret_cast<const OFNOTIFY*>(lParam)->hdr.code == CDN_INITDONE)
    gInitDoneFrom = reinterpret_cast<const OFNOTIFY*>(lParam)->hdr.hwndFrom;
  return 0;
}

std::vector<std::string> ListTexts(HWND dialog) {
  std::vector<std::string> texts;
  const HWND list = GetDlgItem(dialog, kChooserListId);
  const auto count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    // LB_GETTEXT also writes a closing null that LB_GETTEXTLEN does not count. For "alpha.mid" the
    // buffer gets 10 bytes and is then cut back to the 9 copied.
    std::string text(size_t(SendMessage(list, LB_GETTEXTLEN, WPARAM(row), 0)) + 1, '\0');
    text.resize(size_t(SendMessage(list, LB_GETTEXT, WPARAM(row), LPARAM(&text[0]))));
    texts.push_back(text);
  }
  return texts;
}

std::string ItemText(HWND dialog, int32_t id) {
  char text[512];
  GetDlgItemText(dialog, id, text, int32_t(sizeof text));
  return text;
}

class FileChooserTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    root_ = MakeTestFolder("choosers");
    // The folders come first, as one of the files below is written into Songs.
    for (const char* folder : {"/Songs", "/Zeta"}) ASSERT_EQ(mkdir((root_ + folder).c_str(), 0755), 0);
    // The names test the listing: Beta.MID must match *.mid despite its case, and .hidden.mid
    // appears in none of the expected lists, not even under All Files.
    for (const char* file : {"/alpha.mid", "/Beta.MID", "/notes.txt", "/.hidden.mid", "/Songs/take1.kst"})
      WriteFileBytes(root_ + file, "x");
    Reset();
  }
  void TearDown() override {
    WinSetChooserHook(nullptr);
    WinSetModalHook(nullptr);
    // Its closures refer to locals of the finished test.
    gOnShow = nullptr;
    WinTest::TearDown();
  }

  // A fresh record, buffer and script for each case of a table.
  void Reset() {
    WinInputReset();
    WinSetChooserHook(nullptr);
    WinSetModalHook(nullptr);
    gOnShow = nullptr;
    // The filler makes every stray write visible, while the null at the start still gives the
    // chooser an empty name.
    std::memset(buffer_, '#', sizeof buffer_);
    buffer_[0] = '\0';
    record_ = OPENFILENAME{};
    record_.lStructSize = sizeof record_;
    record_.lpstrFilter = kFilters;
    record_.nFilterIndex = 1;
    record_.lpstrFile = buffer_;
    // Less than the real size of the array, so a write past the stated limit lands in the 16 spare
    // bytes instead of other members.
    record_.nMaxFile = kBufferSize;
    record_.lpstrInitialDir = nullptr;
    // OFN_ENABLEHOOK makes lpfnHook take effect, and OFN_EXPLORER gives it the child dialog and
    // the WM_NOTIFY messages ShowHook relies on.
    record_.Flags = OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_EXPLORER;
    record_.lpfnHook = ShowHook;
  }

  void StartIn(const std::string& folder) {
    // The record holds only a pointer, and callers pass temporaries such as root_ + entry.start,
    // so the text is kept in a member that lives through the call.
    initialDir_ = folder;
    record_.lpstrInitialDir = initialDir_.c_str();
  }

  static constexpr uint32_t kBufferSize = 400;
  std::string root_, initialDir_;
  char buffer_[kBufferSize + 16];  // bytes past nMaxFile stay as they are
  OPENFILENAME record_{};
};

TEST_F(FileChooserTest, TheHookAnswersAndTheRecordTellsTheChoice) {
  struct Case {
    bool save;
    uint32_t filterIndex;
    const char* defaultExtension;
    ChooserAnswer answer;
    bool result;
    std::string path;  // under the root
    uint32_t filterAfter;
  };
  // In an answer the number after the path is the filter chosen: 0 leaves the record's index as it
  // was, while the 3 in the second case replaces the record's 1.
  const Case cases[] = {
      {false, 1, nullptr, {true, "alpha.mid", 0, {}, 0}, true, "/alpha.mid", 1},
      {false, 1, nullptr, {true, "Songs/take1.kst", 3, {}, 0}, true, "/Songs/take1.kst", 3},
      // A name without an extension takes the filter's, or the default one.
      {true, 2, "mid", {true, "new", 0, {}, 0}, true, "/new.txt", 2},
      {true, 3, "mid", {true, "new", 0, {}, 0}, true, "/new.mid", 3},
      {true, 3, nullptr, {true, "new", 0, {}, 0}, true, "/new", 3},
      // A file to open that exists without an extension is that file; a
      // name that names none takes the extension, a file to save always.
      {false, 3, "mid", {true, "take2", 0, {}, 0}, true, "/take2", 3},
      {false, 3, "mid", {true, "take3", 0, {}, 0}, true, "/take3.mid", 3},
      {true, 3, "mid", {true, "take2", 0, {}, 0}, true, "/take2.mid", 3},
      {false, 1, nullptr, {false, "", 0, {}, 0}, false, "", 1},
  };
  // Exists without an extension, which sets the "take2" cases apart from "take3", a file that is
  // never made.
  WriteFileBytes(root_ + "/take2", "x");
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.answer.path);
    Reset();
    StartIn(root_);
    std::strcpy(buffer_, "draft.mid");
    record_.nFilterIndex = entry.filterIndex;
    record_.lpstrDefExt = entry.defaultExtension;
    record_.lpstrTitle = "Import MIDI File";
    char title[64] = "";
    record_.lpstrFileTitle = title;
    record_.nMaxFileTitle = sizeof title;
    ChooserRequest asked{};
    WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
      asked = request;
      *answer = entry.answer;
      return true;
    });
    const bool chosen = entry.save ? GetSaveFileName(&record_) : GetOpenFileName(&record_);
    EXPECT_EQ(chosen, entry.result);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(asked.kind, entry.save ? ChooserKind::kSaveFile : ChooserKind::kOpenFile);
    EXPECT_EQ(asked.title, "Import MIDI File");
    EXPECT_EQ(asked.initialFolder, root_);
    EXPECT_EQ(asked.defaultName, "draft.mid");
    EXPECT_EQ(asked.filterIndex, entry.filterIndex);
    ASSERT_EQ(asked.filters.size(), 3u);
    EXPECT_EQ(asked.filters[1].name, "Text");
    EXPECT_EQ(asked.filters[1].patterns, "*.txt");
    EXPECT_EQ(asked.flags, record_.Flags);
    // This can be asked of the whole desktop because the fixture creates no window of its own.
    EXPECT_EQ(GetTopWindow(0), 0u);  // no dialog was shown
    // After a cancel the buffer must still hold the proposed name; the checks below apply only to
    // a choice.
    if (!entry.result) {
      EXPECT_STREQ(buffer_, "draft.mid");
      continue;
    }
    const std::string path = root_ + entry.path;
    EXPECT_EQ(std::string(buffer_), path);
    EXPECT_EQ(record_.nFilterIndex, entry.filterAfter);
    const std::string name = path.substr(path.rfind('/') + 1);
    // Offsets count from the start of the path. For "/t/new.txt" the name starts at 10 - 7 = 3 and
    // the extension, behind its dot, at 3 + 3 + 1 = 7. Without a dot the extension offset is the
    // path's length, where the closing null stands.
    EXPECT_EQ(record_.nFileOffset, path.size() - name.size());
    const size_t dot = name.rfind('.');
    EXPECT_EQ(record_.nFileExtension, dot == std::string::npos ? path.size() : path.size() - name.size() + dot + 1);
    EXPECT_EQ(std::string(title), name);
  }
}

TEST_F(FileChooserTest, APathThatDoesNotFitWritesOnlyTheSizeItNeeds) {
  const std::string longName(300, 'n');
  // The limit must hold whether the name comes from the hook or is typed into the dialog.
  for (const bool viaHook : {true, false}) {
    SCOPED_TRACE(viaHook);
    Reset();
    StartIn(root_);
    record_.nMaxFile = 64;
    if (viaHook) {
      WinSetChooserHook([&](const ChooserRequest&, ChooserAnswer* answer) {
        *answer = ChooserAnswer{true, longName + ".mid", 0, {}, 0};
        return true;
      });
    } else {
      WinSetChooserHook(nullptr);
      gOnShow = [&](HWND) {
        ChooserScript script;
        script.Type(longName + ".mid");
        script.Key(VK_RETURN);
      };
    }
    EXPECT_FALSE(GetSaveFileName(&record_));
    // The error code tells this failure from a cancel, which also returns false but leaves the
    // code at 0.
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    uint16_t needed = 0;
    // The size comes back as a 16-bit number in the first two bytes; it is copied out because a
    // char array need not be aligned for a uint16_t.
    std::memcpy(&needed, buffer_, sizeof needed);
    // Folder, slash, 300 letters, the 4 of ".mid" and the closing null: root_.size() + 306.
    EXPECT_EQ(needed, root_.size() + 1 + longName.size() + 4 + 1);
    // Everything after the two size bytes must still be filler, so no part of the path was
    // written, even inside the limit.
    for (size_t at = 2; at < sizeof buffer_; ++at) ASSERT_EQ(buffer_[at], '#') << at;
  }
}

TEST_F(FileChooserTest, TheListShowsTheFolderThroughTheChosenFilter) {
  struct Case {
    uint32_t filterIndex;
    std::vector<std::string> shown;
  };
  // Folders are listed first whatever the filter. Files follow without regard to case: by plain
  // byte order Beta.MID would come before alpha.mid.
  const Case cases[] = {{1, {"Songs", "Zeta", "alpha.mid", "Beta.MID"}},
                        {2, {"Songs", "Zeta", "notes.txt"}},
                        {3, {"Songs", "Zeta", "alpha.mid", "Beta.MID", "notes.txt"}}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.filterIndex);
    Reset();
    StartIn(root_);
    // No such file exists; the name must be offered in the name field and still be in the buffer
    // after the cancel.
    std::strcpy(buffer_, "proposal.mid");
    record_.nFilterIndex = entry.filterIndex;
    std::vector<std::string> shown;
    std::string path, name, filter;
    HWND shownDialog = 0;
    gInitDoneFrom = 0;
    // The dialog's texts have to be read in here, since the dialog is over by the time the call
    // returns.
    gOnShow = [&](HWND dialog) {
      shownDialog = dialog;
      shown = ListTexts(dialog);
      path = ItemText(dialog, kChooserPathId);
      name = ItemText(dialog, kChooserNameId);
      filter = ItemText(dialog, kChooserFilterId);
      ChooserScript().Key(VK_ESCAPE);
    };
    EXPECT_FALSE(GetOpenFileName(&record_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(shown, entry.shown);
    // The notification must name the chooser itself, the same window ShowHook finds as the parent
    // of its child.
    EXPECT_EQ(gInitDoneFrom, shownDialog);
    EXPECT_EQ(path, root_);
    EXPECT_EQ(name, "proposal.mid");
    EXPECT_EQ(filter, std::string(entry.filterIndex == 1 ? "MIDI Files" : entry.filterIndex == 2 ? "Text" : "All Files"));
    EXPECT_STREQ(buffer_, "proposal.mid");
  }
}

TEST_F(FileChooserTest, ScriptedInputWalksTheFoldersAndChooses) {
  struct Case {
    const char* what;
    std::string start;  // under the root
    uint32_t filterIndex;
    std::function<void(ChooserScript&, HWND)> script;
    std::string chosen;  // under the root
    uint32_t filterAfter;
  };
  const Case cases[] = {
      {"a typed name takes the default extension", "", 1,
       [](ChooserScript& script, HWND) {
         // Nothing is clicked first, so the name field must have the focus when the dialog opens.
         script.Type("alpha");
         script.Key(VK_RETURN);
       },
       "/alpha.mid", 1},
      {"a double-clicked folder opens and a picked file is chosen", "", 3,
       [](ChooserScript& script, HWND dialog) {
         script.ClickRow(dialog, kChooserListId, 0, true);  // Songs
         // Both clicks go to the same spot, but ChooserScript keeps them further apart than the
         // double-click time, so this one counts as a new single click.
         script.ClickRow(dialog, kChooserListId, 0);        // take1.kst, once Songs is shown
         script.Key(VK_RETURN);
       },
       "/Songs/take1.kst", 3},
      {"Enter on a folder in the list opens it", "", 3,
       [](ChooserScript& script, HWND dialog) {
         script.ClickRow(dialog, kChooserListId, 0);  // Songs
         script.Key(VK_RETURN);
         script.Key(VK_DOWN);  // take1.kst
         script.Key(VK_RETURN);
       },
       "/Songs/take1.kst", 3},
      {"a typed folder name opens the folder", "", 3,
       [](ChooserScript& script, HWND) {
         script.Type("Songs");
         script.Key(VK_RETURN);
         // Typed without clearing "Songs" first; the path expected comes out only if the new text
         // does not join the old.
         script.Type("take1.kst");
         script.Key(VK_RETURN);
       },
       "/Songs/take1.kst", 3},
      {"Backspace in the list goes up", "/Songs", 3,
       [](ChooserScript& script, HWND dialog) {
         // Puts the focus in the list, so that Backspace goes up a folder instead of editing the
         // name.
         script.ClickRow(dialog, kChooserListId, 0);
         script.Key(VK_BACK);
         // Songs has a single row while the script is being written, so ClickRow cannot find row 4
         // and places the click four row heights below row 0.
         script.ClickRow(dialog, kChooserListId, 4);  // notes.txt after Songs, Zeta, alpha.mid and Beta.MID
         script.Key(VK_RETURN);
       },
       "/notes.txt", 3},
      {"the filter chosen from its menu shows its files", "", 1,
       [](ChooserScript& script, HWND dialog) {
         // Must be set before the click below opens the menu; 2 picks the second filter, Text.
         WinMenuAnswerNextPopup(2);
         script.ClickItem(dialog, kChooserFilterId);
         // Row 2 is still alpha.mid when the click is placed; by the time it is played the new
         // filter has put notes.txt there.
         script.ClickRow(dialog, kChooserListId, 2);  // notes.txt after Songs and Zeta
         script.Key(VK_RETURN);
       },
       "/notes.txt", 2},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    Reset();
    StartIn(root_ + entry.start);
    record_.nFilterIndex = entry.filterIndex;
    record_.lpstrDefExt = "mid";
    // Added to the flags Reset has just set, so this has to follow it.
    record_.Flags |= OFN_FILEMUSTEXIST;
    gOnShow = [&](HWND dialog) {
      ChooserScript script;
      entry.script(script, dialog);
      script.Key(VK_ESCAPE);  // ends a chooser that failed to
    };
    // True also shows that the script closed the chooser by itself, because the spare Escape would
    // have made the call fail.
    EXPECT_TRUE(GetOpenFileName(&record_));
    EXPECT_EQ(std::string(buffer_), root_ + entry.chosen);
    EXPECT_EQ(record_.nFilterIndex, entry.filterAfter);
  }
}

TEST_F(FileChooserTest, OpeningAMissingFileAndReplacingAFileAsk) {
  struct Case {
    bool save;
    const char* typed;
    int32_t reply;  // to the message box
    bool chosen;
    const char* question;
  };
  // The missing-file box can only be acknowledged, and the dialog stays open after it; the replace
  // question lets Yes through and returns to the dialog on No.
  const Case cases[] = {
      {false, "missing.mid", IDOK, false, "missing.mid\nFile not found.\nCheck the file name and try again."},
      {true, "alpha.mid", IDNO, false, "alpha.mid already exists.\nDo you want to replace it?"},
      {true, "alpha.mid", IDYES, true, "alpha.mid already exists.\nDo you want to replace it?"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.question);
    Reset();
    StartIn(root_);
    record_.Flags |= entry.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
    std::vector<std::string> asked;
    // Answers the message box in place of a user and keeps its text.
    WinSetModalHook([&](const ModalRequest& request, intptr_t* answer) {
      asked.push_back(request.text);
      *answer = entry.reply;
      return true;
    });
    gOnShow = [&](HWND) {
      ChooserScript script;
      script.Type(entry.typed);
      script.Key(VK_RETURN);
      script.Key(VK_ESCAPE);  // taken only when the dialog stays
    };
    const bool chosen = entry.save ? GetSaveFileName(&record_) : GetOpenFileName(&record_);
    EXPECT_EQ(chosen, entry.chosen);
    // Compares the whole list, so a question asked twice, or not at all, fails too.
    EXPECT_EQ(asked, std::vector<std::string>{entry.question});
    if (entry.chosen) EXPECT_EQ(std::string(buffer_), root_ + "/" + entry.typed);
    else EXPECT_STREQ(buffer_, "");
  }
}

}  // namespace
