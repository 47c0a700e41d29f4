// The font chooser: lists of families, styles and sizes in the choosers'
// list, and the effects the caller asks for. The choice is kept as a
// FontChoice while the dialog runs; a hook's answer and the dialog's end
// fill the caller's record the same way.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/draw/fonts.h"
#include "platform/win/choosers/chooser_internal.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/dialogs/dialog_internal.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kDefaultPoints = 10, kBoldFrom = 600;
// The order is relied on: bold adds 2 to the row and italic adds 1. StyleIndex turns a font into a
// row and FontChooserCommand turns a row back into a font.
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

struct NamedColour {
  const char* name;
  COLORREF colour;
};
constexpr NamedColour kColours[] = {
    {"Black", RGB(0, 0, 0)},        {"Maroon", RGB(128, 0, 0)},   {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},    {"Navy", RGB(0, 0, 128)},     {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},     {"Gray", RGB(128, 128, 128)}, {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},        {"Lime", RGB(0, 255, 0)},     {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},       {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

// The two vectors match the rows of their lists one to one, and a selected row is used directly as
// an index. They must not be reordered or filtered once InitFontChooser has filled the lists.
struct FontChooser {
  CHOOSEFONT* record;
  // The working copy. The caller's record is not written until the choice is accepted, so a cancel
  // leaves it as it was.
  FontChoice font;
  std::vector<std::string> families;
  std::vector<int32_t> sizes;
};

bool Limited(const CHOOSEFONT& record) { return (record.Flags & CF_LIMITSIZE) != 0; }

// Both limits are inclusive. The result is empty when no offered size lies between them, and the
// size then stays the initial one.
std::vector<int32_t> OfferedSizes(const CHOOSEFONT& record) {
  std::vector<int32_t> sizes;
  for (int32_t points : kFontChooserSizes)
    if (!Limited(record) || (points >= record.nSizeMin && points <= record.nSizeMax)) sizes.push_back(points);
  return sizes;
}

// The caller's font as a choice: from the record's LOGFONT with
// CF_INITTOLOGFONTSTRUCT, else the first family at the default size.
FontChoice InitialChoice(const CHOOSEFONT& record) {
  FontChoice font;
  font.points = kDefaultPoints;
  // Keeps the three colour bytes and drops the high byte, so that the value can match an entry of
  // kColours.
  if (record.Flags & CF_EFFECTS) font.colour = record.rgbColors & 0xFFFFFF;
  // The face is still empty here; ChooseFont fills in the first family.
  if (!(record.Flags & CF_INITTOLOGFONTSTRUCT)) return font;
  const LOGFONT& logical = *record.lpLogFont;
  // The face may fill the whole array without a terminator, so the length is bounded.
  font.face.assign(logical.lfFaceName, strnlen(logical.lfFaceName, LF_FACESIZE));
  // A height of 0 asks for no particular size and keeps the default of 10 points.
  if (logical.lfHeight != 0) {
    const int32_t pixels = logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight;
    // At 96 pixels per inch the 48 is half the divisor and rounds to the nearest point: a height
    // of -13 gives (936 + 48) / 96 = 10. Very small heights are raised to 1.
    font.points = std::max(1, (pixels * 72 + 48) / GetDeviceCaps(0, LOGPIXELSY));
  }
  // A weight of 0 means no preference and is read as normal.
  font.weight = logical.lfWeight != 0 ? logical.lfWeight : FW_NORMAL;
  font.italic = logical.lfItalic != 0;
  font.underline = logical.lfUnderline != 0;
  font.strikeOut = logical.lfStrikeOut != 0;
  return font;
}

void WriteFontChooserResult(CHOOSEFONT* record, const FontChoice& font) {
  LOGFONT& logical = *record->lpLogFont;
  const int32_t pixelsPerInch = GetDeviceCaps(0, LOGPIXELSY);
  // Negative because the size is the character height, not the cell height. At 96 pixels per inch,
  // 10 points give (960 + 36) / 72 = 13, stored as -13, which InitialChoice reads back as 10.
  logical.lfHeight = -((font.points * pixelsPerInch + 36) / 72);
  // Zero leaves the width to be matched to the height.
  logical.lfWidth = 0;
  logical.lfWeight = font.weight;
  logical.lfItalic = font.italic ? 1 : 0;
  const size_t count = std::min<size_t>(font.face.size(), LF_FACESIZE - 1);
  // Clearing the whole array supplies the terminator, since at most LF_FACESIZE - 1 characters are
  // copied over it.
  std::memset(logical.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(logical.lfFaceName, font.face.data(), count);
  // Without CF_EFFECTS the caller's underline, strikeout and colour fields are left untouched.
  if (record->Flags & CF_EFFECTS) {
    logical.lfUnderline = font.underline ? 1 : 0;
    logical.lfStrikeOut = font.strikeOut ? 1 : 0;
    record->rgbColors = font.colour & 0xFFFFFF;
  }
  // In tenths of a point, so 12 points are stored as 120.
  record->iPointSize = font.points * 10;
  // Uses the same threshold as StyleIndex, so the type agrees with the style row shown. The
  // regular bit is set only when the font is neither bold nor italic.
  const bool bold = font.weight >= kBoldFrom;
  record->nFontType = uint16_t(SCREEN_FONTTYPE | (bold ? BOLD_FONTTYPE : 0) | (font.italic ? ITALIC_FONTTYPE : 0) |
                               (!bold && !font.italic ? REGULAR_FONTTYPE : 0));
}

FontChooser* FontChooserOf(HWND dialog) { return reinterpret_cast<FontChooser*>(GetWindowLongPtr(dialog, DWLP_USER)); }

// Weight 700 with italic gives 2 + 1 = 3, "Bold Italic"; weight 500 upright gives 0, "Regular".
int32_t StyleIndex(const FontChoice& font) { return (font.weight >= kBoldFrom ? 2 : 0) + (font.italic ? 1 : 0); }

std::string ColourName(COLORREF colour) {
  for (const NamedColour& named : kColours)
    if (named.colour == colour) return named.name;
  // Only a label: the colour itself stays in the choice and is returned unless another is picked.
  return "Custom";
}

void ChooseColour(HWND dialog, FontChooser& chooser) {
  const HMENU menu = CreatePopupMenu();
  // Command ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed. "Maroon"
  // at index 1 has id 2, and the id less 1 leads back to its entry.
  for (size_t index = 0; index < std::size(kColours); ++index)
    AppendMenu(menu, MF_STRING | (kColours[index].colour == chooser.font.colour ? MF_CHECKED : 0), index + 1,
               kColours[index].name);
  RECT button;
  // Gives screen coordinates, which TrackPopupMenu expects; the menu opens at the lower left
  // corner of the button.
  GetWindowRect(GetDlgItem(dialog, kFontColourId), &button);
  const auto chosen =
      UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, button.left, button.bottom, 0, dialog, nullptr));
  DestroyMenu(menu);
  if (chosen == 0) return;
  chooser.font.colour = kColours[chosen - 1].colour;
  SetDlgItemText(dialog, kFontColourId, kColours[chosen - 1].name);
}

// Accepts the choice unless its size is outside the caller's limits.
void FontChooserOk(HWND dialog, FontChooser& chooser) {
  const CHOOSEFONT& record = *chooser.record;
  // The size list offers only sizes within the limits, but the initial size comes from the
  // caller's LOGFONT or the default and may lie outside them. The message then leaves the dialog
  // open.
  if (Limited(record) && (chooser.font.points < record.nSizeMin || chooser.font.points > record.nSizeMax)) {
    char text[64];
    std::snprintf(text, sizeof text, "Size must be between %d and %d points.", record.nSizeMin, record.nSizeMax);
    MessageBox(dialog, text, "Font", MB_OK);
    return;
  }
  EndDialog(dialog, IDOK);
}

void FontChooserCommand(HWND dialog, FontChooser& chooser, int32_t id, uint16_t code) {
  // The row a list's selection moved to.
  const int32_t row = code == LBN_SELCHANGE ? int32_t(SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0)) : -1;
  // Only the three lists break out to the double-click test below; buttons and unknown ids return.
  // The row is -1 unless the selection has just changed, so other notifications leave the choice
  // alone.
  switch (id) {
    case IDOK: FontChooserOk(dialog, chooser); return;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return;
    case kFontColourId: ChooseColour(dialog, chooser); return;
    case kFontUnderlineId: chooser.font.underline = IsDlgButtonChecked(dialog, id) == BST_CHECKED; return;
    case kFontStrikeOutId: chooser.font.strikeOut = IsDlgButtonChecked(dialog, id) == BST_CHECKED; return;
    case kFontFamilyListId:
      if (row >= 0) chooser.font.face = chooser.families[size_t(row)];
      break;
    case kFontStyleListId:
      if (row >= 0) {
        // Choosing a row replaces the exact weight: a caller's 900 is kept until the style
        // selection changes, then becomes FW_BOLD or FW_NORMAL.
        chooser.font.weight = row >= 2 ? FW_BOLD : FW_NORMAL;
        chooser.font.italic = (row & 1) != 0;
      }
      break;
    case kFontSizeListId:
      if (row >= 0) chooser.font.points = chooser.sizes[size_t(row)];
      break;
    default: return;
  }
  // A double click in a list (or Enter on its row) is OK.
  if (code == LBN_DBLCLK) FontChooserOk(dialog, chooser);
}

void InitFontChooser(HWND dialog, FontChooser& chooser) {
  const FontChoice& font = chooser.font;
  // Stays -1, selecting no row, when the caller's face is not among the families. The face is
  // still kept in the choice and returned if the user picks no other.
  int32_t family = -1;
  for (size_t index = 0; index < chooser.families.size(); ++index)
    if (strcasecmp(chooser.families[index].c_str(), font.face.c_str()) == 0) family = int32_t(index);
  WinChooserListFill(GetDlgItem(dialog, kFontFamilyListId), chooser.families, {}, family);
  WinChooserListFill(GetDlgItem(dialog, kFontStyleListId), std::vector<std::string>(std::begin(kStyles), std::end(kStyles)),
                     {}, StyleIndex(font));
  std::vector<std::string> sizes;
  // Likewise -1 for a size that is not offered, such as 13 points read from the LOGFONT when the
  // list lacks it; the choice still holds it.
  int32_t size = -1;
  for (size_t index = 0; index < chooser.sizes.size(); ++index) {
    sizes.push_back(std::to_string(chooser.sizes[index]));
    if (chooser.sizes[index] == font.points) size = int32_t(index);
  }
  WinChooserListFill(GetDlgItem(dialog, kFontSizeListId), sizes, {}, size);
  // This box, the next one and the colour button exist in the template only with CF_EFFECTS.
  CheckDlgButton(dialog, kFontUnderlineId, font.underline ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kFontStrikeOutId, font.strikeOut ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(dialog, kFontColourId, ColourName(font.colour).c_str());
}

intptr_t FontChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The later WM_COMMAND messages find the chooser through this slot; until it is set they are
    // left unhandled.
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    InitFontChooser(dialog, *reinterpret_cast<FontChooser*>(lParam));
    return 1;
  }
  FontChooser* chooser = FontChooserOf(dialog);
  if (message != WM_COMMAND || chooser == nullptr) return 0;
  FontChooserCommand(dialog, *chooser, LOWORD(wParam), HIWORD(wParam));
  return 1;
}

DialogRecord FontChooserTemplate(const CHOOSEFONT& record) {
  DialogRecord dialog = ChooserTemplate("Font", 420, 320);
  const uint32_t list = WS_TABSTOP | WS_BORDER;
  dialog.items = {
      ChooserItem(WC_STATIC, "Font:", IDC_STATIC, SS_LEFT, 10, 8, 180, 18),
      ChooserItem(kChooserListClass, "", kFontFamilyListId, list, 10, 26, 180, 170),
      ChooserItem(WC_STATIC, "Font style:", IDC_STATIC, SS_LEFT, 200, 8, 110, 18),
      ChooserItem(kChooserListClass, "", kFontStyleListId, list, 200, 26, 110, 80),
      ChooserItem(WC_STATIC, "Size:", IDC_STATIC, SS_LEFT, 320, 8, 90, 18),
      ChooserItem(kChooserListClass, "", kFontSizeListId, list, 320, 26, 90, 170),
  };
  if (record.Flags & CF_EFFECTS) {
    dialog.items.push_back(
        ChooserItem(WC_BUTTON, "Stri&keout", kFontStrikeOutId, WS_TABSTOP | BS_AUTOCHECKBOX, 10, 206, 120, 20));
    dialog.items.push_back(
        ChooserItem(WC_BUTTON, "&Underline", kFontUnderlineId, WS_TABSTOP | BS_AUTOCHECKBOX, 10, 230, 120, 20));
    dialog.items.push_back(ChooserItem(WC_STATIC, "Color:", IDC_STATIC, SS_LEFT, 10, 258, 50, 16));
    dialog.items.push_back(
        ChooserItem(WC_BUTTON, "", kFontColourId, WS_TABSTOP | BS_PUSHBUTTON, 60, 254, 120, 23));
  }
  AddOkCancel(&dialog);
  return dialog;
}

}  // namespace

bool ChooseFont(CHOOSEFONT* record) {
  WinSetChooserError(0);
  // The size is checked before any other field is read, as it shows whether the caller's record
  // has the layout expected here.
  if (record == nullptr || record->lStructSize != sizeof(CHOOSEFONT)) {
    WinSetChooserError(CDERR_STRUCTSIZE);
    return false;
  }
  // Needed even without CF_INITTOLOGFONTSTRUCT, because the result is written into it.
  if (record->lpLogFont == nullptr) {
    WinSetChooserError(CDERR_INITIALIZATION);
    return false;
  }
  FontChooser chooser{record, InitialChoice(*record), FontFamilyNames(), OfferedSizes(*record)};
  // Covers both a record without an initial font and a LOGFONT with an empty face. With no
  // families at all the face stays empty.
  if (chooser.font.face.empty() && !chooser.families.empty()) chooser.font.face = chooser.families.front();

  ChooserRequest request;
  request.kind = ChooserKind::kFont;
  request.flags = record->Flags;
  request.font = chooser.font;
  // Two zeros tell the hook that the caller set no limits; the record's own values count only with
  // CF_LIMITSIZE.
  request.sizeMin = Limited(*record) ? record->nSizeMin : 0;
  request.sizeMax = Limited(*record) ? record->nSizeMax : 0;
  request.colour = chooser.font.colour;
  ChooserAnswer answer;
  if (WinAnswerChooser(request, &answer)) {
    // A hook that cancels leaves the caller's record unchanged, as cancelling the dialog does.
    if (answer.chosen) WriteFontChooserResult(record, answer.font);
    return answer.chosen;
  }
  const intptr_t result =
      WinRunModalDialog(0, FontChooserTemplate(*record), record->hwndOwner, FontChooserProc, LPARAM(&chooser));
  // Lets the caller tell a dialog that could not run from a cancel, which also returns false but
  // leaves the error at 0.
  if (result < 0) WinSetChooserError(CDERR_DIALOGFAILURE);
  if (result != IDOK) return false;
  WriteFontChooserResult(record, chooser.font);
  return true;
}
