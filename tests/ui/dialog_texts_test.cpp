// What the program's own texts say and how they fit. No text names a
// platform component that this program does not run on. Every dialog's
// items, read back from the window layer, hold their texts whole in the
// font they draw them with: nothing is cut off, no item hides another, a
// drop-down list shows more than one row, and alerts draw their icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "model/document_header.h"
#include "model/port_table_records.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/paint.h"
#include "platform/win/dialogs/string_table.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/support/dialog_text_fit.h"

namespace {

std::string TypeName(ResType type) {
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

// Every resource that holds texts a user reads: dialogs, strings and string
// lists, menus, the error list, window titles and styles.
constexpr ResType kTextTypes[] = {FourCC("KDLG"), FourCC("KSTR"), FourCC("STR#"), FourCC("KMNU"),
                                  FourCC("SERR"), FourCC("WIND"), FourCC("KSTL")};

// Components of other systems: the texts name what stands in their place
// here (the 1 ms timer thread, FFmpeg, ALSA and JACK ports, the machine's
// own architecture).
constexpr const char* kForeignComponents[] = {
    "Multimedia Timer", "Time Manager",  "QuickTime", "Quicktime", "Media Foundation", "Microsoft",
    "GS Wavetable",     "Sound Manager", "get info",  "OMS ",      "x86",              "for Windows",
    "Alias Manager"};

intptr_t StaticDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? 1 : 0; }

class DialogTexts : public DialogFixture {};

TEST_F(DialogTexts, NoTextNamesAComponentOfAnotherSystem) {
  TbResourceFileUse(program_);
  int32_t scanned = 0;
  for (ResType type : kTextTypes) {
    const int16_t count = TbResourceCountInCurrent(type);
    for (int16_t index = 1; index <= count; ++index) {
      const Handle resource = TbResourceGetIndexedInCurrent(type, index);
      ASSERT_NE(resource, 0u);
      int32_t size = 0;
      const auto* bytes = static_cast<const char*>(TbHandleDerefSized(resource, &size));
      const std::string text(bytes, size_t(size));
      int16_t id = 0;
      TbResourceInfoGet(resource, &id, nullptr, nullptr);
      for (const char* name : kForeignComponents)
        EXPECT_EQ(text.find(name), std::string::npos)
            << "resource '" << TypeName(type) << "' " << id << " names \"" << name << "\"";
      TbResourceRelease(resource);
      ++scanned;
    }
  }
  EXPECT_GT(scanned, 50);  // the program's texts were there to read
}

// Every dialog template of the program, made as a dialog and read back.
TEST_F(DialogTexts, EveryDialogHoldsItsTextsWhole) {
  TbResourceFileUse(program_);
  const int16_t count = TbResourceCountInCurrent(FourCC("KDLG"));
  ASSERT_GT(count, 20);
  for (int16_t index = 1; index <= count; ++index) {
    int16_t id = 0;
    Str255 name;
    ASSERT_EQ(TbResourceIndexedInfoGet(FourCC("KDLG"), index, &id, name), noErr);
    DialogTemplate parsed;
    ASSERT_EQ(ReadResourceRecord(FourCC("KDLG"), id, ParseDialogTemplate, &parsed), noErr) << id;
    const HWND dialog = CreateDialogIndirectParam(0, DialogRecordFromTemplate(parsed, id), frame_, StaticDialogProc, 0);
    ASSERT_NE(dialog, 0u) << id;
    const std::vector<Misfit> misfits = MeasureDialogTexts(dialog);
    EXPECT_TRUE(misfits.empty()) << "dialog " << id << " \"" << std::string(name + 1, name + 1 + name[0])
                                 << "\":\n"
                                 << Describe(misfits);
    DestroyWindow(dialog);
  }
}

// The auto-save question as the program asks it: both its sentences show,
// and the warning icon is drawn beside them.
TEST_F(DialogTexts, AMessageBoxHoldsItsWholeTextBesideItsIcon) {
  TbResourceFileUse(program_);
  char question[256] = {};
  ASSERT_GT(LoadString(0, 128, question, int32_t(sizeof question)), 0);
  ASSERT_NE(std::strstr(question, "Load it?"), nullptr);
  std::vector<Misfit> misfits{{0, "", "the message box never came up"}};
  std::vector<DrawTextRecord> drawn;
  AnswerLiveDialogs([&](int32_t, HWND box) {
    misfits = MeasureDialogTexts(box);
    DrawTextJournalClear();
    RedrawWindow(box, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    drawn = DrawTextJournalRead();
    return IDNO;
  });
  EXPECT_EQ(MessageBox(frame_, question, "Kestel", MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL), IDNO);
  EXPECT_TRUE(misfits.empty()) << Describe(misfits);
  const auto mark = std::find_if(drawn.begin(), drawn.end(), [](const DrawTextRecord& r) { return r.text == "!"; });
  EXPECT_NE(mark, drawn.end()) << "no warning icon drawn";
  std::string lines;
  for (const DrawTextRecord& record : drawn) lines += record.text + " ";
  EXPECT_NE(lines.find("Load it?"), std::string::npos) << lines;
}

// The alerts' icon items draw the system's icons, each with its mark.
TEST_F(DialogTexts, AlertsDrawTheirIcons) {
  const struct Case {
    int16_t dialog;
    const char* mark;
  } cases[] = {{804, "!"}, {561, "i"}};
  TbResourceFileUse(program_);
  for (const Case& c : cases) {
    DialogTemplate parsed;
    ASSERT_EQ(ReadResourceRecord(FourCC("KDLG"), c.dialog, ParseDialogTemplate, &parsed), noErr);
    const HWND dialog =
        CreateDialogIndirectParam(0, DialogRecordFromTemplate(parsed, c.dialog), frame_, StaticDialogProc, 0);
    ASSERT_NE(dialog, 0u);
    DrawTextJournalClear();
    RedrawWindow(dialog, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::vector<DrawTextRecord> drawn = DrawTextJournalRead();
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const DrawTextRecord& r) { return r.text == c.mark; }))
        << "dialog " << c.dialog << " draws no \"" << c.mark << "\" icon";
    DestroyWindow(dialog);
  }
}

}  // namespace
