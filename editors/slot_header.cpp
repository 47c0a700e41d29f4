// A header draws with its pane's track current (the rack and output
// routines work on the current track) and gives the current track back
// afterwards: drawing selects nothing. Every part is placed by
// GetHeaderPartRect, which the click's hit test reads too, so what is drawn
// where is what a click there finds.
#include "editors/slot_header.h"

#include <algorithm>
#include <cstring>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "docs/section_records.h"
#include "docs/window_layout.h"
#include "editors/automation_lanes.h"
#include "ui/controller_names.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_panes.h"
#include "editors/editor_views.h"
#include "editors/lane_kinds.h"
#include "editors/note_lanes.h"
#include "editors/play_position.h"
#include "editors/scheme_drawing.h"
#include "editors/track_output_labels.h"
#include "midi/ports/output_names.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/track_names.h"
#include "model/track_records.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/synth_ports.h"
#include "ui/colour_math.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/colour_choice.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"

// Field rectangles measured from the top left of a header row, so one table serves all panes.
// SetHeaderFieldRect fills it again from the current style before each use and then moves the
// wanted field to its pane. SmallBoxRect and the width test in DrawSlotHeader read it as it was
// last laid out.
Rect gEditorHeaderFields[kEditorHeaderFieldCount] = {};

namespace {

constexpr int16_t kLaneNamesList = 147;   // STR# "NEView": entry kind + 2
constexpr int16_t kEmptyRackList = 214;   // STR# "EmptyRack"
constexpr int16_t kEmptyRackAudio = 0, kEmptyRackSynths = 1;
// The first byte is the length: 0x10 is 16 characters. The literal is split because D is a hex
// digit too, and "\x10D" would be read as one escape.
constexpr uint8_t kDrumPolyrhythmsName[] = "\x10" "Drum Polyrhythms";
constexpr int16_t kEffectNameLimit = 16;
constexpr uint8_t kPluginSeparator[] = {1, ','};
constexpr uint8_t kNumberDot[] = {1, '.'};
constexpr uint8_t kSpace[] = {1, ' '};
constexpr uint8_t kColon[] = {1, ':'};
// Colours: the raised style's text on a soft synth's main channel, on the
// active pane and elsewhere; the chip's frame.
constexpr int16_t kSynthText = 77, kActiveText = 70, kRaisedText = 72, kChipFrameColor = 73;
constexpr int16_t kCellFrameColor = 73;
// The plain style's separators: at x 126 and at 4 list rows + 154.
constexpr int16_t kFirstSeparatorX = 126, kSecondSeparatorBase = 154, kSecondSeparatorRows = 4;
// The buttons' fills are lightened or darkened by this much per component.
constexpr int32_t kButtonBrightness = 8192;
constexpr int16_t kButtonUp = 0;
constexpr int16_t kLargestButton = 13, kButtonRowInset = 6;
constexpr int16_t kButtonGap = 4;
constexpr int16_t kFieldTextInset = 2;
constexpr int16_t kChipWidth = 3;
// The zoom and close boxes sit between the chip and the name.
constexpr int16_t kBoxesLeft = 5, kBoxGap = 1;
constexpr int16_t kPlugInColumn = 3;
// Value of a track's fourth colour byte while its colour is only the default. DrawSlotHeader then
// paints no chip, and ChooseSlotColor writes 0 there once the user has picked a colour.
constexpr uint8_t kNoDefaultColour = kTrackDefaultColourMarker;

// The pointer leads into the table itself, not to a copy. Null comes back when the table is absent
// or shorter than a full one, or when the slot lies outside either the panes in use or the table's
// capacity, so callers test the result and need no range check of their own.
const EditorTrackSlot* SlotRecord(int16_t slot) {
  if (gEditorTrackSlots == 0 || TbHandleSize(gEditorTrackSlots) < kEditorTrackSlotsSize) return nullptr;
  if (slot < 0 || slot >= gEditorTrackSlotCount || slot >= kEditorTrackSlotCount) return nullptr;
  return static_cast<const EditorTrackSlot*>(TbHandleDeref(gEditorTrackSlots)) + slot;
}

bool HeaderRaisedStyle() { return (gDrawFlags & kDrawFlagAltLayout) != 0; }

// Either mark is enough: a tempo pane by its slot kind, or any pane whose lane shows the tempo.
bool IsTempoSlot(const EditorTrackSlot& s) { return s.slotKind == kSlotTempo || s.laneKind == kLaneTempo; }
bool IsOutputSlot(const EditorTrackSlot& s) { return s.slotKind == kSlotMaster || s.slotKind >= kSlotFirstOutput; }

StringPtr OutputName(const EditorTrackSlot& s, StringPtr out) { return AuxBusName(SlotOutputNumber(s.slotKind), out); }

// The track shown made current for the drawing, given back afterwards.
class ShowSlotTrack {
 public:
  // The old index and number are read before anything is selected. The number is checked against
  // the limit first because it then indexes the map. When the slot shows no track, or its number
  // is unused, nothing is selected and track() stays null while gCurrentTrack is still the former
  // track, so callers must go by track().
  explicit ShowSlotTrack(const EditorTrackSlot& s)
      : savedIndex_(GetCurrentTrackIndex()), savedNumber_(gCurrentTrackNumber) {
    if (s.slotKind == kSlotTrack && s.trackNumber <= kMaxTrackNumber &&
        gTrackNumberMap[s.trackNumber] != kTrackNumberUnused) {
      SelectTrackNumber(s.trackNumber);
      track_ = gCurrentTrack;
    }
  }
  // Runs on each way out of the drawing, and also when no track was selected, in which case it
  // puts back the values already in force.
  ~ShowSlotTrack() {
    SetCurrentTrackIndex(savedIndex_);
    gCurrentTrackNumber = savedNumber_;
  }
  // A copy would put the saved track back a second time, at a moment of its own.
  ShowSlotTrack(const ShowSlotTrack&) = delete;
  ShowSlotTrack& operator=(const ShowSlotTrack&) = delete;
  Track* track() const { return track_; }

 private:
  int32_t savedIndex_;
  int32_t savedNumber_;
  Track* track_ = nullptr;
};

// The rectangle also stays behind in gScratchRect, so a hit test that comes through here
// overwrites whatever was set there.
Rect FieldRectOf(int16_t slot, int16_t n) {
  SetHeaderFieldRect(slot, n);
  return gScratchRect;
}

// The small square boxes left of the name: zoom first, then close.
Rect SmallBoxRect(int16_t slot, int16_t index) {
  const Rect row = HeaderRowRect(slot);
  // Two boxes and their gaps must fit between kBoxesLeft and the name. With the name at x 33 and a
  // row 20 high, room is (33 - 5) / 2 - 1 = 13 and the height allows 14, so the side is 13: the
  // boxes start at 5 and 19, and the second ends at 32. When there is no room the side is held at
  // 0 and the boxes are empty.
  const int16_t room = int16_t((gEditorHeaderFields[kHeaderFieldName].left - kBoxesLeft) / 2 - kBoxGap);
  const int16_t side = int16_t(std::max<int>(std::min<int>(gLaneHeaderRowHeight - kButtonRowInset, room), 0));
  const int16_t left = int16_t(row.left + kBoxesLeft + index * (side + kBoxGap));
  const int16_t top = int16_t(row.top + (gLaneHeaderRowHeight - side) / 2);
  return Rect{top, left, int16_t(top + side), int16_t(left + side)};
}

// Positions 0 to 3 are record, mute, solo and loop. The style holds one rectangle of eight bytes
// for each, relative to the row; the shift by one pixel matches the one SetHeaderFieldRect gives a
// field's left edge.
Rect ToggleCellRect(int16_t slot, int16_t position) {
  const Rect row = HeaderRowRect(slot);
  Rect cell = StyleRect(uint16_t(kStyleLaneTabRects + 8 * position));
  TbRectOffset(&cell, int16_t(row.left + 1), row.top);
  return cell;
}

// A column takes four bytes in the style, its left and then its width, so column 3 is read at
// offsets 12 and 14. This column is not in gEditorHeaderFields, which is why it is worked out here
// and cut at the row's right edge.
Rect PlugInColumnRect(int16_t slot) {
  const Rect row = HeaderRowRect(slot);
  const int16_t left = GetStyleWord(uint16_t(kStyleLaneColumns + 4 * kPlugInColumn));
  const int16_t width = GetStyleWord(uint16_t(kStyleLaneColumns + 4 * kPlugInColumn + 2));
  return Rect{int16_t(row.top + 1), int16_t(row.left + left + 1), int16_t(row.top + gLaneHeaderRowHeight - 1),
              int16_t(std::min<int32_t>(row.left + left + width, row.right))};
}

// Black or white text, whichever reads on the scheme entry.
void SetTextColourOn(int16_t ground) {
  constexpr int32_t kDarkGround = 3 * 0x80;
  const uint8_t* entry = GetSchemeColorEntry(ground);
  // The three components are added and compared with 384, an average of 128. A ground of 100, 150,
  // 120 adds up to 370 and gets white text; one of exactly 384 gets black, as does an entry that
  // can't be found.
  const bool dark = entry != nullptr && int32_t(entry[0]) + entry[1] + entry[2] < kDarkGround;
  const TbRGBColor text = dark ? TbRGBColor{0xFFFF, 0xFFFF, 0xFFFF} : TbRGBColor{0, 0, 0};
  SetForeColorIfColor(&text);
}

// The text fitted to gScratchRect, on the row's baseline, embossed in the
// raised style.
void DrawFieldText(ConstStringPtr text) {
  // The buffer holds the longest Pascal string, a length byte and 255 characters. The caller sets
  // gScratchRect, the text colour and the style beforehand. The baseline is counted up from the
  // bottom: bottom 40 with a descent of 3 gives 36. The inset is taken off the width too, so the
  // fitted text ends inside the field.
  uint8_t fitted[256];
  const int16_t baseline = int16_t(gScratchRect.bottom - gListFontMeasures.descent - 1);
  TbPenMoveTo(int16_t(gScratchRect.left + kFieldTextInset), baseline);
  DrawShadowedText(FitPStringToWidth(text, fitted, int16_t(gScratchRect.right - gScratchRect.left - kFieldTextInset),
                                     false),
                   true);
}

// A small button: beveled in the raised style, else a framed box with a
// shadow line along its bottom and right; its fill lightened (state 1) or
// darkened (state 2).
void DrawSmallButton(int16_t state, int16_t glyph) {
  // HeaderButtonRect cuts the right edge at the row's end, which in a narrow pane can leave it at
  // or before the left edge. Neither button nor glyph is drawn then.
  if (gScratchRect.right <= gScratchRect.left) return;
  if (HeaderRaisedStyle()) {
    DrawBeveledButton(state, nullptr, true);
  } else {
    const uint8_t* entry = GetSchemeColorEntry(kHeaderPlainColors + 1);
    // Scheme entries have 8-bit components and the drawing colour 16-bit ones, so each moves up by
    // eight bits: 0xC0 becomes 0xC000.
    TbRGBColor fill = entry != nullptr ? TbRGBColor{uint16_t(entry[0] << 8), uint16_t(entry[1] << 8),
                                                   uint16_t(entry[2] << 8)}
                                       : TbRGBColor{0xC000, 0xC000, 0xC000};
    if (state == 1) AdjustColorBrightness(&fill, kButtonBrightness);
    if (state == 2) AdjustColorBrightness(&fill, -kButtonBrightness);
    TbColorBackSet(&fill);
    TbRectErase(&gScratchRect);
    SetSchemeForeColor(kCellFrameColor);
    TbRectFrame(&gScratchRect);
    // A rectangle's right and bottom lie just outside it, so the shadow falls one pixel beyond the
    // frame. It starts one pixel in from the left and stops one below the top, which makes the box
    // look raised.
    TbPenMoveTo(int16_t(gScratchRect.left + 1), gScratchRect.bottom);
    TbPenLineTo(gScratchRect.right, gScratchRect.bottom);
    TbPenLineTo(gScratchRect.right, int16_t(gScratchRect.top + 1));
  }
  // The glyph: the button's letter, centred.
  const int16_t x = int16_t((gScratchRect.left + gScratchRect.right - TbTextCharWidth(glyph)) / 2);
  SetSchemeForeColor(HeaderRaisedStyle() ? kRaisedText : kCellFrameColor);
  TbPenMoveTo(x, int16_t(gScratchRect.bottom - 2));
  TbTextDrawChar(glyph);
}

// IsTrackAudioCapable takes no track and answers for the current one, so t has to be the current
// track.
bool CanHostSynth(const Track* t) { return t->deviceType == kDeviceTypeSoftSynth || IsTrackAudioCapable(); }

// The rack the current track plays through: its soft-synth port's channel
// or its own audio channel.
bool PlaysThroughRack(const Track* t) {
  // Channel data alone is not enough: it counts only with a soft-synth port or with audio data of
  // the track's own. DrawSlotPluginNames makes the same test before it walks the rack, and the two
  // have to agree. Here too t must be the current track.
  SynthPort* port = nullptr;
  const Handle data = GetCurrentAudioChannelData(&port, true);
  return data != 0 && (port != nullptr || t->audioData != 0);
}

}  // namespace

StringPtr AuxBusName(int32_t n, StringPtr out) {
  out[0] = 0;
  // Aux buses are numbered from 1 and their records follow the main outputs: with two main
  // outputs, bus 1 is record 2.
  const int32_t index = gMainOutputCount + n - 1;
  if (n >= 1 && index < OutputRecordCount()) {
    if (const OutputChannel* output = GetOutputRecord(index); output != nullptr) {
      CopyPascalStringMax(output->name, out, 15);
    }
  }
  // A bus without a record, or with an empty name, shows its default name, which is counted from
  // 0. A number below 1 leaves the string empty.
  if (out[0] == 0 && n >= 1) CopyPascalString(GetDefaultOutputName(n - 1), out);
  return out;
}

// A scheme's record of the short kind leaves the pane header's field
// columns unset: they are set again from the list font's row height, or
// every field of the header would stand at its left edge.
void UpdateEditorTextSizes() { SetLaneHeaderRowHeight(); }

// Runs at every SetHeaderFieldRect, so a change of scheme or row height takes effect without a
// separate call. Fields run from 1 to one less than the row's height, which keeps them off the
// row's top and bottom frame lines.
void LayoutEditorHeaderFields() {
  const int16_t row = gLaneHeaderRowHeight;
  const int16_t nameLeft = GetStyleWord(kStyleLaneHeaderFirst);
  const int16_t nameWidth = GetStyleWord(uint16_t(kStyleLaneHeaderFirst + 2));
  gEditorHeaderFields[kHeaderFieldName] = Rect{1, nameLeft, int16_t(row - 1), int16_t(nameLeft + nameWidth)};
  const Rect firstTab = StyleRect(kStyleLaneTabRects);
  const Rect lastTab = StyleRect(uint16_t(kStyleLaneTabRects + 8 * (kStyleLaneTabCount - 1)));
  // One field covers all the toggles, from the first tab's left to the last one's right, so the
  // style's tabs have to run from left to right. DrawSlotHeader takes its right edge as the least
  // width worth drawing.
  gEditorHeaderFields[kHeaderFieldToggles] = Rect{firstTab.top, firstTab.left, firstTab.bottom, lastTab.right};
  constexpr int16_t kColumnOfField[][2] = {
      {kHeaderFieldMeasures, 0}, {kHeaderFieldHeading, 1}, {kHeaderFieldOutput, 2}};
  for (const auto& [field, column] : kColumnOfField) {
    const int16_t left = GetStyleWord(uint16_t(kStyleLaneColumns + 4 * column));
    const int16_t width = GetStyleWord(uint16_t(kStyleLaneColumns + 4 * column + 2));
    gEditorHeaderFields[field] = Rect{1, left, int16_t(row - 1), int16_t(left + width)};
  }
}

// A pane lower than a header row gives a shorter row, and one without height an empty row, for
// which DrawSlotHeader draws nothing.
Rect HeaderRowRect(int16_t slot) {
  const Rect pane = EditorSlotRect(slot);
  return Rect{pane.top, pane.left, int16_t(std::min<int32_t>(pane.top + gLaneHeaderRowHeight, pane.bottom)),
              pane.right};
}

// The answer goes into gScratchRect, where DrawHeaderBox and DrawFieldText take it from. Anything
// that changes gScratchRect in between moves what they draw.
void SetHeaderFieldRect(int16_t slot, int16_t n) {
  LayoutEditorHeaderFields();
  const Rect row = HeaderRowRect(slot);
  if (n < 0 || n >= kEditorHeaderFieldCount) {
    // An unknown field gives an empty rectangle at the row's corner, not the one left over from an
    // earlier call.
    gScratchRect = Rect{row.top, row.left, row.top, row.left};
    return;
  }
  const Rect& f = gEditorHeaderFields[n];
  const int16_t width = int16_t(row.right - row.left);
  // The right edge stops at the pane's width. In a row that starts at 100 and is 200 wide, a field
  // from 126 to 226 becomes 227 to 300.
  gScratchRect = Rect{int16_t(row.top + f.top), int16_t(row.left + f.left + 1), int16_t(row.top + f.bottom),
                      int16_t(row.left + std::min(f.right, width))};
  // A field that starts beyond the pane's right edge would come out with its sides crossed; it is
  // made empty instead.
  if (gScratchRect.right < gScratchRect.left) gScratchRect.right = gScratchRect.left;
}

int16_t HeaderButtonSize() {
  // With a single pane the size is 0, and DrawSlotHeader then leaves both buttons out. Otherwise
  // it follows the list row within limits: a row of 16 gives 10, a row of 30 gives 13, and one of
  // 6 or less gives 0.
  if (gEditorTrackSlotCount <= 1) return 0;
  return int16_t(std::clamp<int>(gListRowHeight - kButtonRowInset, 0, kLargestButton));
}

// The buttons stand to the right of the plug-in column, and offset counts from there. With a side
// of 13 the second button's offset is 13 + 4 = 17. The answer goes into gScratchRect, ready for
// DrawSmallButton.
void HeaderButtonRect(int16_t slot, int16_t offset, int16_t width) {
  const Rect row = HeaderRowRect(slot);
  const int16_t side = HeaderButtonSize();
  const int16_t left = int16_t(PlugInColumnRect(slot).right + kButtonGap + offset);
  const int16_t top = int16_t(row.top + (gLaneHeaderRowHeight - side) / 2);
  gScratchRect = Rect{top, left, int16_t(top + side), int16_t(std::min<int32_t>(left + width, row.right))};
}

// Covers x 1 to 4 of the row, which ends just before the small boxes at 5.
Rect HeaderColorChipRect(int16_t slot) {
  const Rect row = HeaderRowRect(slot);
  return Rect{int16_t(row.top + 1), int16_t(row.left + 1), int16_t(row.bottom - 1), int16_t(row.left + 1 + kChipWidth)};
}

void ToggleBentNotes() {
  const int16_t slot = gCurrentEditorTrackSlot;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (entry.slotKind == kSlotTempo || entry.laneKind == kLaneTempo) return;
  SetSlotBentNotes(slot, !SlotShowsBentNotes(slot));
  gEditors.InvalidateGraphicEditor();
}

void ChooseSlotColor(int16_t slot) {
  const EditorTrackSlot* s = SlotRecord(slot);
  if (s == nullptr || s->slotKind != kSlotTrack) return;
  Track* t = GetTrackByNumber(s->trackNumber);
  if (t == nullptr) return;
  Rgb8 colour{t->colour[0], t->colour[1], t->colour[2]};
  // Cancelling leaves here, before the track, the views or the document's dirty mark is touched.
  if (!ChooseColorRgb(gGraphicEditorWindow != nullptr ? gGraphicEditorWindow->window : 0, &colour)) return;
  // The chooser may have let the section move.
  t = GetTrackByNumber(s->trackNumber);
  if (t == nullptr) return;
  t->colour[0] = colour.red;
  t->colour[1] = colour.green;
  t->colour[2] = colour.blue;
  t->colour[3] = 0;  // the track's own colour, no longer the default's
  gEditors.RedrawTrackViews(true);
  gEditors.InvalidateGraphicEditor();
  gDocumentDirty = 1;
}

Rect LaneHeadingTextRect(int16_t slot) {
  Rect text = FieldRectOf(slot, kHeaderFieldHeading);
  const EditorTrackSlot* s = SlotRecord(slot);
  if (s == nullptr) return Rect{text.top, text.left, text.bottom, text.left};
  // GetLaneHeading finds an effect lane's plug-in through the current slot, so this slot is made
  // current for the call and the old one put back.
  const int16_t saved = gCurrentEditorTrackSlot;
  gCurrentEditorTrackSlot = slot;
  Str255 heading;
  GetLaneHeading(s->laneKind, heading);
  gCurrentEditorTrackSlot = saved;
  // Only the lane's own heading is measured, without the parameter that FormatSlotHeading adds.
  // With the field at 200 and a heading 60 wide the right edge is 262, or the field's own if that
  // comes first. The width depends on the font set in the port.
  text.right = int16_t(std::min<int32_t>(text.right, text.left + kFieldTextInset + TbTextWidth(heading)));
  return text;
}

// False means that the pane has no such part, and out is then left as it was. Tempo panes lack the
// output, toggle, measures and plug-in parts; output panes lack the output popup and the record
// button.
bool GetHeaderPartRect(int16_t slot, int16_t part, Rect* out) {
  const EditorTrackSlot* s = SlotRecord(slot);
  if (s == nullptr || out == nullptr) return false;
  const bool tempo = IsTempoSlot(*s), output = IsOutputSlot(*s);
  switch (part) {
    case kPaneSelectBox: *out = SmallBoxRect(slot, 0); return true;
    case kPaneCloseBox: *out = SmallBoxRect(slot, 1); return true;
    case kPaneTrackPopup: *out = FieldRectOf(slot, kHeaderFieldName); return true;
    case kPaneViewPopup: *out = FieldRectOf(slot, kHeaderFieldHeading); return true;
    case kPaneOutputPopup:
      if (tempo || output) return false;
      *out = FieldRectOf(slot, kHeaderFieldOutput);
      return true;
    case kPaneRecordButton:
    case kPaneMuteButton:
    case kPaneSoloButton:
    // The four part codes must follow one another as record, mute, solo, loop: their distance from
    // the record button is the cell position that DrawTrackToggles uses as well.
    case kPaneLoopButton:
      if (tempo || (output && part == kPaneRecordButton)) return false;
      *out = ToggleCellRect(slot, int16_t(part - kPaneRecordButton));
      return true;
    case kPaneMeasuresBox:
      if (tempo) return false;
      *out = FieldRectOf(slot, kHeaderFieldMeasures);
      return true;
    case kPanePluginBox:
      if (tempo) return false;
      *out = PlugInColumnRect(slot);
      return true;
    default: return false;
  }
}

// For effect lanes the answer depends on gCurrentEditorTrackSlot, which the caller has to set. The
// string is emptied first because the last step appends to it. An effect lane over an empty rack
// falls through to the general name from the list.
StringPtr GetLaneHeading(uint8_t kind, StringPtr out) {
  out[0] = 0;
  if (kind == kLaneTempo) return out;
  if (kind == kLaneDrumPolyrhythms) {
    CopyPascalString(kDrumPolyrhythmsName, out);
    return out;
  }
  if (kind == kLaneEffect && ChannelRackHead(GetAutomationTargetEffects(gCurrentEditorTrackSlot)) != nullptr) {
    // A lane left past the rack's end (its plug-in removed) turns back to
    // the first plug-in rather than naming nothing.
    Str255 effect;
    GetCurrentRackPluginName(effect, GetSlotEffectNumber(gCurrentEditorTrackSlot), true);
    CopyPascalStringMax(effect, out, kEffectNameLimit);
    return out;
  }
  return AppendIndexedString(kLaneNamesList, int16_t(kind + 1), out);
}

StringPtr FormatSlotHeading(int16_t slot, StringPtr out) {
  out[0] = 0;
  const EditorTrackSlot* s = SlotRecord(slot);
  if (s == nullptr) return out;
  const int16_t saved = gCurrentEditorTrackSlot;
  gCurrentEditorTrackSlot = slot;
  GetLaneHeading(s->laneKind, out);
  gCurrentEditorTrackSlot = saved;
  const int16_t parameter = s->parameter;
  Str255 part;
  switch (s->laneKind) {
    case kLaneController:
      // Byte 0 is the length, so out[out[0]] is the last character. A name that already ends in a
      // colon gets no second one, and controller 7 then adds "7", a space and the controller's
      // name.
      if (out[0] == 0 || out[out[0]] != ':') AppendPString(out, kColon);
      TbNumberToString(parameter, part);
      AppendPString(out, part);
      AppendPString(out, kSpace);
      AppendControllerName(out, parameter);
      break;
    case kLanePolyAfterTouch:
      // MIDI keys run from 0 to 127, and a stored parameter outside that range is brought to the
      // nearest end before it is named.
      AppendPString(out, FormatNoteName(part, int16_t(std::clamp<int>(parameter, 0, 127)), 0));
      break;
    case kLaneEffect:
      // The colon is added only when the parameter has a name, so that the heading doesn't end in
      // a bare separator.
      if (GetEffectParameterName(slot, part)[0] != 0) {
        AppendPString(out, kColon);
        AppendPString(out, part);
      }
      break;
    case kLaneSendVolume:
    case kLaneSendPan: AppendPString(out, AuxBusName(parameter, part)); break;
    default: break;
  }
  return out;
}

namespace {

// The heading row: the lane's kind and what it shows of it (the
// controller, key, effect parameter or aux bus), where a press chooses it.
void DrawLaneParameterLabel(int16_t slot, int16_t textColour, bool raised) {
  // The colour number has two meanings. In the raised style it is the entry the text is drawn in;
  // in the plain style it is the ground, from which black or white is chosen.
  SetHeaderFieldRect(slot, kHeaderFieldHeading);
  if (raised) DrawHeaderBox();
  if (raised) SetSchemeForeColor(textColour); else SetTextColourOn(textColour);
  Str255 text;
  DrawFieldText(FormatSlotHeading(slot, text));
}

}  // namespace

// Needs the slot's track to be current and gScratchRect set to the output field, as DrawSlotHeader
// leaves them.
void DrawSlotPluginNames(int16_t slot) {
  const EditorTrackSlot* s = SlotRecord(slot);
  const Track* t = gCurrentTrack;
  if (s == nullptr || t == nullptr) return;
  const int16_t width = int16_t(gScratchRect.right - gScratchRect.left - kFieldTextInset);
  Str255 text;
  text[0] = 0;
  SynthPort* port = nullptr;
  const Handle data = GetCurrentAudioChannelData(&port, true);
  if (data != 0 && (port != nullptr || t->audioData != 0)) {
    for (const PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next) {
      // A bridged plug-in or a shell's container names no effect of its own.
      if (p->shellContainer != nullptr && p->pearlListIndex == 0) continue;
      Str255 name;
      GetPluginDisplayName(name, p, kPluginNameListed);
      Str255 longer;
      CopyPascalString(text, longer);
      if (longer[0] != 0) AppendPString(longer, kPluginSeparator);
      AppendPString(longer, name);
      // Each name is tried in a second string first, so text keeps the last list that fitted. The
      // list stops at the first name that is too wide; shorter ones further down the chain are not
      // tried, which keeps the rack's order without gaps.
      if (TbTextWidth(longer) > width) break;
      CopyPascalString(longer, text);
    }
  }
  if (text[0] == 0) {
    if (t->kind == kTrackKindAudio) {
      AppendIndexedString(kEmptyRackList, kEmptyRackAudio, text);
    } else if (CanHostSynth(t)) {
      AppendIndexedString(kEmptyRackList, kEmptyRackSynths, text);
    }
  }
  if (text[0] != 0) DrawFieldText(text);
}

// A track's toggles are read from the current track, so ShowSlotTrack has to be in force; an
// output's come from its channel record.
void DrawTrackToggles(int16_t slot) {
  const EditorTrackSlot* s = SlotRecord(slot);
  if (s == nullptr || IsTempoSlot(*s)) return;
  const bool output = IsOutputSlot(*s);
  bool on[4] = {false, false, false, false};
  if (output) {
    const OutputChannel* channel = SlotOutputChannel(s->slotKind);
    on[1] = channel != nullptr && (channel->options & kOutputMuted) != 0;
    on[2] = channel != nullptr && (channel->options & kOutputSoloed) != 0;
  } else if (gCurrentTrack != nullptr) {
    const TrackPlayFields fields = ReadTrackPlayFields(gCurrentTrack);
    on[0] = (fields.stateFlags & kTrackStateArmed) != 0;
    on[1] = (fields.playFlags & kTrackMute) != 0;
    on[2] = (fields.playFlags & kTrackSolo) != 0;
    on[3] = (fields.playFlags & kTrackLoops) != 0;
  }
  // The loop toggle is drawn in the raised style only. An output starts at position 1, as it has
  // nothing to record.
  const int16_t last = HeaderRaisedStyle() ? 3 : 2;
  // The loop puts each cell into gScratchRect for DrawToggleButton, so the caller's rectangle is
  // kept and put back.
  const Rect saved = gScratchRect;
  for (int16_t position = output ? 1 : 0; position <= last; ++position) {
    gScratchRect = ToggleCellRect(slot, position);
    DrawToggleButton(kCellFrameColor, position, kCellFrameColor, on[position], 0);
  }
  gScratchRect = saved;
}

void DrawHeaderButtonA(int16_t state) { DrawSmallButton(state, 'B'); }
void DrawHeaderButtonB(int16_t state) { DrawSmallButton(state, 'I'); }

// Leaves the frame's colour as the pen colour, so callers set their text colour after the box, not
// before.
void DrawHeaderBox() {
  SetSchemeBackColor(kHeaderBoxFill);
  TbRectErase(&gScratchRect);
  SetSchemeForeColor(kHeaderBoxFrame);
  TbRectFrame(&gScratchRect);
}

void DrawSlotHeader(int16_t slot) {
  const EditorTrackSlot* record = SlotRecord(slot);
  if (record == nullptr) return;
  // A copy, so that the entry's values hold through all the calls below, wherever the table's
  // block may be.
  const EditorTrackSlot s = *record;
  const Rect row = HeaderRowRect(slot);
  if (row.bottom <= row.top || !IsRectVisible(&row)) return;
  // Too narrow for its toggles: only the frame would show.
  if (row.right - row.left < gEditorHeaderFields[kHeaderFieldToggles].right) return;
  const ShowSlotTrack shown(s);
  Track* t = shown.track();
  const bool active = gEditorTrackSlotCount > 1 && slot == gCurrentEditorTrackSlot;
  // One bit for each pane: slot 3 is tested with 0x8.
  const bool selected = (gTrackRowMask & (uint32_t(1) << slot)) != 0;
  const int16_t colours = active || selected ? kHeaderActiveColors : kHeaderPlainColors;
  const bool raised = HeaderRaisedStyle();
  gScratchRect = row;
  if (raised) {
    SetSchemeBackColor(int16_t(colours + 1));
    TbRectErase(&gScratchRect);
    SetSchemeForeColor(int16_t(colours + 2));
    TbRectFrame(&gScratchRect);
  } else {
    gTracksPane.DrawCellFrame(colours, 0);
    if ((GetStyleByte(kStyleOptions) & kStyleOptionCustomScrollBars) != 0 && !IsTempoSlot(s)) {
      SetSchemeForeColor(int16_t(colours + 2));
      // The second line moves with the list font: at a row height of 16 it stands at 4 * 16 + 154
      // = 218.
      for (const int16_t x : {kFirstSeparatorX, int16_t(kSecondSeparatorRows * gListRowHeight + kSecondSeparatorBase)}) {
        TbPenMoveTo(int16_t(row.left + x), int16_t(row.top + 1));
        TbPenLineTo(int16_t(row.left + x), int16_t(row.bottom - 2));
      }
    }
  }
  // Black counts as no colour, so a track whose three components are all 0 gets no chip, whatever
  // its fourth byte says.
  if (t != nullptr && (t->colour[0] | t->colour[1] | t->colour[2]) != 0 && t->colour[3] != kNoDefaultColour) {
    const Rect chip = HeaderColorChipRect(slot);
    const Rgb8 colour{t->colour[0], t->colour[1], t->colour[2]};
    SetBackColorRgb8(&colour);
    TbRectErase(&chip);
    if (raised) {
      SetSchemeForeColor(kChipFrameColor);
      TbRectFrame(&chip);
    }
  }
  // The zoom and close boxes.
  for (int16_t box = 0; box < 2; ++box) {
    const Rect r = SmallBoxRect(slot, box);
    SetSchemeForeColor(int16_t(colours + 2));
    TbRectFrame(&r);
  }
  // In the raised style a soft synth's colour goes before the active pane's. In the plain style
  // this is the ground's entry, from which SetTextColourOn picks black or white.
  const int16_t textColour =
      raised ? (t != nullptr && t->deviceType == kDeviceTypeSoftSynth ? kSynthText : active ? kActiveText : kRaisedText)
             : int16_t(colours + 1);
  // Bold needs both: the pane's bit in the row mask and the track itself selected.
  const bool bold = selected && t != nullptr && IsTrackSelected(t);
  Str255 text;
  // Name row.
  SetHeaderFieldRect(slot, kHeaderFieldName);
  if (raised) DrawHeaderBox();
  text[0] = 0;
  if (t != nullptr) {
    // Track numbers count from 0 and are shown from 1, so track 0 reads "1." followed directly by
    // its name.
    TbNumberToString(s.trackNumber + 1, text);
    AppendPString(text, kNumberDot);
    AppendPString(text, GetTrackNamePString());
  } else if (IsOutputSlot(s)) {
    OutputName(s, text);
  } else if (IsTempoSlot(s)) {
    // The tempo pane's heading is empty: its name row says what it shows.
    AppendIndexedString(kLaneNamesList, int16_t(kLaneTempo + 1), text);
  }
  DrawHeaderPicture();
  if (raised) SetSchemeForeColor(textColour); else SetTextColourOn(textColour);
  // The style is set for the name alone and cleared straight after, or the heading and the output
  // text would come out bold too.
  TbTextStyleSet(bold ? kTbStyleBold : 0);
  DrawFieldText(text);
  TbTextStyleSet(0);
  DrawLaneParameterLabel(slot, textColour, raised);
  // Output row.
  if (t != nullptr) {
    SetHeaderFieldRect(slot, kHeaderFieldOutput);
    if (raised) DrawHeaderBox();
    if (raised) SetSchemeForeColor(textColour); else SetTextColourOn(textColour);
    // A track that plays through a rack lists its plug-ins in this field; others name their
    // output.
    if (PlaysThroughRack(t)) {
      DrawSlotPluginNames(slot);
    } else {
      TrackOutputLabel(t, text);
      DrawFieldText(text);
    }
  }
  // Toggles and the two buttons.
  DrawTrackToggles(slot);
  if (const int16_t side = HeaderButtonSize(); side > 0) {
    // No header button is held down while the header draws.
    HeaderButtonRect(slot, 0, side);
    DrawHeaderButtonA(kButtonUp);
    HeaderButtonRect(slot, int16_t(side + kButtonGap), side);
    DrawHeaderButtonB(kButtonUp);
  }
  // The port is left with plain text in copy mode, so later drawing doesn't inherit the header's
  // text settings.
  TbTextStyleSet(0);
  TbTextModeSet(kTbModeSrcCopy);
}
