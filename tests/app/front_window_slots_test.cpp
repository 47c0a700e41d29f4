// What the shell answers the lower layers about the front window and the
// menus once it has filled their slots: the kind of the window in front,
// and the Edit menu's Undo item naming the step an edit took.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_bar.h"
#include "app/wiring.h"
#include "core/ui_hooks.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/win/manager/menu.h"
#include "tests/app/menu_fixture.h"
#include "ui/shell_commands.h"

namespace {

class FrontWindowSlots : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    WireApp();
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    MenuFixture::TearDown();
  }

  static std::string EditItem(int16_t item) {
    char text[256] = {};
    GetMenuString(GetMenuHandle(kMenuEdit), UINT(item - 1), text, int32_t(sizeof text), MF_BYPOSITION);
    return text;
  }
};

TEST_F(FrontWindowSlots, TheKindOfTheWindowInFront) {
  EXPECT_EQ(gUserInterface.GetFrontWindowKind(), 0);  // no window yet
  MakeWindow(kKindTracks);
  EXPECT_EQ(gUserInterface.GetFrontWindowKind(), kKindTracks);
  MakeWindow(kKindMarkers);
  EXPECT_EQ(gUserInterface.GetFrontWindowKind(), kKindMarkers);
  // The Note Pad in front makes its text the target of the edit commands.
  MakeWindow(kKindNotePad);
  EXPECT_EQ(gUserInterface.GetFrontWindowKind(), kKindNotePad);
  int16_t kind = 0;
  GetTextEditTarget(&kind);
  EXPECT_EQ(kind, 3);
}

TEST_F(FrontWindowSlots, TheUndoItemNamesTheStepTaken) {
  ASSERT_EQ(AllocUndoStore(4), noErr);
  ASSERT_NE(BeginUndoRecord(), nullptr);
  SetCurrentUndoKind(kUndoKindImport);
  EXPECT_EQ(EditItem(kEditUndoItem).rfind("Undo Import", 0), 0u) << EditItem(kEditUndoItem);
  SetCurrentUndoKind(kUndoKindDrag);
  EXPECT_EQ(EditItem(kEditUndoItem).rfind("Undo Drag", 0), 0u) << EditItem(kEditUndoItem);
}

}  // namespace
