// The list font and Setup ▸ Font...: the size the lists use for any stored
// size, the tool buttons' font shrunk until a title fits, the font dialog
// on the list font, on the Jukebox's font and on the Note Pad's selected
// text (and a cancel that changes nothing), the list rows and the Sections
// window's height that follow the list font, the Jukebox's style popup and
// the Note Pad's paragraph alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/list_font.h"
#include "platform/draw/fonts.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/controls/richedit.h"
#include "tests/app/menu_fixture.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"
#include "ui/window_layout.h"
#include "ui/window_size_limits.h"

namespace {

// Checks how a chosen font reaches the list windows, the tool buttons, the Jukebox and the Note
// Pad. Tests set the stored size or bring a window to the front, then apply a font directly or run
// the Font command, whose dialog is answered by a chooser hook. The front window decides what the
// command changes, so the order in which a test makes its windows matters. Results are read back
// from the globals, the controls and the request the hook kept. Expected widths and row heights
// are measured at run time, because they depend on the fonts installed.
std::string NameOf(const uint8_t* pstring) { return std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]); }

// Builds a Pascal string, a length byte and then the characters, so a name may have at most 63 of
// them. The number stays 0 unless the lookup writes one.
int16_t FontNumberOf(const std::string& name) {
  uint8_t pascal[64] = {uint8_t(name.size())};
  std::memcpy(pascal + 1, name.data(), name.size());
  int16_t number = 0;
  TbFontNumberGet(pascal, &number);
  return number;
}

// The width of a title in a font of the face at so many points, measured
// on its own device context.
int32_t TitleWidth(const char* face, int32_t points, const char* title) {
  // A negative height asks for the character height without internal leading; a positive one would
  // mean the whole cell and give a smaller face.
  const HFONT font = CreateFont(-points, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_OUTLINE_PRECIS,
                                CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH, face);
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP canvas = CreateCompatibleBitmap(dc, 400, 40);
  const HGDIOBJ previousCanvas = SelectObject(dc, canvas);
  const HGDIOBJ previous = SelectObject(dc, font);
  // With DT_CALCRECT nothing is drawn: DrawText moves the right edge to the end of the single
  // line, so right less left is the width.
  RECT bounds = {0, 0, INT16_MAX, 0};
  DrawText(dc, title, -1, &bounds, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // The font and the bitmap must leave the device context before they are deleted, since GDI does
  // not delete an object that is still selected.
  SelectObject(dc, previous);
  SelectObject(dc, previousCanvas);
  DeleteDC(dc);
  DeleteObject(canvas);
  DeleteObject(font);
  return bounds.right - bounds.left;
}

// Starts each test from Tahoma at a stored size of 9, plain, with a Jukebox that follows the list
// font. A test calls AnswerFont first and Font second, then looks at asked_ and shown_ to see what
// the dialog was given.
class ListFontTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    gDocHeader.listFontSize = 9;
    gListFontStyle = 0;
    // Font number 0 means the Jukebox has no font of its own and follows the list font.
    gJukeboxFont = {0, 0, 0};
    // Copied before the slot below is replaced, so that TearDown can put the whole table back.
    savedUserInterface_ = gUserInterface;
    // The front window's kind, as the program's shell tells it.
    gUserInterface.GetFrontWindowKind = [] {
      const WindowRecord* front = GetFrontWindowRecord();
      return front != nullptr ? front->kind : int16_t(0);
    };
    // The leading byte is the Pascal length, 6 for "Tahoma".
    SetListFontByName(reinterpret_cast<const uint8_t*>("\x06" "Tahoma"));
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it must be gone before the fixture is.
    WinSetChooserHook(nullptr);
    // GlobalOf has no case for the Jukebox, so tests set this pointer themselves and the base's
    // tear down does not clear it. Left alone, it would point at a record that dies with the
    // fixture.
    gJukeboxWindow = nullptr;
    gUserInterface = savedUserInterface_;
    MenuFixture::TearDown();
  }
  // The next font dialog answers the font, or cancels; what it was asked is
  // kept.
  void AnswerFont(bool chosen, const std::string& face = "", int32_t points = 0, int32_t weight = FW_NORMAL,
                  bool italic = false) {
    // The arguments are captured by value because the hook runs after this call returns. A cancel
    // still fills in an empty face and 0 points, so code that used the answer without looking at
    // chosen would fail the checks.
    WinSetChooserHook([=](const ChooserRequest& request, ChooserAnswer* answer) {
      asked_ = request;
      ++shown_;
      answer->chosen = chosen;
      answer->font.face = face;
      answer->font.points = points;
      answer->font.weight = weight;
      answer->font.italic = italic;
      return true;
    });
  }
  // Setup ▸ Font..., as the menu runs it.
  static void Font() { RunMenuCommand(*FindMenuCommandRow(1505)); }

  UserInterfaceHooks savedUserInterface_{};
  ChooserRequest asked_{};
  int32_t shown_ = 0;
};

TEST_F(ListFontTest, TheListsUseTheStoredSizeWithinOneToSixteenAndAResetGivesTheDefaultFontAtNine) {
  // A stored 0 stands for the default of 9, and anything above 16 is used as 16.
  const struct {
    uint16_t stored;
    int16_t used;
  } cases[] = {{0, 9}, {1, 1}, {9, 9}, {14, 14}, {16, 16}, {17, 16}, {30, 16}};
  const int16_t tahoma = FontNumberOf("Tahoma");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    gDocHeader.listFontSize = c.stored;
    ApplyListFont(tahoma);
    EXPECT_EQ(ListFontSize(c.stored), c.used);
    EXPECT_EQ(gListFont, tahoma);
    // The line height comes from the size used, not the one stored: a stored 30 is used as 16 and
    // gives 18.
    EXPECT_EQ(gListFontLineHeight, c.used + 2);
    EXPECT_EQ(gDocHeader.listFontSize, c.stored) << "the stored value stays as it was";
    EXPECT_NE(gListFontObject, 0u);
    EXPECT_NE(gToolButtonFontObject, 0u);
  }
  // Starting from 14 makes the reset visible: font number 0 brings the size back to 9, the font to
  // 1 and the line height to 9 + 2 = 11.
  gDocHeader.listFontSize = 14;
  ApplyListFont(0);
  EXPECT_EQ(gDocHeader.listFontSize, 9);
  EXPECT_EQ(gListFont, 1);
  EXPECT_EQ(gListFontLineHeight, 11);
}

// The title is measured at each size in the test's own font; the first
// size from min(list size, 10) down whose width fits is the answer, and
// 6 points is as far as it goes.
TEST_F(ListFontTest, TheToolButtonFontShrinksOnePointAtATimeUntilTheTitleFitsDownToSix) {
  const char* face = "Tahoma";
  const char* title = "Automation";
  // The loop's last step is from 7 to 6. A list size of 5 never enters it and stays 5, below the
  // usual floor.
  const auto expected = [&](int16_t listSize, int32_t width) {
    int32_t points = std::min<int32_t>(listSize, 10);
    while (points >= 7 && TitleWidth(face, points, title) > width) --points;
    return points;
  };
  const int32_t atEight = TitleWidth(face, 8, title);
  // The widths sit on the edges: the exact width at 8 points must be accepted, one pixel less must
  // rule 8 out, and 0 fits no size at all. The last case fits at 10 straight away, although the
  // list size is 16.
  const struct {
    int16_t listSize;
    int32_t width;
  } cases[] = {{14, 1000}, {9, 1000}, {14, atEight}, {14, atEight - 1}, {14, 0}, {5, 0}, {16, TitleWidth(face, 10, title)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.listSize << " " << c.width);
    const int16_t points = ToolButtonFontPoints(face, FW_NORMAL, c.listSize, title, c.width);
    EXPECT_EQ(points, expected(c.listSize, c.width));
    EXPECT_GE(points, std::min<int16_t>(c.listSize, 6));
  }
  // These two have fixed answers, so they hold even if the search in expected were wrong in the
  // same way as the code.
  EXPECT_EQ(ToolButtonFontPoints(face, FW_NORMAL, 14, title, 1000), 10);
  EXPECT_EQ(ToolButtonFontPoints(face, FW_NORMAL, 14, title, 0), 6);
}

// The Mixer's tool buttons take the small font, fitted to the first one.
TEST_F(ListFontTest, TheMixersToolButtonsTakeTheSmallFontFittedToTheFirstButtonsTitle) {
  const WindowRecord* mixer = MakeWindow(kKindMixer);
  const char* title = "Automation";
  const int32_t width = TitleWidth("Tahoma", 8, title);
  std::vector<HWND> buttons;
  // Only button 7012 has the long title. An "x" would fit at a larger size, so fitting to any
  // other button would give a different font.
  for (int32_t id = 7012; id <= 7018; ++id)
    buttons.push_back(CreateWindowEx(0, "BUTTON", id == 7012 ? title : "x", WS_CHILD | WS_VISIBLE, 0, 0, width, 20,
                                     mixer->window, uint32_t(id), 0, nullptr));
  gDocHeader.listFontSize = 14;
  ApplyListFont(FontNumberOf("Tahoma"));
  ASSERT_NE(gToolButtonFontObject, 0u);
  for (HWND button : buttons) EXPECT_EQ(HFONT(SendMessage(button, WM_GETFONT, 0, 0)), gToolButtonFontObject);
  // A font handle does not tell its size, so the two fonts are compared by the text height each
  // gives in a device context.
  const auto heightOf = [](HFONT font) {
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return metrics.tmHeight;
  };
  // Starts at 10 because the list size of 14 is capped there.
  int32_t fitting = 10;
  while (fitting >= 7 && TitleWidth("Tahoma", fitting, title) > width) --fitting;
  const HFONT expected = CreateFont(-fitting, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_OUTLINE_PRECIS,
                                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH, "Tahoma");
  EXPECT_EQ(heightOf(gToolButtonFontObject), heightOf(expected)) << fitting << " points is the largest that fits";
  // Eight points fit by construction, as the buttons have that width. This makes sure that 9 and
  // 10 did not, so the font really had to shrink.
  EXPECT_LE(fitting, 8);
  DeleteObject(expected);
}

TEST_F(ListFontTest, FontOnAListWindowChangesTheListFontAndACancelChangesNothing) {
  // The Markers window is made last and so is in front; with the Note Pad in front the command
  // would format its text instead.
  MakeWindow(kKindNotePad);
  MakeWindow(kKindMarkers);
  gDocHeader.listFontSize = 11;
  AnswerFont(false);
  Font();
  EXPECT_EQ(shown_, 1);
  EXPECT_EQ(asked_.kind, ChooserKind::kFont);
  EXPECT_EQ(asked_.font.face, "Tahoma");
  EXPECT_EQ(asked_.font.points, 9) << "the dialog shows the stored size less 2";
  EXPECT_EQ(asked_.sizeMin, 1);
  EXPECT_EQ(asked_.sizeMax, 20);
  EXPECT_EQ(asked_.flags & CF_EFFECTS, 0u);
  EXPECT_EQ(NameOf(gListFontName), "Tahoma");
  EXPECT_EQ(gDocHeader.listFontSize, 11);
  EXPECT_EQ(gListFontStyle, 0);

  AnswerFont(true, "DejaVu Serif", 12, FW_BOLD, true);
  Font();
  EXPECT_EQ(NameOf(gListFontName), "DejaVu Serif");
  EXPECT_EQ(gListFont, FontNumberOf("DejaVu Serif"));
  EXPECT_EQ(gDocHeader.listFontSize, 14) << "the chosen size plus 2";
  EXPECT_EQ(gListFontStyle, kListStyleBold | kListStyleItalic);
  // 12 chosen is stored as 14, and the line height adds 2 again.
  EXPECT_EQ(gListFontLineHeight, 16);
  EXPECT_EQ(gJukeboxFont.number, 0) << "the Jukebox still follows the list font";
  EXPECT_EQ(HFONT(SendMessage(gNotePadEdit, WM_GETFONT, 0, 0)), gListFontObject) << "the Note Pad's text takes it";
}

// The list rows follow the font chosen: a row is the font's line height as
// the Tracks window measures it plus 1, the Sections window's rows 3 more,
// the editors' header two rows over the backdrop; the Sections window keeps
// showing the rows it showed.
TEST_F(ListFontTest, FontChangesTheRowsAndTheSectionsWindowKeepsItsRows) {
  MakeWindow(kKindTracks);
  MakeWindow(kKindSections);
  MakeWindow(kKindMarkers);
  gDocHeader.documentFlags = 0;
  gDrawFlags = 0;
  // Room for five rows is set before any font change; each pass below must still find five.
  ResizeWindowPort(gSectionsWindow->port, 300, SectionsHeightForRows(5));
  const int16_t backdropBottom = StyleRect(kStyleBackdropRect).bottom;
  const struct {
    const char* face;
    int32_t points;
  } choices[] = {{"DejaVu Sans", 16}, {"DejaVu Serif", 6}, {"DejaVu Sans Mono", 11}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.face);
    AnswerFont(true, choice.face, choice.points);
    Font();
    // Measuring needs the Tracks window's port to be current, so the port in use is put back
    // afterwards.
    TbPort* const previous = TbPortCurrentGet();
    TbPortCurrentSet(gTrackWindow->port);
    TbTextFontSet(gListFont);
    // Line height less 2 is the size in use: 6 points chosen are stored as 8, the line height is
    // 10, and 8 is measured.
    TbTextSizeSet(int16_t(gListFontLineHeight - 2));
    TbFontInfo measures{};
    TbFontInfoGet(&measures);
    TbPortCurrentSet(previous);
    // With a row of 15, for example, a Sections row is 18, the header is (15 + 4) * 2 = 38 plus
    // the backdrop's bottom, and five Sections rows take 90.
    const int32_t row = measures.ascent + measures.descent + measures.leading + 1;
    EXPECT_EQ(gListRowHeight, row);
    EXPECT_EQ(gSectionsRowHeight, row + 3);
    EXPECT_EQ(gEditorHeaderHeight, (row + 4) * 2 + backdropBottom);
    const Rect& sections = gSectionsWindow->port->portRect;
    EXPECT_EQ(sections.bottom - sections.top, SectionsListFixedHeight() + 5 * (row + 3));
  }
}

TEST_F(ListFontTest, FontWithTheJukeboxInFrontChangesOnlyTheJukeboxFontWithNoSizeLimit) {
  gJukeboxWindow = MakeWindow(kKindJukebox);
  AnswerFont(true, "DejaVu Sans Mono", 24, FW_BOLD);
  Font();
  EXPECT_EQ(asked_.font.face, "Tahoma") << "a Jukebox that follows the list font starts at it";
  EXPECT_EQ(asked_.flags & CF_LIMITSIZE, 0u);
  EXPECT_EQ(gJukeboxFont.number, FontNumberOf("DejaVu Sans Mono"));
  // The size is kept as chosen, without the 2 added to the list font and without its limit of 16.
  EXPECT_EQ(gJukeboxFont.size, 24);
  EXPECT_EQ(gJukeboxFont.style, kListStyleBold);
  EXPECT_EQ(NameOf(gListFontName), "Tahoma");
  EXPECT_EQ(gDocHeader.listFontSize, 9);

  // Alignment starts at -1 so that the 0 expected below shows it was written.
  int16_t number = 0, size = 0, style = 0, alignment = -1;
  EXPECT_TRUE(GetJukeboxFontSpec(0, &number, &size, &style, &alignment));
  EXPECT_EQ(number, gJukeboxFont.number);
  EXPECT_EQ(size, 24);
  EXPECT_EQ(alignment, 0);
  // Kind 0 and the Jukebox's own kind both give the font; another window's kind is refused.
  EXPECT_TRUE(GetJukeboxFontSpec(kKindJukebox, &number, &size, &style, &alignment));
  EXPECT_FALSE(GetJukeboxFontSpec(kKindMarkers, &number, &size, &style, &alignment));
}

TEST_F(ListFontTest, FontWithTheNotePadInFrontFormatsOnlyItsSelectedText) {
  MakeWindow(kKindNotePad);
  ASSERT_NE(gNotePadEdit, 0u);
  SetWindowText(gNotePadEdit, "plain chosen");
  // Characters 6 up to 12 are "chosen"; "plain " before them must keep its format.
  CHARRANGE chosen{6, 12};
  SendMessage(gNotePadEdit, EM_EXSETSEL, 0, LPARAM(&chosen));
  CHARFORMAT seed{};
  seed.cbSize = sizeof seed;
  // Only the fields named in the mask are applied, so the seed leaves bold as it was.
  seed.dwMask = CFM_ITALIC | CFM_FACE | CFM_SIZE;
  seed.dwEffects = CFE_ITALIC;
  // The control counts heights in twips, 20 to a point, so 14 points are 280.
  seed.yHeight = 14 * 20;
  std::strcpy(seed.szFaceName, "DejaVu Sans Mono");
  SendMessage(gNotePadEdit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&seed));
  AnswerFont(true, "DejaVu Serif", 20, FW_BOLD);
  Font();
  EXPECT_NE(asked_.flags & CF_EFFECTS, 0u);
  EXPECT_EQ(asked_.flags & CF_LIMITSIZE, 0u);
  EXPECT_EQ(asked_.font.face, "DejaVu Sans Mono") << "the dialog starts at the selection's format";
  EXPECT_EQ(asked_.font.points, 14);
  EXPECT_TRUE(asked_.font.italic);

  // Reading a format moves the selection, so this may only be called once the Font command has
  // run.
  const auto formatOf = [](int32_t from, int32_t to) {
    CHARRANGE range{from, to};
    SendMessage(gNotePadEdit, EM_EXSETSEL, 0, LPARAM(&range));
    CHARFORMAT format{};
    format.cbSize = sizeof format;
    SendMessage(gNotePadEdit, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
    return format;
  };
  const CHARFORMAT after = formatOf(6, 12);
  EXPECT_NE(after.dwEffects & CFE_BOLD, 0u);
  EXPECT_STREQ(after.szFaceName, "DejaVu Serif");
  EXPECT_EQ(after.yHeight, 20 * 20);
  const CHARFORMAT before = formatOf(0, 5);
  EXPECT_EQ(before.dwEffects & CFE_BOLD, 0u);
  EXPECT_STRNE(before.szFaceName, "DejaVu Serif");
  EXPECT_EQ(NameOf(gListFontName), "Tahoma") << "the list font stays";
  EXPECT_EQ(gDocHeader.listFontSize, 9);
}

TEST_F(ListFontTest, TheStylePopupTogglesOneJukeboxStyleBitOnlyWithTheJukeboxInFront) {
  gJukeboxWindow = MakeWindow(kKindJukebox);
  // The steps build on each other. Items 2 to 8 flip the bit 1 << (item - 2), so item 8 flips 64;
  // item 1 clears all bits, and item 9 changes nothing.
  const struct {
    int16_t item;
    int16_t style;
  } steps[] = {{2, 1}, {2, 0}, {3, 2}, {8, 2 | 64}, {4, 2 | 4 | 64}, {1, 0}, {9, 0}};
  for (const auto& step : steps) {
    ToggleJukeboxTextStyle(step.item);
    EXPECT_EQ(gJukeboxFont.style, step.style) << "item " << step.item;
  }
  MakeWindow(kKindMarkers);
  ToggleJukeboxTextStyle(2);
  EXPECT_EQ(gJukeboxFont.style, 0) << "the Jukebox is not in front";
}

TEST_F(ListFontTest, TheJustificationPopupAlignsTheNotePadsText) {
  MakeWindow(kKindNotePad);
  SetWindowText(gNotePadEdit, "a line");
  // ES_LEFT is 0, so left shows as neither of the other two bits set. The unknown item 7 follows a
  // right alignment, so its fall back to left is a real change.
  const struct {
    int16_t item;
    uint32_t style;
  } cases[] = {{2, ES_CENTER}, {3, ES_RIGHT}, {1, ES_LEFT}, {3, ES_RIGHT}, {7, ES_LEFT}};
  for (const auto& c : cases) {
    SetParagraphAlignment(c.item);
    EXPECT_EQ(uint32_t(GetWindowLongPtr(gNotePadEdit, GWL_STYLE)) & (ES_CENTER | ES_RIGHT), c.style)
        << "item " << c.item;
  }
  // The text is left aligned by now, so a centring that still reached the Note Pad would show.
  MakeWindow(kKindMarkers);
  SetParagraphAlignment(2);
  EXPECT_EQ(uint32_t(GetWindowLongPtr(gNotePadEdit, GWL_STYLE)) & (ES_CENTER | ES_RIGHT), ES_LEFT)
      << "no text edit target: nothing changes";
}

}  // namespace
