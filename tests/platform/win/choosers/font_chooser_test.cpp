/*
 * Runs ChooseFont on a LOGFONT and CHOOSEFONT that the fixture sets to the same start for each
 * test, then checks what comes back in both. One test has a hook answer in the dialog's place; the
 * others register a function with WhenChooserShows before the call, and it reads the lists or
 * queues input while ChooseFont is still running. Results are copied into locals of the test,
 * because the dialog is gone once the call returns. Each script ends with Escape, so a chooser
 * that stays open is cancelled and the test does not hang.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/chooser_script.h"
#include "tests/support/dialog_text_fit.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// Reads the rows of a list box in the order shown, so an index into the result is also a row
// number for ClickRow.
std::vector<std::string> ListTexts(HWND dialog, int32_t id) {
  std::vector<std::string> texts;
  const HWND list = GetDlgItem(dialog, id);
  for (LRESULT row = 0; row < SendMessage(list, LB_GETCOUNT, 0, 0); ++row) {
    // LB_GETTEXTLEN leaves out the NUL that LB_GETTEXT writes, hence the extra byte; the resize
    // then cuts it off.
    std::string text(size_t(SendMessage(list, LB_GETTEXTLEN, WPARAM(row), 0)) + 1, '\0');
    text.resize(size_t(SendMessage(list, LB_GETTEXT, WPARAM(row), LPARAM(&text[0]))));
    texts.push_back(text);
  }
  return texts;
}

class FontChooserTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    owner_ = Frame(50, 50, 700, 600);
    // Comes after the frame is made, since Reset copies owner_ into the record.
    Reset();
  }
  void TearDown() override {
    WinSetChooserHook(nullptr);
    WinSetModalHook(nullptr);
    WinTest::TearDown();
  }
  // The list font as the program seeds it: Tahoma at 11 points, bold.
  void Reset() {
    WinInputReset();
    font_ = LOGFONT{};
    std::strcpy(font_.lfFaceName, "Tahoma");
    // A negative height means character height without leading. At 96 dpi, 11 * 96 / 72 gives 14
    // in whole numbers, so the height is -14.
    font_.lfHeight = -(11 * GetDeviceCaps(0, LOGPIXELSY) / 72);
    font_.lfWeight = FW_BOLD;
    record_ = CHOOSEFONT{};
    record_.lStructSize = sizeof record_;
    record_.hwndOwner = owner_;
    record_.lpLogFont = &font_;
    // CF_INITTOLOGFONTSTRUCT makes the chooser begin with font_, and CF_LIMITSIZE makes nSizeMin
    // and nSizeMax count.
    record_.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
    record_.nSizeMin = 1;
    record_.nSizeMax = 20;
    record_.rgbColors = RGB(0, 0, 128);
  }

  HWND owner_ = 0;
  LOGFONT font_{};
  CHOOSEFONT record_{};
};

TEST_F(FontChooserTest, TheHookAnswersAndTheLogicalFontTellsTheChoice) {
  struct Case {
    uint32_t extraFlags;
    ChooserAnswer answer;
    bool result;
    int32_t height;
    uint8_t underline;
    COLORREF colour;
    uint16_t fontType;
  };
  FontChoice mono{"DejaVu Sans Mono", 12, FW_BOLD, true, true, false, RGB(255, 0, 0)};
  FontChoice plain{"Courier New", 9, FW_NORMAL, false, true, true, RGB(0, 128, 0)};
  // Heights are for 96 dpi: 12 points give -16 and 9 give -12. The cancelled row keeps the seeded
  // -14, the navy colour and a font type of 0.
  const Case cases[] = {
      {CF_EFFECTS, {true, "", 0, mono, 0}, true, -16, 1, RGB(255, 0, 0), BOLD_FONTTYPE | ITALIC_FONTTYPE | SCREEN_FONTTYPE},
      // Without effects the underline and the colour are not the dialog's to change.
      {0, {true, "", 0, plain, 0}, true, -12, 0, RGB(0, 0, 128), REGULAR_FONTTYPE | SCREEN_FONTTYPE},
      {CF_EFFECTS, {false, "", 0, mono, 0}, false, -14, 0, RGB(0, 0, 128), 0},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.answer.font.face);
    // An accepted choice overwrites font_ and record_, so each case starts afresh; the extra flag
    // goes in afterwards, as Reset sets Flags anew.
    Reset();
    record_.Flags |= entry.extraFlags;
    ChooserRequest asked;
    WinSetChooserHook([&](const ChooserRequest& request, ChooserAnswer* answer) {
      asked = request;
      *answer = entry.answer;
      return true;
    });
    EXPECT_EQ(ChooseFont(&record_), entry.result);
    EXPECT_EQ(asked.kind, ChooserKind::kFont);
    EXPECT_EQ(asked.font.face, "Tahoma");
    // 14 pixels are 10.5 points at 96 dpi, so getting 11 back needs rounding; cutting off the
    // fraction would give 10.
    EXPECT_EQ(asked.font.points, 11);
    EXPECT_EQ(asked.font.weight, FW_BOLD);
    EXPECT_EQ(asked.sizeMax, 20);
    EXPECT_EQ(asked.flags, record_.Flags);
    EXPECT_EQ(font_.lfHeight, entry.height);
    EXPECT_EQ(font_.lfUnderline, entry.underline);
    EXPECT_EQ(record_.rgbColors, entry.colour);
    EXPECT_EQ(record_.nFontType, entry.fontType);
    if (!entry.result) {
      EXPECT_STREQ(font_.lfFaceName, "Tahoma");
      continue;
    }
    EXPECT_STREQ(font_.lfFaceName, entry.answer.font.face.c_str());
    EXPECT_EQ(font_.lfWeight, entry.answer.font.weight);
    EXPECT_EQ(font_.lfItalic, entry.answer.font.italic ? 1 : 0);
    // iPointSize counts tenths of a point: 12 points give 120.
    EXPECT_EQ(record_.iPointSize, entry.answer.font.points * 10);
  }
}

TEST_F(FontChooserTest, ShowsTheCallersFontAndTheSizesWithinItsLimits) {
  std::string family, style, size;
  std::vector<std::string> sizes;
  // Starts with one misfit, so the check at the end fails if the function below never runs.
  std::vector<Misfit> misfits{{0, "", "the chooser never came up"}};
  WhenChooserShows(owner_, [&](HWND dialog) {
    misfits = MeasureDialogTexts(dialog);
    const auto selected = [&](int32_t id) {
      const auto row = SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0);
      // LB_GETCURSEL is negative when no row is selected; "none" then shows in the failure instead
      // of a bad index.
      return row < 0 ? std::string("none") : ListTexts(dialog, id)[size_t(row)];
    };
    family = selected(kFontFamilyListId);
    style = selected(kFontStyleListId);
    size = selected(kFontSizeListId);
    sizes = ListTexts(dialog, kFontSizeListId);
    ChooserScript().Key(VK_ESCAPE);
  });
  EXPECT_FALSE(ChooseFont(&record_));
  EXPECT_EQ(family, "Tahoma");
  EXPECT_EQ(style, "Bold");
  EXPECT_EQ(size, "11");
  EXPECT_EQ(sizes, (std::vector<std::string>{"8", "9", "10", "11", "12", "14", "16", "18", "20"}));
  EXPECT_STREQ(font_.lfFaceName, "Tahoma");
  // Every text of the chooser shows whole.
  EXPECT_TRUE(misfits.empty()) << Describe(misfits);
}

TEST_F(FontChooserTest, ScriptedInputChoosesFamilyStyleSizeAndEffects) {
  // Read from the list itself, as the installed families differ between machines.
  std::string firstC;  // the first family beginning with C, which typing "c" selects
  WhenChooserShows(owner_, [&](HWND dialog) {
    for (const std::string& name : ListTexts(dialog, kFontFamilyListId))
      if (firstC.empty() && (name[0] == 'C' || name[0] == 'c')) firstC = name;
    ChooserScript script;
    // Typing has to come first, because the later clicks move the focus away from the family list.
    script.Type("c");  // the family list has the focus at first
    script.ClickRow(dialog, kFontStyleListId, 1);  // Italic
    // Counts from 0 in 8, 9, 10, 11, 12, 14, so row 5 is 14 points and iPointSize becomes 140.
    script.ClickRow(dialog, kFontSizeListId, 5);   // 14
    script.ClickItem(dialog, kFontUnderlineId);
    // Set before the click that opens the colour menu, so the answer is waiting when the popup
    // asks for it.
    WinMenuAnswerNextPopup(10);  // Red
    script.ClickItem(dialog, kFontColourId);
    script.Key(VK_RETURN);
    script.Key(VK_ESCAPE);  // ends a chooser that failed to
  });
  record_.Flags |= CF_EFFECTS;
  ASSERT_TRUE(ChooseFont(&record_));
  EXPECT_STREQ(font_.lfFaceName, firstC.c_str());
  // The seeded font is bold; the plain Italic row must bring the weight back to normal as well.
  EXPECT_EQ(font_.lfWeight, FW_NORMAL);
  EXPECT_EQ(font_.lfItalic, 1);
  EXPECT_EQ(record_.iPointSize, 140);
  EXPECT_EQ(font_.lfUnderline, 1);
  EXPECT_EQ(font_.lfStrikeOut, 0);
  EXPECT_EQ(record_.rgbColors, RGB(255, 0, 0));
}

TEST_F(FontChooserTest, ASizeOutsideTheLimitsIsRefused) {
  // At 96 dpi, 48 * 72 / 96 = 36.
  font_.lfHeight = -48;  // 36 points, above the limit of 20
  std::vector<std::string> asked;
  // Answers the message box with OK, so the refusal does not wait for a user, and keeps its text
  // for the check.
  WinSetModalHook([&](const ModalRequest& request, intptr_t* answer) {
    asked.push_back(request.text);
    *answer = IDOK;
    return true;
  });
  WhenChooserShows(owner_, [](HWND) {
    ChooserScript script;
    script.Key(VK_RETURN);
    // The refusal leaves the chooser open, so it is this Escape that ends it and makes ChooseFont
    // return false.
    script.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(ChooseFont(&record_));
  EXPECT_EQ(asked, std::vector<std::string>{"Size must be between 1 and 20 points."});
  EXPECT_EQ(font_.lfHeight, -48);
}

}  // namespace
