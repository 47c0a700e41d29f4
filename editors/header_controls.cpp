// The header band's values, drawn as text centred in their boxes; a set
// note-value modifier shows inverted, as a pressed button does.
#include "editors/header_controls.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "core/pascal_strings.h"
#include "editors/editor_header_layout.h"
#include "editors/graphic_editor_window.h"
#include "editors/grid_snapping.h"
#include "editors/lane_values.h"
#include "editors/pitch_bend_curves.h"
#include "editors/position_readout.h"
#include "editors/editor_views.h"
#include "editors/scheme_drawing.h"
#include "editors/step_entry_values.h"
#include "editors/track_program_names.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "ui/toolkit/scratch_drawing.h"
#include "platform/win/manager/window_ports.h"
#include "ui/window_records.h"

namespace {

// The note values, whole to sixty-fourth, in bits 0 to 6 of a button set.
constexpr int32_t kNoteValueCount = 7;
// The modifiers after the values, in the order of their boxes.
constexpr const char* kModifierLabels[] = {"3", ".", "5", "7"};
static_assert(std::size(kModifierLabels) == std::size(kDurationModifierBits), "one label per modifier");
constexpr uint8_t kMidiValues = 128;
constexpr int16_t kTextInset = 3;
// The tool buttons and the legato and swing boxes are narrow: their text
// may reach to a pixel from their frames.
constexpr int16_t kNarrowBoxInset = 1;
// The boxes are 13 pixels high: their text is smaller than the lists'.
constexpr int16_t kHeaderTextSize = 9;
// The tool buttons' names, in the order of the buttons: the first row's
// four, then the second's.
constexpr const char* kToolLabels[] = {"Arw", "Pen", "Stp", "Frc", "Vel", "Bar", "Spr", "Crv"};
static_assert(std::size(kToolLabels) == std::size(EditorHeaderLayout{}.tools), "one name per tool button");
// While a data lane is current its tools take the buttons: the steep and
// the flat curve, the line; the buttons without a data tool stay blank.
constexpr const char* kDataToolLabels[] = {"Arw", "Pen", "", "Crv", "Arc", "", "Lin", ""};
static_assert(std::size(kDataToolLabels) == std::size(kToolLabels), "one data name per tool button");

void DrawInBox(const Rect& box, const std::string& text, bool centred, int16_t inset = kTextInset) {
  Str255 whole, pascal;
  PascalFromString(text, whole);
  // What the box cannot hold is cut, never drawn over its neighbours.
  FitPStringToWidth(whole, pascal, int16_t(box.right - box.left - 2 * inset), false);
  TbFontInfo font{};
  TbFontInfoGet(&font);
  const int16_t width = TbTextWidth(pascal);
  const int16_t x = centred ? int16_t(box.left + (box.right - box.left - width) / 2) : int16_t(box.left + inset);
  const int16_t y = int16_t(box.top + (box.bottom - box.top + font.ascent - font.descent) / 2);
  TbPenMoveTo(x, y);
  TbTextDraw(pascal);
}

// "1/4" for a quarter: the shortest value of the set, as the entry uses.
std::string NoteValueText(uint16_t buttons) {
  for (int32_t value = kNoteValueCount - 1; value >= 0; --value)
    if ((buttons & (1u << value)) != 0) return value == 0 ? "1" : "1/" + std::to_string(1 << value);
  return "";
}

// The names of the tool buttons, each in its button.
void DrawToolLabels() {
  const char* const* labels = CurrentPaneTakesDataTools() ? kDataToolLabels : kToolLabels;
  for (size_t i = 0; i < std::size(kToolLabels); ++i) {
    DrawInBox(gEditorHeader.tools[i], labels[i], true, kNarrowBoxInset);
  }
}

// The volume and pan of the output channel the track plays through; none
// for a track played straight to a port.
void DrawOutputLevels(const Track* track) {
  const OutputChannel* output = TrackTableOutput(track);
  if (output == nullptr) return;
  DrawInBox(gEditorHeader.outputVolume, "Vol " + std::to_string(OutputVolume(output)), false);
  DrawInBox(gEditorHeader.outputPan, "Pan " + std::to_string(output->pan), false);
}

// The step entry's velocity and legato, and the current page's swing.
void DrawStepEntryValues() {
  DrawInBox(gEditorHeader.velocity[0], "Vel " + std::to_string(gStepVelocity), false);
  DrawInBox(gEditorHeader.legato, std::to_string(gStepLegatoPercent), true, kNarrowBoxInset);
  DrawInBox(gEditorHeader.swing, std::to_string(CurrentPageSwing()), true, kNarrowBoxInset);
  DrawInBox(gEditorHeader.rest, "Rest", true);
}

void DrawHeaderValues(const Track* track) {
  SetSchemeForeColor(kEditorLineColor);
  for (const Rect& box : gEditorHeader.durationModifiers) TbRectFrame(&box);
  SetSchemeForeColor(kEditorTextColor);
  const uint16_t notes = NoteValueSetInUse();
  DrawInBox(gEditorHeader.noteDuration, NoteValueText(notes), true);
  for (size_t i = 0; i < std::size(kDurationModifierBits); ++i) {
    const Rect& box = gEditorHeader.durationModifiers[i];
    DrawInBox(box, kModifierLabels[i], true);
    if ((notes & kDurationModifierBits[i]) != 0) TbRectInvert(&box);
  }
  if (track == nullptr) return;
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, track);
  DrawInBox(gEditorHeader.channel, std::to_string(channel % kMidiChannels + 1), true);
  if (track->program < kMidiValues) {
    Str255 name;
    std::string text = std::to_string(track->program + 1);
    if (GetProgramNameForTrack(track->program, name) != nullptr && name[0] > 0)
      text += " " + std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    DrawInBox(gEditorHeader.program, text, false);
  }
  if (track->bankNumber >= 0) DrawInBox(gEditorHeader.outputBank, "Bank " + std::to_string(track->bankNumber), false);
  DrawOutputLevels(track);
}

// The readout's texts in its boxes: the message, the pitch and the
// time at the left of theirs, the value at the right.
void DrawReadoutTexts() {
  const EditorHeaderLayout& h = gEditorHeader;
  DrawInBox(h.readoutMessage, gEditorReadout.message, false, kNarrowBoxInset);
  DrawInBox(h.readoutPitch, gEditorReadout.pitch, false, kNarrowBoxInset);
  DrawInBox(h.readoutValue, gEditorReadout.value, true, kNarrowBoxInset);
  DrawInBox(h.readoutTime, gEditorReadout.time, false, kNarrowBoxInset);
}

}  // namespace

void SetReadoutColor() { SetSchemeBackColor(kReadoutGroundColor); }

void DrawReadoutFrames() {
  const EditorHeaderLayout& h = gEditorHeader;
  SetReadoutColor();
  SetSchemeForeColor(kEditorLineColor);
  for (const Rect* box : {&h.readoutMessage, &h.readoutPitch, &h.readoutValue, &h.readoutTime}) {
    TbRectErase(box);
    TbRectFrame(box);
  }
  SetSchemeForeColor(kEditorTextColor);
  // The texts go over the boxes' ground, not in cells of the background.
  TbTextModeSet(kTbModeSrcOr);
}

void RedrawEditorReadout() {
  if (gGraphicEditorWindow == nullptr || gGraphicEditorWindow->port == nullptr) return;
  TbPort* saved = TbPortCurrentGet();
  TbPort* port = gGraphicEditorWindow->port;
  TbPortCurrentSet(port);
  const int16_t savedSize = port->textSize, savedMode = port->textMode;
  TbTextSizeSet(kHeaderTextSize);
  DrawReadoutFrames();
  DrawReadoutTexts();
  // The band's ground and text mode are the port's again for what draws
  // next.
  SetSchemeBackColor(kEditorHeaderColor);
  TbTextModeSet(savedMode);
  TbTextSizeSet(savedSize);
  TbPortFlush(port);
  TbPortCurrentSet(saved);
}

void DrawHeaderControls() {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  const int16_t savedSize = port->textSize;
  TbTextSizeSet(kHeaderTextSize);
  SetSchemeForeColor(kEditorTextColor);
  DrawToolLabels();
  DrawStepEntryValues();
  DrawHeaderValues(gCurrentTrack);
  DrawReadoutTexts();
  TbTextSizeSet(savedSize);
}
