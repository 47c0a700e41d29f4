// The Windows menu lists the plug-in editor windows open, after its own
// items, titled like the windows, in the order they were opened, rebuilt
// when a window is made or goes; choosing an item shows its window again.
// Under a private Xvfb, read back from the X server, with the tests' own
// CLAP plug-in, whose gui answers as an X11 editor: the menu lists and
// shows windows, whatever the editors in them draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/status.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_instance.h"
#include "tests/plugins/editor_window_fixture.h"
#include "tests/support/x11_queries.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/plugins/plugin_menus.h"

// SDL, Xlib and the plug-in's drawing libraries keep memory to the end of
// the process without a pointer the leak checker can follow.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

class PluginWindowMenu : public EditorWindowFixture {
 protected:
  void SetUp() override {
    EditorWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The menu's own items before the editors'.
    menu_ = CreatePopupMenu();
    for (int16_t item = 1; item < kFirstEditorWindowItem; ++item)
      AppendMenu(menu_, MF_STRING, UINT(100 + item), ("Window " + std::to_string(item)).c_str());
  }
  void TearDown() override {
    if (menu_ != 0) DestroyMenu(menu_);
    EditorWindowFixture::TearDown();
  }

  static PluginInstance* MakeNamed(const char* name) {
    PluginInstance* head = MakeWithPlainGui();
    if (head != nullptr) std::snprintf(head->name, sizeof head->name, "%s", name);
    return head;
  }
  std::string ItemText(int16_t item) const {
    Str255 text{};
    GetMenuItemPString(menu_, item, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  static bool Mapped(const PluginInstance* instance) {
    const PluginWindowPlacement* placement = FindPluginEditorWindow(instance);
    const std::optional<XWindowFacts> facts = placement != nullptr ? QueryXWindow(placement->window.id) : std::nullopt;
    return facts.has_value() && facts->mapped;
  }

  HMENU menu_ = 0;
};

TEST_F(PluginWindowMenu, TheMenuListsTheOpenEditorsAndShowsTheOneChosen) {
  TakePluginWindowsChanged();
  PluginInstance* first = MakeNamed("Comp A");
  PluginInstance* second = MakeNamed("Comp B");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(OpenPluginEditorWindow(first, 0), noErr);
  ASSERT_EQ(OpenPluginEditorWindow(second, 0), noErr);
  RebuildPluginWindowMenuItems(menu_);
  ASSERT_EQ(GetMenuItemCount(menu_), kFirstEditorWindowItem + 1);
  EXPECT_EQ(ItemText(kFirstEditorWindowItem - 1), "Window 19") << "the menu's own items stay";
  EXPECT_EQ(ItemText(kFirstEditorWindowItem), "Comp A");
  EXPECT_EQ(ItemText(kFirstEditorWindowItem + 1), "Comp B");

  // The second editor hidden, then chosen from the menu: shown again.
  HidePluginEditorWindow(second);
  ServicePluginEditorWindows();
  EXPECT_FALSE(Mapped(second));
  ShowPluginWindowForItem(int16_t(kFirstEditorWindowItem + 1), 0);
  ServicePluginEditorWindows();
  EXPECT_TRUE(Mapped(second));
  EXPECT_TRUE(Mapped(first));
  // An item past the editors, or one of the menu's own, shows nothing.
  ShowPluginWindowForItem(int16_t(kFirstEditorWindowItem + 2), 0);
  ShowPluginWindowForItem(3, 0);
  const PluginWindowPlacement* record = FindPluginEditorWindow(first);
  EXPECT_EQ(SelectPluginWindowMenuItem(int16_t(kFirstEditorWindowItem + 2), &record), kErrParam);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(SelectPluginWindowMenuItem(int16_t(kFirstEditorWindowItem + 1), &record), noErr);
  EXPECT_EQ(record, FindPluginEditorWindow(second));

  // The first one closed: the list follows at the next rebuild.
  ClosePluginEditorWindow(first);
  RebuildPluginWindowMenuItems(menu_);
  ASSERT_EQ(GetMenuItemCount(menu_), kFirstEditorWindowItem);
  EXPECT_EQ(ItemText(kFirstEditorWindowItem), "Comp B");
  // Nothing changed since: the menu is left as it is.
  DeleteMenuItemsFrom(menu_, int16_t(kFirstEditorWindowItem - 1));
  RebuildPluginWindowMenuItems(menu_);
  EXPECT_EQ(GetMenuItemCount(menu_), kFirstEditorWindowItem - 1);

  ClosePluginEditorWindow(second);
  ReleasePluginInstance(first);
  ReleasePluginInstance(second);
}

}  // namespace
