/*
 * Makes the list font and the tool buttons' font from a font number, the document header's size
 * and a style, and has the windows that depend on them sized again. ApplyListFont is the centre of
 * this: it replaces both font objects, passes them to the controls and then runs the layout steps.
 * FontCommand chooses by the front window what is edited, and ChooseTextFont runs the dialog on a
 * rich edit's selection or on a FontSpec. Results travel through globals, so style and size must
 * be stored before a font is applied. The Jukebox keeps its own font in gJukeboxFont and is handed
 * the list font while the number there is 0.
 */
#include "app/list_font.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "app/program_shell.h"
#include "windows/jukebox_window.h"
#include "editors/event_list_rows.h"
#include "editors/editor_views.h"
#include "editors/scheme_drawing.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "platform/draw/fonts.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/controls/richedit.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_hooks.h"
#include "ui/colour_resources.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/editor_lane_hooks.h"
#include "ui/layout_sizes.h"
#include "ui/shell_commands.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/main_windows.h"
#include "windows/search_fields.h"

int16_t gListFontStyle = 0;
JukeboxFont gJukeboxFont = {0, 0, 0};
HFONT gListFontObject = 0;
HFONT gToolButtonFontObject = 0;

namespace {

constexpr uint16_t kDefaultListSize = 9;
constexpr int16_t kLargestListSize = 16;
constexpr int16_t kLargestToolButtonPoints = 10;
// Tool-button fonts below this size are too small to measure usefully.
constexpr int16_t kSmallestMeasuredPoints = 7;
// The Mixer's tool buttons; the first one's title decides the font's size.
// The Mixer's lists draw the list font at no more than this line height.
constexpr int16_t kMixerListLineHeight = 11;
// Plain, then one item for each of the seven style bits.
constexpr int16_t kJukeboxStyleItems = 8;
constexpr int32_t kTwipsPerPoint = 20, kPointsPerInch = 72;

// A Str255 holds its length in byte 0 and the text from byte 1, so the string is built from that
// count and not from a terminator.
std::string FaceOf(int16_t number) {
  Str255 name;
  TbFontNameGet(number, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// The negated size asks for a character height instead of a cell height, which would include the
// internal leading.
HFONT MakeFont(int16_t size, int32_t weight, bool italic, const std::string& face) {
  return CreateFont(-size, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, OUT_OUTLINE_PRECIS,
                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH, face.c_str());
}

// The slot owns its font: the old one is deleted here, so no other code may delete it or keep
// using it after a replacement.
void ReplaceFont(HFONT* slot, HFONT font) {
  if (*slot != 0) DeleteObject(*slot);
  *slot = font;
}

// Measures in pixels on a temporary memory DC. The previous font is selected back before the DC
// goes, which leaves the caller free to delete the measured one.
int32_t TextWidth(HFONT font, const char* text) {
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent = {0, 0};
  GetTextExtentPoint32(dc, text, int32_t(std::strlen(text)), &extent);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return extent.cx;
}

HWND MixerToolButton(int32_t id) { return gMixerWindow != nullptr ? GetDlgItem(gMixerWindow->window, id) : 0; }

// A control that does not exist is passed over, so callers need not check their windows. The final
// 1 asks the control to redraw at once.
void SetFont(HWND control, HFONT font) {
  if (control != 0) SendMessage(control, WM_SETFONT, WPARAM(font), 1);
}

// The tool buttons' font, fitted to the Mixer's first button when it is
// there to measure.
HFONT MakeToolButtonFont(const std::string& face, int32_t weight, int16_t listSize) {
  // This size stands only when there is no Mixer button to measure; otherwise the fitted size
  // below replaces it.
  int16_t points = std::min(listSize, kLargestToolButtonPoints);
  if (const HWND button = MixerToolButton(kMixerToolButtonFirst)) {
    char title[64] = {};
    GetWindowText(button, title, int32_t(sizeof title));
    RECT client = {0, 0, 0, 0};
    GetClientRect(button, &client);
    points = ToolButtonFontPoints(face.c_str(), weight, listSize, title, client.right - client.left);
  }
  return MakeFont(points, weight, false, face);
}

// The controls only borrow these fonts. After either font object is replaced this has to run
// again, or a control would go on drawing with a deleted font.
void GiveFontsToControls() {
  for (int32_t id = kMixerToolButtonFirst; id < kMixerToolButtonFirst + kMixerToolButtonCount; ++id)
    SetFont(MixerToolButton(id), gToolButtonFontObject);
  SetFont(gPluginSearchField, gListFontObject);
  SetFont(gJukeboxSearchField, gListFontObject);
  SetFont(gNotePadEdit, gListFontObject);
}

// The number of section rows the Sections window shows; 0 without it.
int32_t SectionRowsShown() {
  // The test of the row height also keeps the division below from dividing by zero.
  if (gSectionsWindow == nullptr || gSectionsWindow->port == nullptr || gSectionsRowHeight <= 0) return 0;
  const Rect& bounds = gSectionsWindow->port->portRect;
  // Only whole rows count: a content height of 235 with 30 fixed and rows of 20 gives 205 / 20 =
  // 10. A window shorter than its fixed part would give a negative count, which becomes 0.
  return std::max<int32_t>(0, (bounds.bottom - bounds.top - SectionsListFixedHeight()) / gSectionsRowHeight);
}

void LayOutListWindows() {
  for (WindowRecord* record : {gEventEditorWindow, gSectionEventEditorWindow, gMarkersWindow, gRemoteControlWindow})
    if (record != nullptr) LayoutWindowByKind(record);
}

int16_t FrontWindowKind() {
  const WindowRecord* front = GetFrontWindowRecord();
  return front != nullptr ? front->kind : kKindNone;
}

void SetSpecName(FontSpec* spec, const std::string& face) {
  // One of the 64 bytes holds the length, so a longer name is cut to 63 characters. No terminator
  // is written.
  const size_t length = std::min(face.size(), sizeof spec->name - 1);
  spec->name[0] = uint8_t(length);
  std::memcpy(spec->name + 1, face.data(), length);
}

bool ContainsBold(const char* face) {
  std::string lower(face);
  // Taking each character as unsigned matters for names with bytes above 127, since tolower is
  // undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find("bold") != std::string::npos;
}

}  // namespace

int16_t ListFontSize(uint16_t listSizeValue) {
  if (listSizeValue < 1) return int16_t(kDefaultListSize);
  // The limit is applied while the value is still unsigned, so a header value such as 40000
  // becomes 16 and does not turn negative in the cast.
  return int16_t(std::min<uint16_t>(listSizeValue, kLargestListSize));
}

int16_t ToolButtonFontPoints(const char* face, int32_t weight, int16_t listSize, const char* title,
                             int32_t buttonWidth) {
  // A list size of 12 starts at 10; if 10 and 9 are too wide and 8 fits, the result is 8. If 7 is
  // too wide as well, the loop ends with 6, which is returned unmeasured. A font that cannot be
  // made ends the search at the current size.
  int16_t points = std::min(listSize, kLargestToolButtonPoints);
  while (points >= kSmallestMeasuredPoints) {
    const HFONT font = MakeFont(points, weight, false, face);
    if (font == 0) break;
    const int32_t width = TextWidth(font, title);
    DeleteObject(font);
    if (width <= buttonWidth) break;
    --points;
  }
  return points;
}

void ApplyListFont(int16_t number) {
  gWalkAbort = 0;
  if (number == 0) {
    gDocHeader.listFontSize = kDefaultListSize;
    number = 1;
  }
  gListFont = number;
  const int16_t size = ListFontSize(gDocHeader.listFontSize);
  // Counted before any size changes, so that the Sections window can be given the height for the
  // same number of rows at the end.
  const int32_t sectionRows = SectionRowsShown();
  // The line height is the font size plus 2: size 9 gives lines of 11.
  gListFontLineHeight = int16_t(size + 2);

  const std::string face = FaceOf(number);
  const int32_t weight = (gListFontStyle & kListStyleBold) != 0 ? FW_BOLD : FW_NORMAL;
  // Old fonts go first, so a font that cannot be made leaves the controls
  // with the system font rather than with a deleted one.
  ReplaceFont(&gToolButtonFontObject, 0);
  ReplaceFont(&gListFontObject, MakeFont(size, weight, (gListFontStyle & kListStyleItalic) != 0, face));
  // Without a list font the tool buttons get none either; both slots are then 0 and the controls
  // are sent 0.
  if (gListFontObject != 0) gToolButtonFontObject = MakeToolButtonFont(face, weight, size);
  GiveFontsToControls();

  RecomputeUiTextSizes();
  ApplyTrackRowHeight(gTrackRowHeightSetting);
  LayoutEventListColumns();
  LayOutListWindows();

  if (gMixerWindow != nullptr && gMixerWindow->port != nullptr) {
    // The Mixer's port is current only around SetListFont; the earlier port is put back for the
    // steps that follow.
    TbPort* const previous = TbPortCurrentGet();
    TbPortCurrentSet(gMixerWindow->port);
    SetListFont(kMixerListLineHeight);
    TbPortCurrentSet(previous);
  }
  UpdateEditorTextSizes();
  // The list font is passed on but not stored in gJukeboxFont, whose number stays 0, so the
  // Jukebox goes on following later changes.
  if (gJukeboxFont.number == 0) ApplyJukeboxFont(gListFont, size);

  // A count of 0 means there is no Sections window to size or that it showed no whole row; its
  // height is then left alone.
  if (sectionRows != 0)
    SetWindowPortHeight(gSectionsWindow, SectionsHeightForRows(sectionRows));
  RedrawAfterSchemeChange();
}

bool ChooseTextFont(HWND richEdit, FontSpec* spec, int16_t sizeLimit) {
  LOGFONT font{};
  const int32_t pixelsPerInch = GetDeviceCaps(0, LOGPIXELSY);
  CHOOSEFONT record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = gFrameWindow;
  record.lpLogFont = &font;
  // The second flag makes the dialog start from the face, height and style put into `font` below.
  record.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  // Effects such as underline and colour are offered only for a rich edit, because a FontSpec has
  // no place for them.
  if (richEdit != 0) record.Flags |= CF_EFFECTS;
  if (sizeLimit != 0) {
    record.Flags |= CF_LIMITSIZE;
    record.nSizeMin = 1;
    record.nSizeMax = sizeLimit;
  }
  CHARFORMAT format{};
  if (richEdit != 0) {
    format.cbSize = sizeof format;
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_FACE | CFM_COLOR | CFM_SIZE;
    SendMessage(richEdit, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
    // `font` starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name stays
    // terminated.
    std::strncpy(font.lfFaceName, format.szFaceName, LF_FACESIZE - 1);
    font.lfCharSet = format.bCharSet;
    font.lfPitchAndFamily = format.bPitchAndFamily;
    // Twips become points and then pixels: 240 twips are 12 points, which at 96 pixels per inch
    // give 12 * 96 / 72 = 16, stored as -16 for a character height.
    font.lfHeight = -(format.yHeight / kTwipsPerPoint * pixelsPerInch / kPointsPerInch);
    font.lfWeight = (format.dwEffects & CFE_BOLD) != 0 ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (format.dwEffects & CFE_ITALIC) != 0 ? 1 : 0;
    font.lfUnderline = (format.dwEffects & CFE_UNDERLINE) != 0 ? 1 : 0;
    record.rgbColors = format.crTextColor;
  } else {
    // A name too long for the field with its terminator is not copied, and the dialog then starts
    // without a face name.
    if (spec->name[0] < LF_FACESIZE) std::memcpy(font.lfFaceName, spec->name + 1, spec->name[0]);
    font.lfHeight = -(spec->size * pixelsPerInch / kPointsPerInch);
    font.lfWeight = ContainsBold(font.lfFaceName) ? FW_BOLD : FW_NORMAL;
  }
  if (!ChooseFont(&record)) return false;

  // Either source is enough to count as bold. The limit lets medium (500) pass as normal, while
  // semibold (600) is bold.
  const bool bold = font.lfWeight > 500 || (record.nFontType & BOLD_FONTTYPE) != 0;
  const bool italic = font.lfItalic != 0 || (record.nFontType & ITALIC_FONTTYPE) != 0;
  if (richEdit != 0) {
    CHARFORMAT chosen{};
    chosen.cbSize = sizeof chosen;
    chosen.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_FACE | CFM_COLOR | CFM_SIZE;
    chosen.dwEffects = (bold ? CFE_BOLD : 0) | (italic ? CFE_ITALIC : 0) | (font.lfUnderline != 0 ? CFE_UNDERLINE : 0);
    // The chooser gives tenths of a point.
    chosen.yHeight = font.lfHeight > 0 ? font.lfHeight * 10 : record.iPointSize * kTwipsPerPoint / 10;
    chosen.crTextColor = record.rgbColors;
    chosen.bCharSet = font.lfCharSet;
    chosen.bPitchAndFamily = font.lfPitchAndFamily;
    std::memcpy(chosen.szFaceName, font.lfFaceName, LF_FACESIZE);
    SendMessage(richEdit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&chosen));
    return true;
  }
  spec->style = int16_t((bold ? kListStyleBold : 0) | (italic ? kListStyleItalic : 0));
  SetSpecName(spec, font.lfFaceName);
  // The number is looked up from the name just stored, so SetSpecName has to come first.
  TbFontNumberGet(spec->name, &spec->number);
  // The dialog reports tenths of a point: 120 becomes 12, and a fraction is dropped, so 105
  // becomes 10.
  spec->size = int16_t(record.iPointSize / 10);
  return true;
}

void FontCommand() {
  const WindowRecord* front = GetFrontWindowRecord();
  const int16_t kind = front != nullptr ? front->kind : kKindNone;
  // The dialog's result goes straight into the Note Pad's selection, so no spec is needed and
  // nothing is stored here.
  if (kind == kKindNotePad && gNotePadEdit != 0) {
    ChooseTextFont(gNotePadEdit, nullptr, 0);
    return;
  }
  FontSpec spec;
  int16_t sizeLimit = 0;
  if (kind == kKindJukebox) {
    // A Jukebox that follows the list font starts the dialog at it.
    spec.number = gJukeboxFont.number != 0 ? gJukeboxFont.number : gListFont;
    spec.size = gJukeboxFont.number != 0 ? gJukeboxFont.size : ListFontSize(gDocHeader.listFontSize);
    SetSpecName(&spec, FaceOf(spec.number));
  } else {
    TbFontNumberGet(gListFontName, &spec.number);
    // A song that never stored a size shows the size its lists use, never
    // a size below 1.
    spec.size = int16_t(std::max(1, ListFontSize(gDocHeader.listFontSize) - 2));
    // The length byte is copied along with the text, hence the 1 added.
    std::memcpy(spec.name, gListFontName, size_t(gListFontName[0]) + 1);
    sizeLimit = 20;
  }
  if (!ChooseTextFont(0, &spec, sizeLimit)) return;
  if (kind == kKindJukebox) {
    // The chosen font is kept, not only shown, so that the next Font...
    // starts from it.
    gJukeboxFont = {spec.number, spec.size, spec.style};
    // ApplyJukeboxFont takes the style from gJukeboxFont, so the assignment above must come before
    // this call.
    ApplyJukeboxFont(spec.number, spec.size);
    return;
  }
  gListFontStyle = spec.style;
  // Adds back the 2 taken off for the dialog: a stored 12 is shown as 10, and choosing 10 stores
  // 12 again.
  gDocHeader.listFontSize = uint16_t(spec.size + 2);
  SetListFontByName(spec.name);
  gEditorLanes.LayoutEditorLanes();
}

bool GetJukeboxFontSpec(int16_t kind, int16_t* number, int16_t* size, int16_t* style, int16_t* alignment) {
  if (kind == kKindNone) kind = FrontWindowKind();
  // On false the four results are left unwritten, so callers must test the return value before
  // using them.
  if (kind != kKindJukebox) return false;
  *number = gJukeboxFont.number;
  *size = gJukeboxFont.size;
  *style = gJukeboxFont.style;
  *alignment = 0;
  return true;
}

void ApplyJukeboxFont(int16_t number, int16_t size) {
  if (gJukeboxWindow == nullptr) return;
  // The caller's port comes back: the Jukebox's is current only while its
  // lists take the font.
  TbPort* const previous = TbPortCurrentGet();
  TbPortCurrentSet(gJukeboxWindow->port);
  // Number and size come from the caller, who may pass the list font's, but the style is always
  // the Jukebox's own.
  SetJukeboxListFont(number, size, gJukeboxFont.style);
  InvalidateWindowContent(gJukeboxWindow);
  gSchemeLayout.RefreshJukeboxList();
  TbPortCurrentSet(previous);
}

void ToggleJukeboxTextStyle(int16_t item) {
  // Works on a copy. Item 3 flips bit 1, so style 1 becomes 3 and choosing it again gives 1; an
  // item outside 1 to 8 leaves the style as it was.
  int16_t style = gJukeboxFont.style;
  if (item == 1) style = 0;
  else if (item >= 2 && item <= kJukeboxStyleItems) style = int16_t(style ^ (1 << (item - 2)));
  int16_t textKind = 0;
  GetTextEditTarget(&textKind);
  // Checked before the style is stored, so a choice made while text is edited or another window is
  // in front changes nothing.
  if (textKind != 0 || FrontWindowKind() != kKindJukebox) return;
  gJukeboxFont.style = style;
  ApplyJukeboxFont(gJukeboxFont.number, gJukeboxFont.size);
}

void SetParagraphAlignment(int16_t item) {
  int16_t textKind = 0;
  const HWND target = GetTextEditTarget(&textKind);
  if (target == 0) return;
  PARAFORMAT format{};
  format.cbSize = sizeof format;
  // The mask limits the change to the alignment; indents, tabs and other paragraph settings are
  // kept.
  format.dwMask = PFM_ALIGNMENT;
  format.wAlignment = item == 2 ? PFA_CENTER : item == 3 ? PFA_RIGHT : PFA_LEFT;
  SendMessage(target, EM_SETPARAFORMAT, 0, LPARAM(&format));
  if (WindowRecord* front = GetFrontWindowRecord()) InvalidateWindowContent(front);
}

void SetWindowPortHeight(WindowRecord* record, int16_t height) {
  // Lets callers pass a window that may not be open.
  if (record == nullptr || record->port == nullptr) return;
  const Rect& bounds = record->port->portRect;
  gWindowLayoutHooks.ResizeAndLayout(record, int16_t(bounds.right - bounds.left), height);
}
