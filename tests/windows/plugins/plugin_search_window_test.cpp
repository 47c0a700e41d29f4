// The "Searching For Matching Plug-In..." window: it opens over the frame,
// shows the candidate tried, lets a Cancel pressed meanwhile run when the
// search steps on (raising gStopPluginSearch), and goes with the search.
#include "windows/plugins/plugin_search_window.h"

#include <gtest/gtest.h>

#include "core/pascal_strings.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_references.h"
#include "tests/ui/dialog_fixture.h"

namespace {

constexpr int32_t kSearchNameItem = 4;
constexpr int32_t kSearchTextItem = 1581;

// The open search window, or 0.
HWND FindSearchWindow() {
  for (HWND window = GetTopWindow(0); window != 0; window = GetWindow(window, GW_HWNDNEXT))
    if (GetDlgItem(window, kSearchTextItem) != 0) return window;
  return 0;
}

using PluginSearchWindow = DialogFixture;

TEST_F(PluginSearchWindow, ShowsTheCandidateSeesACancelAndGoesWithTheSearch) {
  gStopPluginSearch = false;
  BeginPluginSearchWindow(4);
  const HWND window = FindSearchWindow();
  ASSERT_NE(window, HWND(0));
  ShowPluginSearchCandidate(CStringToPascal("First"), true);
  EXPECT_EQ(DialogItemText(window, kSearchNameItem), "First");

  // The Cancel waits among the pending messages until the search steps on.
  PostMessage(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(window, IDCANCEL)));
  EXPECT_FALSE(gStopPluginSearch);
  StepPluginSearchWindow(0);
  EXPECT_TRUE(gStopPluginSearch);

  EndPluginSearchWindow();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(FindSearchWindow(), HWND(0));
  gStopPluginSearch = false;
}

}  // namespace
