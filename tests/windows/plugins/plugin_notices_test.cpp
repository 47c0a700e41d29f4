// The plug-in host's warnings and question as the message boxes the user
// sees: each kind of warning with its title and icon (an urgent one kept in
// front of every window), and the question whether a song keeps a plug-in,
// whose No is the answer to remove it.
#include "windows/plugins/plugin_notices.h"

#include <gtest/gtest.h>

#include <string>

#include "docs/companion_files.h"
#include "platform/win/dialogs/dialog.h"

namespace {

struct Shown {
  int32_t count = 0;
  std::string text;
  std::string caption;
  UINT type = 0;
};

// Message boxes answered with `answer`, the last one kept in *shown.
void AnswerMessageBoxes(Shown* shown, intptr_t answer) {
  WinSetModalHook([shown, answer](const ModalRequest& request, intptr_t* given) {
    if (request.templateId != 0) return false;
    ++shown->count;
    shown->text = request.text != nullptr ? request.text : "";
    shown->caption = request.caption != nullptr ? request.caption : "";
    shown->type = request.type;
    *given = answer;
    return true;
  });
}

TEST(PluginNotices, EachWarningShowsWithItsTitleAndIcon) {
  struct Case {
    PluginWarning how;
    std::string caption;
    UINT type;
  };
  const Case cases[] = {
      {PluginWarning::kNotice, gAppName, MB_OK | MB_ICONWARNING},
      {PluginWarning::kUrgent, gAppName, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL},
      {PluginWarning::kError, "Warning", MB_OK | MB_ICONERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.how));
    Shown shown;
    AnswerMessageBoxes(&shown, IDOK);
    ShowPluginWarning("Something went wrong", c.how);
    WinSetModalHook(nullptr);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.text, "Something went wrong");
    EXPECT_EQ(shown.caption, c.caption);
    EXPECT_EQ(shown.type, c.type);
  }
}

TEST(PluginNotices, TheQuestionIsAnsweredNoOnlyByNo) {
  for (const intptr_t answer : {IDYES, IDNO}) {
    Shown shown;
    AnswerMessageBoxes(&shown, answer);
    EXPECT_EQ(AnswerPluginQuestionNo("Keep reference?"), answer == IDNO);
    WinSetModalHook(nullptr);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.text, "Keep reference?");
    EXPECT_EQ(shown.caption, "Error");
    EXPECT_EQ(shown.type, UINT(MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL));
  }
}

}  // namespace
