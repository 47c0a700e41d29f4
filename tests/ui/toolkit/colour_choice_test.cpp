// The program's colour chooser: the run's custom colours, the colour written
// back only when the user confirms.
#include "ui/toolkit/colour_choice.h"

#include <gtest/gtest.h>

#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/chooser_script.h"
#include "tests/platform/win/win_fixture.h"

namespace {

class ColourChoiceTest : public WinTest {
 protected:
  void TearDown() override {
    WinSetChooserHook(nullptr);
    WinTest::TearDown();
  }
};

TEST_F(ColourChoiceTest, CustomColoursLastForTheRunAndCancelKeepsTheColour) {
  const HWND owner = Frame(50, 50, 700, 600);
  // The user adds the starting colour to the custom colours and confirms.
  WhenChooserShows(owner, [](HWND dialog) {
    ChooserScript script;
    script.ClickItem(dialog, kColourAddId);
    script.Key(VK_RETURN);
    script.Key(VK_ESCAPE);  // ends a chooser that failed to
  });
  Rgb8 colour{40, 50, 60};
  EXPECT_TRUE(ChooseColorRgb(owner, &colour));
  EXPECT_EQ(colour.red, 40);
  EXPECT_EQ(colour.blue, 60);

  struct Case {
    ChooserAnswer answer;
    bool result;
    uint8_t red, green, blue;
  };
  const Case cases[] = {{{false, "", 0, {}, RGB(1, 2, 3)}, false, 40, 50, 60},
                        {{true, "", 0, {}, RGB(1, 2, 3)}, true, 1, 2, 3}};
  for (const Case& entry : cases) {
    ChooserRequest asked;
    WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
      asked = request;
      *answer = entry.answer;
      return true;
    });
    colour = Rgb8{40, 50, 60};
    EXPECT_EQ(ChooseColorRgb(owner, &colour), entry.result);
    EXPECT_EQ(colour.red, entry.red);
    EXPECT_EQ(colour.green, entry.green);
    EXPECT_EQ(colour.blue, entry.blue);
    EXPECT_EQ(asked.customColours[0], RGB(40, 50, 60));
    EXPECT_EQ(asked.colour, RGB(40, 50, 60));
    EXPECT_EQ(asked.flags & (CC_RGBINIT | CC_FULLOPEN), CC_RGBINIT | CC_FULLOPEN);
  }
}

}  // namespace
