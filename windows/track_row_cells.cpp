// One row of the track list: every cell is drawn into the rectangle the row
// geometry (ui/track_rows.h) gives it and clipped to it, so that a long
// name or label never spills into its neighbour. Track numbers, names and
// output indexes come from the song and are bounded before they are used.
#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "editors/play_position.h"
#include "editors/scheme_drawing.h"
#include "editors/track_output_labels.h"
#include "editors/track_program_names.h"
#include "midi/files/program_names.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/port_table.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/program_name_lists.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/text.h"
#include "platform/win/gdi/gdi.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/synth_ports.h"
#include "ui/colour_math.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/drawing_ports.h"
#include "ui/drawing_fonts.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/track_list_popups.h"
#include "windows/track_meters.h"
#include "windows/tracks_window.h"

namespace {

constexpr int16_t kRowGround = 9, kSelectedRowFlat = 98, kRowLine = 41, kFlatCellText = 72;
constexpr int16_t kRecordLamp = 54, kMuteLamp = 55, kSoloLamp = 56;
constexpr int16_t kAllInputs = 103;    // "Misc" entry 104, "All"
// Pascal strings: the first byte is the length, so it must change together with the text.
constexpr uint8_t kEmptyMark[] = {1, '-'};
constexpr uint8_t kOutputSeparator[] = {2, ',', ' '};
constexpr int16_t kOutputTextInset = 5;
// A lamp is at most this many times as tall as it is wide.
constexpr int16_t kLampHeightPerWidth = 2;
constexpr int16_t kCellTextInset = 2;
constexpr int16_t kTextStyleBoldItalic = kTbStyleBold | kTbStyleItalic;
constexpr uint8_t kNameBoldItalic = 0x01, kNameItalic = 0x08;
// A program byte with this bit set holds no program, which leaves 0 to 127 for real ones.
constexpr uint8_t kNoProgram = 0x80;
constexpr uint16_t kGrey = 0x8000;



// The range is tested before the number indexes the map. HasCurrentTrack speaks of the current
// track, so the answer is about this number only once SelectTrackNumber has made it current, as
// DrawTrackRow does.
bool TrackExists(int32_t number) {
  return number >= 0 && number < kTracksRowCount && gTrackNumberMap[number] != kTrackNumberUnused && HasCurrentTrack();
}

// Measured from the bottom of gScratchRect, so the cell must be placed and shortened first. With
// bottom 40, an inset of 4 and a descent of 3 the baseline is 40 - 1 - 2 - 3 - 1 = 33.
int16_t Baseline() {
  const int16_t inset = RowInset();
  return int16_t(gScratchRect.bottom - 1 - inset / 2 - gListFontMeasures.descent - 1);
}

// Draws the text at the cell's left, cut to the cell and clipped to it.
void DrawCellText(ConstStringPtr text, int16_t inset = kCellTextInset) {
  if (gScratchRect.right <= gScratchRect.left) return;
  uint8_t fitted[256];
  const Rect cell = gScratchRect;
  TbClipRectSet(&cell);
  TbPenMoveTo(int16_t(cell.left + inset), Baseline());
  // The text gets what the inset and one pixel at the right leave over: a cell from 10 to 60 with
  // inset 2 has room for 47 pixels.
  TbTextDraw(FitPStringToWidth(text, fitted, int16_t(cell.right - cell.left - inset - 1), false));
  // The clip goes back to the window's bounds; otherwise the next cell would be drawn under this
  // cell's clip and vanish.
  const Rect bounds = TracksWindowBounds();
  TbClipRectSet(&bounds);
}

// With emptyForZero a zero is drawn as the "-" mark; callers for which 0 is a real value, such as
// the bank and program numbers, pass false.
void DrawCellNumber(int32_t value, bool emptyForZero) {
  Str255 text;
  if (emptyForZero && value == 0) {
    CopyPascalString(kEmptyMark, text);
  } else {
    TbNumberToString(value, text);
  }
  SetTracksTextColour();
  DrawCellText(text);
}

// The classic style's oval lamp, lit in the entry's colour. In a tall row
// it keeps its shape, centred in the row, instead of stretching with it.
void DrawLamp(int16_t entry, bool on) {
  // The inset can use up a narrow or low cell completely, hence the test for an empty rectangle
  // after it and not before.
  InsetScratchRect(2);
  if (gScratchRect.right <= gScratchRect.left || gScratchRect.bottom <= gScratchRect.top) return;
  // A cell 10 wide and 30 high allows a lamp 20 high: 10 are spare, so the top moves down by 5 and
  // the bottom is set 20 below the new top.
  const int16_t tallest = int16_t(kLampHeightPerWidth * (gScratchRect.right - gScratchRect.left));
  if (const int16_t spare = int16_t(gScratchRect.bottom - gScratchRect.top - tallest); spare > 0) {
    gScratchRect.top = int16_t(gScratchRect.top + spare / 2);
    gScratchRect.bottom = int16_t(gScratchRect.top + tallest);
  }
  // At a depth of 1 or 2 the lamp's state is told by its pattern, white for on and gray for off;
  // above that the pattern stays black and the colour tells it.
  const bool deep = gScreenDepth > 2;
  if (deep) SetSchemeForeColor(on ? entry : kRowGround);
  DrawRowLamp(deep ? &kTbPatternBlack : on ? &kTbPatternWhite : &kTbPatternGray);
}

void DrawButtons(const TrackPlayFields& fields) {
  struct Button {
    void (*place)();
    int16_t position;
    int16_t entry;
    bool on;
  };
  // The mute lamp is lit while the track is audible and goes dark when it is muted. The place
  // functions work on the current track's row, so it must be the track whose fields were passed
  // in.
  const Button buttons[3] = {
      {SetDrawRectToTrackSoloCell, 2, kSoloLamp, (fields.playFlags & kTrackSolo) != 0},
      {SetDrawRectToTrackMuteCell, 1, kMuteLamp, (fields.playFlags & kTrackAudible) != 0},
      {SetDrawRectToTrackRecordCell, 0, kRecordLamp, (fields.stateFlags & kTrackStateArmed) != 0},
  };
  for (const Button& b : buttons) {
    // Each pass places gScratchRect afresh, because drawing a lamp shrinks the rectangle it was
    // given.
    b.place();
    if (gScratchRect.right <= gScratchRect.left) continue;
    // The last pixel line of the row belongs to the separator DrawTrackRow has already drawn; the
    // other cells give it up in the same way.
    gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);
    if (TracksFlatStyle()) {
      DrawToggleButton(kRowLine, b.position, kFlatCellText, b.on, RowInset());
    } else {
      DrawLamp(b.entry, b.on);
    }
  }
}

// A track without a colour shows its number's palette colour. The colour is
// not stored from here: painting never changes the song.
void DrawSwatch(const Track* t) {
  const TracksLayout& l = gTracksLayout;
  if (l.swatchRight <= l.swatchLeft) return;
  SetDrawRectToTrackRow();
  gScratchRect.left = l.swatchLeft;
  gScratchRect.right = l.swatchRight;
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);
  Rgb8 colour{t->colour[0], t->colour[1], t->colour[2]};
  // All three components at zero mean "no colour", so a stored pure black also shows the palette
  // colour.
  if (colour.red == 0 && colour.green == 0 && colour.blue == 0) {
    PaletteColor c{};
    // A track number beyond the list falls back to palette entry 0 instead of being used as an
    // index.
    GetPaletteColor(&c, t->number < kTracksRowCount ? t->number : 0);
    colour = {c.red, c.green, c.blue};
  }
  // The swatch is filled by erasing, so its colour has to be set as the back colour, not the fore
  // colour.
  SetBackColorRgb8(&colour);
  TbRectErase(&gScratchRect);
}

void DrawNumberCell(int32_t number) {
  const TracksLayout& l = gTracksLayout;
  SetDrawRectToTrackRow();
  gScratchRect.left = l.numberLeft;
  gScratchRect.right = l.numberRight;
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);
  Str255 text;
  // Track numbers count from 0 inside the program and from 1 on the screen: number 0 is shown as
  // 1.
  TbNumberToString(number + 1, text);
  if (TracksFlatStyle()) {
    SetSchemeForeColor(kRowLine);
    TbRectFrame(&gScratchRect);
    SetTracksTextColour();
    TbPenMoveTo(int16_t(gScratchRect.left + 2), Baseline());
    DrawShadowedText(text, true);
    return;
  }
  SetTracksTextColour();
  DrawCellText(text);
}

void DrawLoopCell(const Track* t, const TrackPlayFields& fields) {
  SetDrawRectToTrackNumberColumn();
  gScratchRect.bottom = int16_t(gScratchRect.bottom - 1);
  const bool loops = (fields.playFlags & kTrackLoops) != 0;
  if (TracksFlatStyle()) DrawToggleButton(kRowLine, 3, kFlatCellText, loops, RowInset());
  // The classic style leaves the cell blank for a track that doesn't loop. The flat style goes on
  // and draws the symbol on its button in both states.
  if (!loops && !TracksFlatStyle()) return;
  SetTracksTextColour();
  DrawCenteredBitmapInRow(true, t->loopRecord != 0);
}

// The output channel a track routed through the outputs table plays
// through first; null for a track played straight to a port.
const OutputChannel* FirstOutputOf(const Track* t) {
  if ((ReadTrackPlayFields(t).playFlags & kTrackMultiOutput) == 0 || t->outputCount == 0) return nullptr;
  // The high part of an output entry is the index into the outputs table: 0x0305 gives 3. It comes
  // from the song, so it is compared with the record count before a record is fetched.
  const int32_t index = t->outputs[0] >> 8;
  return index < OutputRecordCount() ? GetOutputRecord(index) : nullptr;
}

// The name of the track's program-name list that fits the cell's width:
// the list's name, else its abbreviation; false when neither fits or the
// track chose no list.
bool FitBankName(const Track* t, int16_t width, StringPtr name) {
  // The name buffer is also the work space for measuring: after a false return it may hold a text
  // that was too wide, and the caller must not draw it. Widths depend on the font in use, so the
  // list font has to be set before.
  if (t->programNamesCode == 0) return false;
  GetTrackDestination();
  const int32_t index = FindEntryById(t->programNamesCode);
  if (index < 0) return false;
  const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[index];
  CopyPascalStringMax(entry.name, name, kProgramNameLength);
  if (name[0] != 0 && TbTextWidth(name) <= width) return true;
  CopyPascalStringMax(entry.abbreviation, name, kProgramAbbreviationLength);
  return name[0] != 0 && TbTextWidth(name) <= width;
}

// The name of the program the plug-in the track plays (through its
// soft-synth port) has now; false when it plays none or names none.
bool PluginProgramName(StringPtr name) {
  // The instrument is looked up through the current track, so this fits DrawSettingColumn's track
  // only while that one is current.
  PluginInstance* instrument = SynthPortInstrument(GetCurrentTrackSynthPort());
  if (instrument == nullptr) return false;
  char text[kParameterTextSize];
  GetCurrentProgramName(instrument, text);
  CopyPascalStringMax(CStringToPascal(text), name, kProgramNameLength);
  return name[0] != 0;
}

// Bank: the list's name as wide as fits, else the bank number, the empty
// mark when none. Pgm: the program's name from the track's list, else the
// plug-in's program, else the number as the track's output counts it.
void DrawSettingColumn(const Track* t, int16_t n) {
  SetDrawRectToTrackColumn(n);
  if (gScratchRect.right <= gScratchRect.left) return;
  switch (n) {
    case kTrackColumnBank: {
      Str255 name;
      SetTracksTextColour();
      // The same room DrawCellText will allow (inset 2 plus one pixel at the right), so a name
      // accepted here is not shortened when it is drawn.
      if (FitBankName(t, int16_t(gScratchRect.right - gScratchRect.left - kCellTextInset - 1), name)) {
        DrawCellText(name);
      } else if (t->bankNumber < 0) {
        DrawCellText(kEmptyMark);
      } else {
        DrawCellNumber(t->bankNumber, false);
      }
      return;
    }
    case kTrackColumnProgram: {
      const bool hasProgram = (t->program & kNoProgram) == 0;
      Str255 name;
      SetTracksTextColour();
      // The order decides the text: the plug-in is asked only when the track's list gave no name,
      // and also when the track has no program. When neither gives a name and there is no program,
      // the cell stays blank.
      if ((hasProgram && GetProgramNameForTrack(t->program, name) != nullptr && name[0] != 0) ||
          PluginProgramName(name)) {
        DrawCellText(name);
      } else if (hasProgram) {
        const OutputChannel* output = FirstOutputOf(t);
        // Stored program 0 is shown as 1 when the first output counts from one, and as 0
        // otherwise; a track played straight to a port has no output record and counts from 0.
        const bool fromOne = output != nullptr && (output->options & kOutputProgramsFromOne) != 0;
        DrawCellNumber(t->program + (fromOne ? 1 : 0), false);
      }
      return;
    }
    case kTrackColumnQuantize: DrawCellNumber(t->playbackQuantum, true); return;
    case kTrackColumnTranspose: DrawCellNumber(t->transpose, true); return;
    case kTrackColumnVelocity: DrawCellNumber(t->velocityOffset, true); return;
    case kTrackColumnInput: {
      Str255 text;
      if (TrackTakesAudioInput(t)) {
        GetTrackAudioInputText(text);
      } else if (t->inputPortName[0] == 0) {
        GetMiscString(kAllInputs, text);
      } else {
        // The field is a Pascal string whose first byte is its length, so its size less one is the
        // longest text it can hold. The limit keeps a wrong length byte from the song from reading
        // past the field.
        CopyPascalStringMax(t->inputPortName, text, int16_t(sizeof t->inputPortName - 1));
        BracketName(text);
      }
      SetTracksTextColour();
      DrawCellText(text);
      return;
    }
    case kTrackColumnPlugs: {
      Str255 names;
      RackPluginNames(t, names, kOutputSeparator);
      SetTracksTextColour();
      DrawCellText(names);
      return;
    }
    default: return;
  }
}

// The play fields are read once and shared by the cells. The cells place gScratchRect for the
// current track, so t must be gCurrentTrack and number its number.
void DrawRowCells(const Track* t, int32_t number) {
  const TrackPlayFields fields = ReadTrackPlayFields(t);
  DrawSwatch(t);
  DrawNumberCell(number);
  DrawButtons(fields);
  DrawTrackNameCell();
  DrawLoopCell(t, fields);
  SetDrawRectToTrackBarsCell();
  // A negative end tick is taken as 0 before it is turned into bars.
  DrawCellNumber(TicksToBarCeil(std::max<int32_t>(fields.endTick, 0)), true);
  DrawTrackOutputCell();
  for (int16_t n = 1; n <= kTrackColumnCount; ++n) DrawSettingColumn(t, n);
  SetDrawRectToTrackColumn(kEdgeLevels);
  // The levels column may be hidden, which leaves an empty rectangle. The meter is passed true
  // while the song plays or the track is armed.
  if (gScratchRect.right > gScratchRect.left)
    DrawTrackMeterCell(gPlaying != 0 || (fields.stateFlags & kTrackStateArmed) != 0);
}

}  // namespace

// The row's track is made current for the time of drawing, because the cell functions work on
// gCurrentTrack. The port, the current track index and the current track number are put back
// before the return, so callers may redraw any row without losing their own track.
void DrawTrackRow(int16_t trackNumber) {
  TbPort* port = TracksWindowPort();
  if (port == nullptr || gCurrentSection == nullptr || trackNumber < 0 || trackNumber >= kTracksRowCount) return;
  const int16_t top = TrackRowTop(trackNumber);
  const Rect bounds = TracksWindowBounds();
  const int16_t listBottom = int16_t(bounds.bottom - gScrollBarWidth);
  // A row that is partly hidden is still drawn: with the header ending at 30 and rows 20 high, a
  // top of 10 is skipped (10 + 20 = 30) but a top of 11 is not.
  if (top >= listBottom || top + TracksRowHeight() <= gTracksLayout.headerBottom) return;
  TbPort* savedPort = TbPortCurrentGet();
  TbPortCurrentSet(port);
  // A row outside what the window shows now is left alone.
  const Rect rowArea = {top, bounds.left, int16_t(top + TracksRowHeight()), gTracksLayout.edges[kEdgeBarsArea]};
  if (!IsRectVisible(&rowArea)) {
    TbPortCurrentSet(savedPort);
    return;
  }
  // Both are saved because a row without a track has a number but no track of its own; restoring
  // only one would leave the two out of step.
  const int32_t savedIndex = GetCurrentTrackIndex(), savedNumber = gCurrentTrackNumber;
  SelectTrackNumber(trackNumber);
  // A row that is half scrolled under the header starts below it here, so the erase cannot wipe
  // the header.
  Rect list = {std::max<int16_t>(top, int16_t(gTracksLayout.headerBottom + 1)), bounds.left, listBottom,
               gTracksLayout.edges[kEdgeBarsArea]};
  TbClipRectSet(&list);
  SetDrawRectToTrackRow();
  gScratchRect.left = bounds.left;
  gScratchRect.right = gTracksLayout.edges[kEdgeBarsArea];
  // Asked only now, after SelectTrackNumber, since the test includes the current track.
  const bool exists = TrackExists(trackNumber);
  SetSchemeBackColor(TracksFlatStyle() && exists && IsTrackSelected(gCurrentTrack) ? kSelectedRowFlat : kRowGround);
  TbRectErase(&gScratchRect);
  SetSchemeForeColor(kRowLine);
  TbPenMoveTo(gScratchRect.left, int16_t(gScratchRect.bottom - 1));
  TbPenLineTo(int16_t(gScratchRect.right - 1), int16_t(gScratchRect.bottom - 1));
  UseListFont();
  // In this mode only the letters' own pixels are painted, so the ground erased above stays
  // visible behind the text.
  TbTextModeSet(kTbModeSrcOr);
  if (exists) DrawRowCells(gCurrentTrack, trackNumber);
  TbClipRectSet(&bounds);
  SetCurrentTrackIndex(savedIndex);
  gCurrentTrackNumber = savedNumber;
  TbPortCurrentSet(savedPort);
}

// Works on the current track and draws in the port and font already set, so DrawTrackRow's
// preparations must come first.
void DrawTrackNameCell() {
  const Track* t = gCurrentTrack;
  SetDrawRectToTrackNameCell();
  // The cell's text and highlight start past the divider that closes the
  // buttons and its raised edge, never on top of the solo button.
  const int16_t divider = std::min(gTracksLayout.buttonEdges[3], gTracksLayout.nameLeft);
  gScratchRect.left = std::max<int16_t>(gScratchRect.left, int16_t(divider + 2));
  if (gScratchRect.right <= gScratchRect.left) return;
  // The name without its padding blanks, at most the record's length.
  uint8_t name[kTrackNameLength + 1];
  // Blanks and zero bytes are dropped from the end only: "Bass" padded to the full length gives 4,
  // and a name of nothing but padding gives 0 and draws no text.
  int length = kTrackNameLength;
  while (length > 0 && (t->name[length - 1] == ' ' || t->name[length - 1] == 0)) --length;
  name[0] = uint8_t(length);
  std::memcpy(name + 1, t->name, size_t(length));
  const bool archived = (ReadTrackPlayFields(t).playFlags & kTrackNeverAudible) != 0;
  int16_t style = 0;
  // The italic bit is or-ed in, so a track with both flags, or an archived one with the first,
  // keeps its bold.
  if ((t->audioFlags & kNameBoldItalic) != 0) style = kTextStyleBoldItalic;
  if ((t->audioFlags & kNameItalic) != 0 || archived) style |= kTbStyleItalic;
  TbTextStyleSet(style);
  if (IsTrackSelected(t)) {
    // The highlight-text colour needs the highlight behind it to be read.
    TbRGBColor ground{};
    GetHighlightColor(&ground);
    TbColorBackSet(&ground);
    Rect cell = gScratchRect;
    // The highlight stops above the separator line at the bottom of the row.
    cell.bottom = int16_t(cell.bottom - 1);
    TbRectErase(&cell);
    const COLORREF c = GetSysColor(COLOR_HIGHLIGHTTEXT);
    // A COLORREF keeps red in its lowest byte and blue in the third: 0x00FF8000 is red 0, green
    // 128, blue 255.
    const Rgb8 text{uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)};
    SetForeColorRgb8(&text);
  } else if (archived) {
    const TbRGBColor grey{kGrey, kGrey, kGrey};
    TbColorForeSet(&grey);
  } else {
    SetTracksTextColour();
  }
  DrawCellText(name);
  // The style stays with the port, so without this the cells drawn after the name would be bold or
  // italic too.
  TbTextStyleSet(0);
}

void DrawTrackOutputCell() {
  SetDrawRectToTrackOutputCell();
  if (gScratchRect.right <= gScratchRect.left) return;
  int16_t baseline = 0;
  if (TracksFlatStyle()) {
    // A framed popup field with its menu mark, narrowed within the row.
    constexpr int16_t kFieldGround = 68, kTallCell = 25;
    // A cell 30 high loses 6 at each end and leaves a field of 18; one of exactly 25 loses 5 and
    // leaves 15. At 10 or less nothing is left, which the test below catches.
    const int16_t margin = gScratchRect.bottom - gScratchRect.top > kTallCell ? 6 : 5;
    gScratchRect.top = int16_t(gScratchRect.top + margin);
    gScratchRect.bottom = int16_t(gScratchRect.bottom - margin);
    gScratchRect.right = int16_t(gScratchRect.right - 3);
    if (gScratchRect.bottom <= gScratchRect.top || gScratchRect.right <= gScratchRect.left) return;
    SetSchemeBackColor(kFieldGround);
    TbRectErase(&gScratchRect);
    TbRectFrame(&gScratchRect);
    gPascalScratch[0] = 0;
    gSchemeDrawing.DrawRightAlignedCaption();
    baseline = int16_t(gScratchRect.bottom - HalfScratchRectHeight() - 2);
  } else {
    gScratchRect.top = int16_t(gScratchRect.top + 1);
    gScratchRect.bottom = int16_t(gScratchRect.bottom - 1 - RowInset() / 2);
    baseline = Baseline();
  }
  const Rect cell = gScratchRect;
  // The label is drawn under a clip of its own, since DrawTrackOutputText writes at the pen and
  // knows the cell only through gScratchRect.
  TbClipRectSet(&cell);
  TbPenMoveTo(int16_t(cell.left + 2), baseline);
  DrawTrackOutputText();
  // The port is focused before the clip is widened, because the clip is set on whichever port is
  // current.
  FocusTrackWindowPort();
  const Rect bounds = TracksWindowBounds();
  TbClipRectSet(&bounds);
}

// The caller must have placed gScratchRect and moved the pen to the start of the text. The 5
// pixels taken from the width are the pen's 2 at the left and 3 kept free at the right.
void DrawTrackOutputText() {
  Str255 label;
  TrackOutputLabel(gCurrentTrack, label);
  uint8_t fitted[256];
  SetTracksTextColour();
  DrawShadowedText(FitPStringToWidth(label, fitted, int16_t(gScratchRect.right - gScratchRect.left - kOutputTextInset),
                                     false),
                   true);
}

// Draws into the gScratchRect the caller has set. The classic style paints something only for a
// track that is not audible; the flat style just clears the area.
void DrawTrackStateTab() {
  if (TracksFlatStyle()) {
    SetSchemeBackColor(70);
    TbRectErase(&gScratchRect);
    return;
  }
  if ((ReadTrackPlayFields(gCurrentTrack).playFlags & kTrackAudible) == 0) DrawRowLampOff();
}

void RedrawCurrentTrackCells() {
  // The range is tested on the full number, before the cast: 65536 would otherwise become row 0.
  if (gCurrentTrackNumber < 0 || gCurrentTrackNumber >= kTracksRowCount) return;
  DrawTrackRow(int16_t(gCurrentTrackNumber));
}

// Marks one cell of the current track's row for repainting and overwrites gScratchRect on the way.
// An unknown cell is ignored, and so is a hidden one, whose rectangle is empty.
void InvalidateTrackColumnCell(int16_t cell) {
  TbPort* port = TracksWindowPort();
  if (port == nullptr) return;
  switch (cell) {
    case kTrackCellName: SetDrawRectToTrackNameCell(); break;
    case kTrackCellRecord: SetDrawRectToTrackRecordCell(); break;
    case kTrackCellMute: SetDrawRectToTrackMuteCell(); break;
    case kTrackCellSolo: SetDrawRectToTrackSoloCell(); break;
    case kTrackCellLoop: SetDrawRectToTrackNumberColumn(); break;
    case kTrackCellBars: SetDrawRectToTrackBarsCell(); break;
    case kTrackCellOutputs: SetDrawRectToTrackOutputCell(); break;
    case kTrackCellLevels: SetDrawRectToTrackColumn(kEdgeLevels); break;
    case kTrackCellNumber:
    case kTrackCellSwatch:
      SetDrawRectToTrackRow();
      gScratchRect.left = cell == kTrackCellNumber ? gTracksLayout.numberLeft : gTracksLayout.swatchLeft;
      gScratchRect.right = cell == kTrackCellNumber ? gTracksLayout.numberRight : gTracksLayout.swatchRight;
      break;
    default:
      if (cell < kTrackColumnBank || cell > kTrackColumnPlugs) return;
      SetDrawRectToTrackColumn(cell);
      break;
  }
  if (gScratchRect.right > gScratchRect.left) InvalidateRectInPort(port, &gScratchRect);
}
