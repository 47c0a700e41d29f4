/*
 * Runs ChooseColor by two routes: a chooser hook that gives the answer itself, and scripted mouse
 * and key input that works the dialog. The fixture's record_ carries the call in and the chosen
 * colour out, and it points at custom_, so colours added in the dialog show up in that array. For
 * the scripted route WhenChooserShows has to be armed before ChooseColor, because the call returns
 * only once the dialog has ended; the callback runs in between, reads the dialog and queues the
 * input.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/chooser_script.h"
#include "tests/support/dialog_text_fit.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// The three channels differ, so a swap of red, green and blue would show; the red field is later
// expected to read "10".
constexpr COLORREF kStart = RGB(10, 20, 30);

class ColourChooserTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    owner_ = Frame(50, 50, 700, 600);
    // Each place gets its own index as red, so a colour tells which place it came from: place 5 is
    // RGB(5, 0, 0), place 0 is black.
    for (size_t index = 0; index < custom_.size(); ++index) custom_[index] = RGB(uint8_t(index), 0, 0);
    record_.lStructSize = sizeof record_;
    record_.hwndOwner = owner_;
    record_.rgbResult = kStart;
    record_.lpCustColors = custom_.data();
    record_.Flags = CC_RGBINIT | CC_FULLOPEN;
  }
  void TearDown() override {
    // The hooks capture locals of a test by reference, so none may stay set once the test body has
    // ended.
    WinSetChooserHook(nullptr);
    WinTest::TearDown();
  }

  // The middle of a cell of a swatch grid of the given columns and rows.
  static POINT Cell(HWND dialog, int32_t id, int32_t columns, int32_t rows, int32_t index) {
    // A client rectangle starts at 0, 0, so right and bottom are the width and height. With 8
    // columns, index 9 gives column 1 (9 % 8) and row 1 (9 / 8).
    RECT client;
    GetClientRect(GetDlgItem(dialog, id), &client);
    const int32_t width = client.right / columns, height = client.bottom / rows;
    return {(index % columns) * width + width / 2, (index / columns) * height + height / 2};
  }
  // Replaces a field's number by typing.
  static void TypeField(ChooserScript& script, HWND dialog, int32_t id, const char* number) {
    // The click gives the field the focus and End puts the caret behind the last digit; three
    // Backspaces then clear the longest value a channel can have, 255.
    script.ClickItem(dialog, id);
    script.Key(VK_END);
    for (int32_t times = 0; times < 3; ++times) script.Key(VK_BACK);
    script.Type(number);
  }

  HWND owner_ = 0;
  std::array<COLORREF, 16> custom_{};
  CHOOSECOLOR record_{};
};

TEST_F(ColourChooserTest, TheHookAnswersAndSeesTheStartAndTheCustomColours) {
  struct Case {
    uint32_t flags;
    ChooserAnswer answer;
    COLORREF asked;  // the starting colour the hook sees
    bool result;
    COLORREF after;
  };
  const Case cases[] = {
      {CC_RGBINIT | CC_FULLOPEN, {true, "", 0, {}, RGB(200, 100, 50)}, kStart, true, RGB(200, 100, 50)},
      {0, {true, "", 0, {}, RGB(1, 2, 3)}, 0, true, RGB(1, 2, 3)},  // without CC_RGBINIT it starts at black
      {CC_RGBINIT, {false, "", 0, {}, RGB(1, 2, 3)}, kStart, false, kStart},
  };
  for (const Case& entry : cases) {
    // An accepted answer overwrites rgbResult, so the start is set again for each case.
    record_.rgbResult = kStart;
    record_.Flags = entry.flags;
    ChooserRequest asked;
    WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
      asked = request;
      *answer = entry.answer;
      return true;
    });
    EXPECT_EQ(ChooseColor(&record_), entry.result);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(asked.kind, ChooserKind::kColour);
    EXPECT_EQ(asked.colour, entry.asked);
    EXPECT_EQ(asked.flags, entry.flags);
    EXPECT_EQ(asked.customColours, custom_);
    // The refused case also carries RGB(1, 2, 3) in its answer; the record must still hold kStart.
    EXPECT_EQ(record_.rgbResult, entry.after);
  }
}

TEST_F(ColourChooserTest, ScriptedInputPicksTypesAndKeepsCustomColours) {
  struct Case {
    const char* what;
    std::function<void(ChooserScript&, HWND)> script;
    bool result;
    COLORREF after;
    COLORREF firstCustom;  // custom place 0 afterwards
  };
  const Case cases[] = {
      {"a basic colour clicked",
       [](ChooserScript& script, HWND dialog) {
         // Index 8 + 1 is the second cell of the second row, away from the first row and column,
         // so mixing up rows and columns would pick another colour.
         script.ClickIn(GetDlgItem(dialog, kColourBasicId), Cell(dialog, kColourBasicId, 8, 6, 8 + 1));
         script.Key(VK_RETURN);
       },
       true, RGB(255, 128, 0), RGB(0, 0, 0)},
      {"typed fields added to the custom colours",
       [](ChooserScript& script, HWND dialog) {
         TypeField(script, dialog, kColourRedId, "12");
         TypeField(script, dialog, kColourGreenId, "300");  // kept to 255
         TypeField(script, dialog, kColourBlueId, "7");
         script.ClickItem(dialog, kColourAddId);
         script.ClickItem(dialog, IDOK);
       },
       true, RGB(12, 255, 7), RGB(12, 255, 7)},
      {"a custom colour clicked",
       [](ChooserScript& script, HWND dialog) {
         script.ClickIn(GetDlgItem(dialog, kColourCustomId), Cell(dialog, kColourCustomId, 8, 2, 5));
         script.Key(VK_RETURN);
       },
       true, RGB(5, 0, 0), RGB(0, 0, 0)},
      {"Escape cancels, a colour added stays",
       [](ChooserScript& script, HWND dialog) {
         // The colour is added before Escape: the custom place keeps it although the call fails
         // and rgbResult stays at kStart.
         script.ClickIn(GetDlgItem(dialog, kColourBasicId), Cell(dialog, kColourBasicId, 8, 6, 0));
         script.ClickItem(dialog, kColourAddId);
         script.Key(VK_ESCAPE);
       },
       false, kStart, RGB(255, 127, 127)},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    // When a script closes the chooser itself, its final Escape is left over and must not reach
    // the next case's dialog.
    WinInputReset();
    record_.rgbResult = kStart;
    for (size_t index = 0; index < custom_.size(); ++index) custom_[index] = RGB(uint8_t(index), 0, 0);
    std::string red;
    // Starts with one entry, so the check for no misfits fails if the callback never runs.
    std::vector<Misfit> misfits{{0, "", "the chooser never came up"}};
    WhenChooserShows(owner_, [&](HWND dialog) {
      misfits = MeasureDialogTexts(dialog);
      char text[16];
      GetDlgItemText(dialog, kColourRedId, text, int32_t(sizeof text));
      red = text;
      // Made only here because its steps are timed from the moment of its construction, which must
      // not lie before the dialog is up.
      ChooserScript script;
      entry.script(script, dialog);
      script.Key(VK_ESCAPE);  // ends a chooser that failed to
    });
    EXPECT_EQ(ChooseColor(&record_), entry.result);
    EXPECT_EQ(red, "10");  // the fields start at the caller's colour
    EXPECT_TRUE(misfits.empty()) << Describe(misfits);  // every text whole
    EXPECT_EQ(record_.rgbResult, entry.after);
    EXPECT_EQ(custom_[0], entry.firstCustom);
    EXPECT_EQ(custom_[15], RGB(15, 0, 0));
  }
}

TEST_F(ColourChooserTest, TheDefinitionOpensOnlyWhenAskedOrAllowed) {
  struct Case {
    uint32_t flags;
    bool fieldsAtFirst;
    bool defineEnabled;
  };
  // The define button is usable only with no flag: CC_FULLOPEN already shows the fields, and
  // CC_PREVENTFULLOPEN forbids them.
  const Case cases[] = {{CC_FULLOPEN, true, false}, {0, false, true}, {CC_PREVENTFULLOPEN, false, false}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.flags);
    WinInputReset();
    record_.Flags = entry.flags;
    bool fields = false, defineEnabled = false;
    WhenChooserShows(owner_, [&](HWND dialog) {
      fields = IsWindowVisible(GetDlgItem(dialog, kColourRedId));
      defineEnabled = IsWindowEnabled(GetDlgItem(dialog, kColourDefineId));
      ChooserScript script;
      script.ClickItem(dialog, kColourDefineId);
      script.Key(VK_ESCAPE);
    });
    EXPECT_FALSE(ChooseColor(&record_));
    EXPECT_EQ(fields, entry.fieldsAtFirst);
    EXPECT_EQ(defineEnabled, entry.defineEnabled);
  }
}

}  // namespace
