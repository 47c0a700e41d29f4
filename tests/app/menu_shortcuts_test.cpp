// The Edit menu's shortcut texts the undo store keeps for its Undo and Redo
// items: from the tab on, at most 15 characters, nothing without a tab.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_bar.h"
#include "app/program_shell.h"
#include "tests/support/pascal_text.h"
#include "ui/toolkit/menu_helpers.h"

namespace {

TEST(MenuShortcuts, TheTextFromTheTabOnAtMostFifteenCharacters) {
  const HMENU saved = GetMenuHandle(kMenuEdit);
  const HMENU edit = CreatePopupMenu();
  for (const char* text : {"&Undo\t Ctrl+Z", "Redo\t Ctrl+Shift+Z", "Long\t Ctrl+Alt+Shift+Q", "Cut", "\tTab first"})
    AppendMenu(edit, MF_STRING, 1, text);
  SetMenuHandle(kMenuEdit, edit);
  const struct {
    int16_t item;
    std::string text;
  } cases[] = {
      {1, "\t Ctrl+Z"},
      {2, "\t Ctrl+Shift+Z"},
      {3, "\t Ctrl+Alt+Shif"},  // cut at 15
      {4, ""},
      {5, "\tTab first"},
      {6, ""},  // no such item
      {0, ""},
  };
  for (const auto& c : cases) {
    uint8_t out[16];
    std::fill(out, out + sizeof out, uint8_t('x'));
    ReadMenuShortcutText(c.item, out);
    EXPECT_EQ(Text(out), c.text) << "item " << c.item;
    EXPECT_LE(out[0], kMenuShortcutLength);
  }
  SetMenuHandle(kMenuEdit, 0);
  uint8_t out[16] = {5};
  ReadMenuShortcutText(1, out);
  EXPECT_EQ(out[0], 0) << "no Edit menu";
  SetMenuHandle(kMenuEdit, saved);
  DestroyMenu(edit);
}

}  // namespace
