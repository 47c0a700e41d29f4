// The ShellChooser dialog answered like a user: it says how many plug-ins
// the library holds, lists their names in order with the first chosen,
// and answers the index picked on OK and -1 on Cancel, whatever was picked.
#include "windows/plugins/plugin_chooser_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui/dialog_fixture.h"
#include "ui/dialog_items.h"

namespace {

constexpr int16_t kChooserDialog = 5066;
constexpr int32_t kTextItem = 3, kComboItem = 4;

using PluginChooserDialog = DialogFixture;

TEST_F(PluginChooserDialog, TheNamesAreListedAndThePickedIndexAnsweredOnOk) {
  char names[3][kPluginChooserNameLimit] = {};
  const char* const given[] = {"Alpha", "Beta Synth", "Gamma"};
  for (int32_t i = 0; i < 3; ++i) std::snprintf(names[i], kPluginChooserNameLimit, "%s", given[i]);
  struct Case {
    const char* what;
    int32_t button;
    int32_t picked;  // -1: the first, as shown
    int32_t want;
  };
  const Case cases[] = {
      {"OK keeps the first", IDOK, -1, 0},
      {"OK with the second picked", IDOK, 1, 1},
      {"Cancel with the third picked", IDCANCEL, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    std::vector<std::string> listed;
    int32_t shown = -2;
    AnswerLiveDialog(kChooserDialog, [&](HWND dialog) {
      text = DialogItemText(dialog, kTextItem);
      listed = ComboBoxItems(dialog, kComboItem);
      shown = GetDialogPopupIndex(dialog, kComboItem);
      if (c.picked >= 0) SetDialogPopupIndex(dialog, kComboItem, c.picked);
      return c.button;
    });
    EXPECT_EQ(RunPluginChooser(names, 3), c.want);
    StopAnsweringDialogs();
    EXPECT_EQ(text, "This file is a container for 3 plugins. Please choose the one to load.");
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "Beta Synth", "Gamma"}));
    EXPECT_EQ(shown, 0);
  }
}

}  // namespace
