// The Mixer window keeps no copy of the outputs: every paint and every
// press reads the output records, so that a value changed by playback, a
// script or another window is what the next press starts from. Every
// change goes through the strip's value operations (mixer_values), which
// reach the engine, MIDI, the group and automation recording.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/arithmetic.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "core/win32_helpers.h"
#include "editors/scheme_drawing.h"
#include "editors/value_drag.h"
#include "midi/clock/midi_clock.h"
#include "midi/input/input_queues.h"
#include "midi/ports/output_dialogs.h"
#include "midi/ports/output_names.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/outputs_table_sends.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/toolbox_windows.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "ui/colour_resources.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/popup_menus.h"
#include "ui/program_list_popups.h"
#include "ui/scroll_bars.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_automation.h"
#include "windows/mixer_context_menu.h"
#include "windows/mixer_layers_dialog.h"
#include "windows/mixer_program_names.h"
#include "windows/mixer_strip_moves.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"
#include "windows/output_dialogs.h"
#include "windows/plugins/plugin_menus.h"

namespace {

// Items of the mixer's label list.
constexpr int32_t kMixerLabelPort = 1, kMixerLabelChannel = 2, kMixerLabelProgram = 3, kMixerLabelPan = 4,
                  kMixerLabelData = 5, kMixerLabelSend = 6, kMixerLabelLayer = 11, kMixerLabelBank = 14,
                  kMixerLabelNone = 20;
// The centre of the pan range.
constexpr int32_t kMixerPanCentre = 64;
// Pixels of vertical mouse travel for the pan's 128 steps.
// The flat style's bar takes a quarter of that; shift slows either ten
// times.
constexpr int32_t kMixerPanSteps = 128, kMixerPanTravel = 200, kMixerFlatPanTravel = 50, kMixerPanFineFactor = 10;
// The pan pointer sweeps 270 degrees from the lower-left stop.
constexpr double kMixerPanSweepDegrees = 270.0, kMixerPanStopDegrees = 135.0;
constexpr int16_t kMixerLightInset = 2;
// The send points a send's program cell offers on an aux page: "Pre" and
// "Post" follow the list's first entry.
constexpr int16_t kMixerSendPointStrings = 168;
constexpr int16_t kMixerSendPointsAfter = 1;
constexpr int16_t kMixerSendPre = 0, kMixerSendPost = 1;
// The scheme's colours of the window: its ground, the band before the
// busses, a lit clip light, and the line under the faders.
constexpr int16_t kMixerBackColour = 34, kMixerAuxGapColour = 105, kMixerClipColour = 109,
                  kMixerFaderLineColour = 21;
// What the program cell shows for an output whose rack holds a plug-in.
constexpr const char* kMixerRackText = "EFX";
// The flat style's label column: its ground and frame, the bank line's
// label, and what the send line's label adds.
constexpr int16_t kMixerFlatLabelsColour = 98, kMixerFlatFrameColour = 73;
constexpr const char* kMixerFlatBankText = "Bank";
constexpr const char* kMixerFlatSendSuffix = " / Plug-in";
// The strip's number in its own colour.
constexpr int16_t kMixerNumberColour = 72;
// The flat style's pan bar: its ground, the part from the centre to the
// value, and the mark at the value; its height and the mark's width.
constexpr int16_t kMixerPanBarColour = 106, kMixerPanBarFrameColour = 73, kMixerPanBarMarkColour = 107;
constexpr int16_t kMixerPanBarHeight = 6, kMixerPanBarMarkWidth = 3;
// The flat style's lights are tabs: lit in the scheme's colour of the
// tracks' mute and solo toggles, else in the tabs' ground.
constexpr int16_t kMixerTabColour = 71, kMixerMuteTabColour = 55, kMixerSoloTabColour = 56;

bool SelectMixerPort() {
  if (gMixerWindow == nullptr || gMixerWindow->port == nullptr) return false;
  TbPortCurrentSet(gMixerWindow->port);
  // Text stays readable on the scheme's ground.
  SetSchemeBackColor(kMixerBackColour);
  EnsureTextContrast();
  return true;
}

}  // namespace

MixerView CurrentMixerView() {
  Rect bounds{};
  if (gMixerWindow != nullptr && gMixerWindow->port != nullptr) GetPortBoundsLocal(gMixerWindow->port, &bounds);
  const int32_t visible = MixerVisibleStrips(int16_t(bounds.right - bounds.left));
  const int32_t scroll = std::clamp(GetMixerScrollValue(), 0, std::max(0, CountMixerStrips(nullptr) - 1));
  return MixerView{scroll, visible};
}

namespace {

int16_t MixerBaseline(const Rect& rect) { return int16_t(rect.bottom - 2); }

void DrawMixerText(const Rect& rect, const std::string& text) {
  uint8_t fitted[256];
  TbPenMoveTo(int16_t(rect.left + 1), MixerBaseline(rect));
  TbTextDraw(FitPStringToWidth(CStringToPascal(text.c_str()), fitted, int16_t(rect.right - rect.left - 2), false));
}

std::string MixerLabelText(int32_t n) { return StringFromPascal(GetMixerLabel(n)); }

// The label column's ground in the flat style: filled and framed, with a
// line above the pan and one above the level.
void DrawFlatLabelColumn(const MixerView& view, int32_t first) {
  Rect bounds{};
  GetPortBoundsLocal(gMixerWindow->port, &bounds);
  const Rect column{kMixerStripTop, 0, int16_t(MixerContentHeight() - 1), kMixerLabelColumnWidth};
  SetSchemeBackColor(kMixerFlatLabelsColour);
  TbRectErase(&column);
  TbRGBColor pen{};
  TbColorForeGet(&pen);
  SetSchemeForeColor(kMixerFlatFrameColour);
  TbRectFrame(&column);
  for (MixerCell divided : {kMixerCellPanValue, kMixerCellVolumeValue}) {
    const int16_t y = SetMixerCellRect(view, first, divided).top;
    TbPenMoveTo(column.left, y);
    TbPenLineTo(int16_t(column.right - 1), y);
  }
  TbColorForeSet(&pen);
}

void DrawMixerHeaderLabels(const MixerView& view) {
  // The label column's lines are those of the first strip shown.
  const int32_t first = gMainOutputCount > 0 ? view.scroll : gMainOutputCount;
  const bool flat = MixerFlatStyle();
  if (flat) DrawFlatLabelColumn(view, first);
  const auto labelled = [&](MixerCell cell, const std::string& text) {
    Rect rect = SetMixerCellRect(view, first, cell);
    rect.left = 0;
    rect.right = kMixerLabelColumnWidth;
    DrawMixerText(rect, text);
  };
  labelled(kMixerCellPort, MixerLabelText(kMixerLabelPort));
  labelled(kMixerCellChannel, MixerLabelText(kMixerLabelChannel));
  labelled(kMixerCellBank, flat ? kMixerFlatBankText : MixerLabelText(kMixerLabelBank));
  std::string program = MixerLabelText(gMixerPage == 0 ? kMixerLabelProgram : kMixerLabelSend);
  if (gMixerPage != 0 && flat) program += kMixerFlatSendSuffix;
  labelled(kMixerCellProgram, program);
  labelled(kMixerCellPanValue, MixerLabelText(kMixerLabelPan));
  labelled(kMixerCellVolumeValue, MixerLabelText(kMixerLabelData));
  if (flat) SetSchemeBackColor(kMixerBackColour);
}

// The flat style's light: a tab in its ground, lit in its own colour.
void DrawMixerTab(const Rect& cell, bool on, int16_t lit) {
  SetSchemeBackColor(on ? lit : kMixerTabColour);
  TbRectErase(&cell);
  SetSchemeBackColor(kMixerBackColour);
}

void DrawMixerLight(const Rect& cell, bool on) {
  TbRectErase(&cell);
  TbRectFrame(&cell);
  if (!on) return;
  Rect light = cell;
  TbRectInset(&light, kMixerLightInset, kMixerLightInset);
  TbOvalPaint(&light);
}

// The pointer from the knob's centre, half the knob high, at the pan's
// angle from the lower-left stop.
void DrawMixerPanKnob(const Rect& knob, int32_t pan) {
  TbRectErase(&knob);
  TbOvalFrame(&knob);
  const double degrees = double(DivRounded(kMixerTopValue, pan * int32_t(kMixerPanSweepDegrees)));
  const double radians = (degrees - kMixerPanStopDegrees) * M_PI / 180.0;
  const double radius = (knob.bottom - knob.top) / 2.0;
  const auto cx = int16_t((knob.left + knob.right) / 2), cy = int16_t((knob.top + knob.bottom) / 2);
  TbPenMoveTo(cx, cy);
  TbPenLineTo(int16_t(cx + std::lround(std::sin(radians) * radius)),
              int16_t(cy - std::lround(std::cos(radians) * radius)));
}

// The flat style's pan: a bar across the control, filled from its centre
// to the value, with a mark at the value.
void DrawMixerPanBar(const Rect& control, int32_t pan) {
  TbRectErase(&control);
  const auto middle = int16_t((control.top + control.bottom) / 2);
  const Rect bar{int16_t(middle - kMixerPanBarHeight / 2), control.left, int16_t(middle + kMixerPanBarHeight / 2),
                 control.right};
  TbRGBColor pen{};
  TbColorForeGet(&pen);
  SetSchemeForeColor(kMixerPanBarFrameColour);
  TbRectFrame(&bar);
  const int16_t inner = int16_t(bar.right - bar.left - 2);
  const auto at = int16_t(bar.left + 1 + MulDivRounded(std::clamp(pan, 0, kMixerTopValue), inner, kMixerTopValue));
  const auto centre = int16_t(bar.left + 1 + MulDivRounded(kMixerPanCentre, inner, kMixerTopValue));
  const Rect filled{int16_t(bar.top + 1), std::min(at, centre), int16_t(bar.bottom - 1), std::max(at, centre)};
  SetSchemeForeColor(kMixerPanBarColour);
  if (filled.right > filled.left) TbRectPaint(&filled);
  const Rect mark{bar.top, int16_t(at - kMixerPanBarMarkWidth / 2), bar.bottom,
                  int16_t(at - kMixerPanBarMarkWidth / 2 + kMixerPanBarMarkWidth)};
  SetSchemeForeColor(kMixerPanBarMarkColour);
  TbRectPaint(&mark);
  TbColorForeSet(&pen);
}

void DrawMixerFader(const MixerView& view, int32_t index, int32_t level) {
  const Rect track = SetMixerCellRect(view, index, kMixerCellFader);
  TbRectErase(&track);
  const auto middle = int16_t((track.left + track.right) / 2);
  TbPenMoveTo(middle, track.top);
  TbPenLineTo(middle, int16_t(track.bottom - 1));
  const Rect knob = MixerFaderKnobRect(view, index, level);
  TbRectPaint(&knob);
  if (MixerFlatStyle()) return;
  // A line across the strip under its fader.
  TbRGBColor pen{};
  TbColorForeGet(&pen);
  SetSchemeForeColor(kMixerFaderLineColour);
  const int16_t left = StripColumnX(view, index);
  TbPenMoveTo(left, track.bottom);
  TbPenLineTo(int16_t(left + kMixerStripWidth - 1), track.bottom);
  TbColorForeSet(&pen);
}

// The meter's lit part rises with the level by the fader law.
void DrawMeterBar(const Rect& bar, int16_t level) {
  const int32_t position = level > 0 ? GainToFaderPosition(uint16_t(level)) : 0;
  const int32_t height = MulDivRounded(std::min(position, kMixerTopValue), bar.bottom - bar.top, kMixerTopValue);
  Rect lit = bar;
  lit.top = int16_t(bar.bottom - height);
  if (height > 0) TbRectPaint(&lit);
}

// An output on an audio driver shows its left and right levels side by
// side, each meter half the cell wide; a MIDI output one meter of its
// (left) level.
void DrawStripMeter(const MixerView& view, int32_t index, const OutputChannel& channel) {
  const Rect cell = SetMixerCellRect(view, index, kMixerCellMeter);
  TbRectErase(&cell);
  if (FindOutputDriver(channel.slotType[0]) != nullptr) {
    const auto middle = int16_t((cell.left + cell.right) / 2);
    DrawMeterBar(Rect{cell.top, cell.left, cell.bottom, middle}, channel.leftLevel);
    DrawMeterBar(Rect{cell.top, middle, cell.bottom, cell.right}, channel.rightLevel);
  } else {
    DrawMeterBar(cell, channel.leftLevel);
  }
}

// Lit while the channel's clip flag is set.
void DrawStripClipLight(const MixerView& view, int32_t index, const OutputChannel& channel) {
  Rect clip = SetMixerCellRect(view, index, kMixerCellClipLight);
  TbRectErase(&clip);
  if (channel.clipFlag == 0) return;
  TbRGBColor pen{};
  TbColorForeGet(&pen);
  SetSchemeForeColor(kMixerClipColour);
  TbRectPaint(&clip);
  TbColorForeSet(&pen);
}

// The window's ground in the scheme's colour, and the band before the
// busses in its own.
void DrawMixerFrame(const MixerView& view) {
  Rect bounds{};
  GetPortBoundsLocal(gMixerWindow->port, &bounds);
  SetSchemeBackColor(kMixerBackColour);
  TbRectErase(&bounds);
  const int16_t busses = MixerStripX(view.visibleStrips + MixerSeparatingColumns(), true);
  const Rect gap{bounds.top, int16_t(busses - kMixerAuxGap), bounds.bottom, busses};
  SetSchemeBackColor(kMixerAuxGapColour);
  TbRectErase(&gap);
  SetSchemeBackColor(kMixerBackColour);
}

std::string MixerPortText(const OutputChannel& channel) {
  int32_t slots = 0;
  for (int32_t slot = 0; slot < kOutputSlots; ++slot) slots += (channel.slotMask >> slot) & 1;
  if (slots > 1) return std::to_string(slots) + MixerLabelText(kMixerLabelLayer);
  if (slots == 0) return MixerLabelText(kMixerLabelNone);
  return StringFromPascal(GetOutputTypeLabel(channel.slotType[0], channel.slotPort[0], false, 0));
}

bool HasPluginRack(const OutputChannel& channel) { return GetChannelPluginChain(channel) != nullptr; }

// A send's point by the list: "Pre" or "Post".
std::string MixerSendPointText(const SendSlot& send) {
  Str255 text{};
  const int16_t point = (send.flags & kOutputSendPostFader) != 0 ? kMixerSendPost : kMixerSendPre;
  return StringFromPascal(AppendIndexedString(kMixerSendPointStrings, int16_t(kMixerSendPointsAfter + point), text));
}

// The name of the first plug-in of a bus's rack, or nothing.
std::string MixerRackName(const OutputChannel& channel) {
  const PluginInstance* first = GetChannelPluginChain(channel);
  const PluginListEntry* entry = first != nullptr ? PluginEntryAt(first->listIndex) : nullptr;
  return entry != nullptr ? StringFromPascal(PluginListEntryName(entry)) : std::string();
}

// The pan's text: the number in the classic style; in the flat style "C"
// at the centre, else its distance from the centre with its side's sign.
std::string MixerPanText(int32_t pan) {
  if (!MixerFlatStyle()) return std::to_string(pan);
  if (pan == kMixerPanCentre) return "C";
  return pan > kMixerPanCentre ? "+" + std::to_string(pan - kMixerPanCentre)
                               : "-" + std::to_string(kMixerPanCentre - pan);
}

// "001" for the first main output, "A01" for the first bus; the master
// has none.
std::string MixerNumberText(int32_t index) {
  char text[8];
  if (index < gMainOutputCount)
    std::snprintf(text, sizeof text, "%03d", int(std::min(index + 1, 999)));
  else
    std::snprintf(text, sizeof text, "A%02d", int(index - gMainOutputCount + 1));
  return text;
}

void DrawStripNumberLabel(const MixerView& view, int32_t index) {
  if (index == MixerMasterIndex()) return;
  TbRGBColor pen{};
  TbColorForeGet(&pen);
  SetSchemeForeColor(kMixerNumberColour);
  DrawMixerText(SetMixerCellRect(view, index, kMixerCellNumber), MixerNumberText(index));
  TbColorForeSet(&pen);
}

// A name in the flat style's cell: one line when it fits, else two, split
// at its last blank (or in its middle without one).
void DrawFlatStripName(const Rect& cell, const std::string& name) {
  const int16_t width = int16_t(cell.right - cell.left - 2);
  const auto top = Rect{cell.top, cell.left, int16_t(cell.top + kMixerCellHeight), cell.right};
  // As DrawMixerText fits it: a name fits when narrower than the room.
  if (name.size() <= 1 || TbTextWidth(CStringToPascal(name.c_str())) < width) {
    DrawMixerText(top, name);
    return;
  }
  const size_t blank = name.find_last_of(' ');
  const size_t split = blank != std::string::npos && blank > 0 ? blank : name.size() / 2;
  const size_t rest = blank == split ? split + 1 : split;
  DrawMixerText(top, name.substr(0, split));
  const Rect second{top.bottom, cell.left, cell.bottom, cell.right};
  DrawMixerText(second, name.substr(rest));
}

std::string MixerProgramText(const OutputChannel& channel) {
  if (HasPluginRack(channel)) return kMixerRackText;
  if (channel.startProgram >= 128) return "--";
  return std::to_string(channel.startProgram + ((channel.options & kOutputProgramsFromOne) != 0 ? 1 : 0));
}

void DrawStripVolumeValue(const MixerView& view, int32_t index, int32_t level) {
  DrawMixerText(SetMixerCellRect(view, index, kMixerCellVolumeValue), std::to_string(std::clamp(level, 0, kMixerTopValue)));
}

void DrawStripPanValue(const MixerView& view, int32_t index, int32_t pan) {
  DrawMixerText(SetMixerCellRect(view, index, kMixerCellPanValue), MixerPanText(pan));
}

// The classic style's knob, or the flat style's bar.
void DrawPanControl(const Rect& control, int32_t pan) {
  if (MixerFlatStyle())
    DrawMixerPanBar(control, pan);
  else
    DrawMixerPanKnob(control, pan);
}

// A selected strip's name is drawn inverted.
void DrawStripName(const MixerView& view, int32_t index, const OutputChannel& channel) {
  const Rect name = SetMixerCellRect(view, index, kMixerCellName);
  if ((channel.flags & kOutputSelected) != 0) TbRectInvert(&name);
  if (MixerFlatStyle())
    DrawFlatStripName(name, StringFromPascal(channel.name));
  else
    DrawMixerText(name, StringFromPascal(channel.name));
}

// Any strip: the main strips' cells, a bus's rack name, the master's title.
void DrawMixerStrip(const MixerView& view, int32_t index) {
  OutputChannel* channel = GetOutputRecord(index);
  if (channel == nullptr) return;
  gCurrentOutputIndex = index;
  const bool own = ShowsChannelValues();
  const int32_t level = std::clamp(GetStripLevel(own), 0, kMixerTopValue);
  const uint8_t* pan = GetStripPanAddress(own);
  const bool main = index < gMainOutputCount;
  if (main) {
    DrawMixerText(SetMixerCellRect(view, index, kMixerCellPort), MixerPortText(*channel));
    DrawMixerText(SetMixerCellRect(view, index, kMixerCellChannel), std::to_string(channel->slotChannel[0] + 1));
    DrawMixerText(SetMixerCellRect(view, index, kMixerCellBank), OutputProgramListName(*channel));
    DrawMixerText(SetMixerCellRect(view, index, kMixerCellProgram),
                  own ? MixerProgramText(*channel) : MixerSendPointText(channel->sends[gMixerPage - 1]));
  } else if (index != MixerMasterIndex()) {
    DrawMixerText(SetMixerCellRect(view, index, kMixerCellProgram), MixerRackName(*channel));
  }
  if (index == MixerMasterIndex()) {
    const Rect title = SetMixerCellRect(view, index, kMixerCellTitle);
    TbRectFrame(&title);
  } else {
    DrawStripPanValue(view, index, pan != nullptr ? *pan : 0);
    DrawPanControl(SetMixerCellRect(view, index, kMixerCellPanKnob), pan != nullptr ? *pan : kMixerPanCentre);
    const SendSlot* send = own ? nullptr : &channel->sends[gMixerPage - 1];
    const bool muted = send != nullptr ? (send->flags & kOutputSendMuted) != 0 : (channel->options & kOutputMuted) != 0;
    const bool soloed =
        send != nullptr ? (send->flags & kOutputSendSoloed) != 0 : (channel->options & kOutputSoloed) != 0;
    if (MixerFlatStyle()) {
      DrawMixerTab(SetMixerCellRect(view, index, kMixerCellMute), muted, kMixerMuteTabColour);
      DrawMixerTab(SetMixerCellRect(view, index, kMixerCellSolo), soloed, kMixerSoloTabColour);
    } else {
      DrawMixerLight(SetMixerCellRect(view, index, kMixerCellMute), muted);
      DrawMixerLight(SetMixerCellRect(view, index, kMixerCellSolo), soloed);
    }
  }
  DrawStripVolumeValue(view, index, level);
  DrawMixerFader(view, index, level);
  DrawStripMeter(view, index, *channel);
  DrawStripClipLight(view, index, *channel);
  DrawStripNumberLabel(view, index);
  DrawStripName(view, index, *channel);
}

// The current strip, a main output.
void DrawMainStrip(const MixerView& view) { DrawMixerStrip(view, gCurrentOutputIndex); }

// Every aux buss, then the master (always shown).
void DrawAuxAndMasterStrips(const MixerView& view) {
  for (int32_t index = gMainOutputCount; index <= MixerMasterIndex(); ++index) DrawMixerStrip(view, index);
}

// What a press holds on: the strip, where the button went down, whether it
// is the second press of a double click on the strip pressed before, and
// the modifiers held.
struct MixerPress {
  int32_t index;
  Point where;
  bool doubleClick;
  uint16_t modifiers;
};

// The press before, for double clicks: only one on the same strip counts.
struct MixerLastPress {
  int32_t index = -1;
  Point where{};
  uint32_t when = 0;
};
MixerLastPress gMixerLastPress;

// The full level a double click on a fader gives, and the centre a double
// click on a pan knob gives.
constexpr int32_t kMixerResetLevel = kMixerTopValue;

// With shift, every other main strip moves by the same change as the
// dragged one; each is clamped, so a strip held at an end loses its offset.
void MoveOtherMainStrips(int32_t dragged, int32_t change, bool send) {
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    if (index == dragged) continue;
    gCurrentOutputIndex = index;
    const int32_t own = GetStripLevel(ShowsChannelValues());
    const int32_t moved = std::clamp(own + change, 0, kMixerTopValue);
    if (moved != own) ChangeStripLevel(moved, send);
  }
  gCurrentOutputIndex = dragged;
}

Point CentreOf(const Rect& rect) { return Point{int16_t((rect.top + rect.bottom) / 2), int16_t((rect.left + rect.right) / 2)}; }

bool MixerPressInside(const MixerView& view, const MixerPress& press, MixerCell cell) {
  const Rect rect = SetMixerCellRect(view, press.index, cell);
  return TbPointInRect(press.where, &rect);
}

// The level follows the mouse's vertical travel over the fader's travel;
// with shift the other main strips follow by the same change. A double
// click sets the full level.
void DragStripLevel(const MixerPress& press) {
  const bool send = !ShowsChannelValues();
  if (press.doubleClick) {
    ChangeStripLevel(kMixerResetLevel, send);
    return;
  }
  const bool together = (press.modifiers & kModifierShift) != 0;
  const int32_t atPress = GetStripLevel(!send);
  // Without a track to take the moves the drag does nothing.
  if (!BeginMixerRecording(kRecordLevel)) {
    SignalBeep(1);
    return;
  }
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const int32_t moved = MulDivRounded(press.where.v - gMousePoint.v, kMixerTopValue, kMixerFaderTravel);
    const int32_t value = std::clamp(atPress + moved, 0, kMixerTopValue);
    const int32_t before = GetStripLevel(!send);
    // The meters go on while the fader is held still.
    if (value == before) {
      UpdateMixerMeters();
      continue;
    }
    if (together) MoveOtherMainStrips(press.index, value - before, send);
    ChangeStripLevel(value, send);
  }
  EndMixerDragRecording();
}

// The pan follows the mouse's vertical travel, its whole range over the
// pan's travel. A double click centres it.
void DragStripPan(const MixerPress& press) {
  const bool send = !ShowsChannelValues();
  const uint8_t* pan = GetStripPanAddress(!send);
  if (pan == nullptr) return;
  if (press.doubleClick) {
    ChangeStripPan(kMixerPanCentre, 0, true, true, send);
    return;
  }
  const int32_t atPress = *pan;
  // Without a track to take the moves the drag does nothing.
  if (!BeginMixerRecording(kRecordPan)) {
    SignalBeep(1);
    return;
  }
  if (gUseRotaryPanKnobs) {
    // The pan follows the mouse's angle around the knob.
    const Point centre = CentreOf(SetMixerCellRect(CurrentMixerView(), press.index, kMixerCellPanKnob));
    while (IsMouseButtonStillDown()) {
      UpdateMousePosition();
      const double degrees = RotaryKnobDegrees(centre, gMousePoint);
      const auto value = int32_t(std::lround(degrees * kMixerTopValue / kRotaryKnobSweep));
      ChangeStripPan(std::clamp(value, 0, kMixerTopValue), 0, true, true, send);
      UpdateMixerMeters();
    }
    EndMixerDragRecording();
    return;
  }
  const bool flat = MixerFlatStyle();
  const int32_t travel = (flat ? kMixerFlatPanTravel : kMixerPanTravel) *
                         ((press.modifiers & kModifierShift) != 0 ? kMixerPanFineFactor : 1);
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    // The flat style's bar also follows the mouse across: the larger move
    // counts, up and right raising the pan.
    int32_t moved = press.where.v - gMousePoint.v;
    if (flat && std::abs(gMousePoint.h - press.where.h) > std::abs(moved)) moved = gMousePoint.h - press.where.h;
    const int32_t value = atPress + MulDivRounded(kMixerPanSteps, moved, travel);
    ChangeStripPan(std::clamp(value, 0, kMixerTopValue), 0, true, true, send);
    UpdateMixerMeters();
  }
  EndMixerDragRecording();
}

// The numeric cells: each follows a value drag (up larger) within its
// range; every new value goes through the strip's operations at once.
constexpr int32_t kMixerMidiChannels = 16, kMixerAudioChannels = 64;
// A program cell runs from "none" (shown as --) up to the last program.
constexpr int32_t kMixerNoProgramValue = -1;
constexpr uint8_t kMixerProgramChange = 0xC0, kMixerSustainController = 64;
// Every routing flag of the MIDI inputs is kept when the first input's
// edit flags are given back.
constexpr uint8_t kMixerKeepInputFlags = 0xFF;

void DragMixerCell(const MixerView& view, const MixerPress& press, MixerCell cell, int32_t minimum, int32_t maximum,
                   int32_t value, ValueDragChange change) {
  gScratchRect = SetMixerCellRect(view, press.index, cell);
  DragValueWithMouse(nullptr, float(minimum), float(maximum), float(value), 0, kValueDragPlain, 0, change);
}

void StripLevelDragged(float value) { ChangeStripLevel(int32_t(value), !ShowsChannelValues()); }
void StripPanDragged(float value) { ChangeStripPan(int32_t(value), 0, true, true, !ShowsChannelValues()); }
// The flat style drags the pan as it shows it, from the centre.
void StripCentredPanDragged(float value) {
  ChangeStripPan(int32_t(value) + kMixerPanCentre, 0, true, true, !ShowsChannelValues());
}

// The strip's MIDI channel (1-based) into its first slot. While the song
// plays the old channel first gets its sustain released, or its held notes
// would hang. The MIDI inputs keep their routing.
void StripChannelDragged(float value) {
  OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  const auto next = uint8_t(int32_t(value) - 1);
  if (channel == nullptr || channel->slotChannel[0] == next) return;
  if (gPlaying != 0) SendControllerToOutput(channel, 0, kMixerSustainController);
  const uint8_t inputFlags = TakeFirstMidiInputFlags();
  channel->slotChannel[0] = next;
  SetMidiInputFlags(kMixerKeepInputFlags, uint8_t(inputFlags & kInputFlagsOfEdits));
  RebuildOutputControllerMaps();
  gDocumentDirty = 1;
}

// The strip's program (kMixerNoProgramValue: none); a program is sent at
// once as a program change on the strip's channel.
void StripProgramDragged(float value) {
  OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  if (channel == nullptr) return;
  const int32_t program = int32_t(value);
  channel->startProgram = program < 0 ? kNoProgram : uint8_t(program);
  gDocumentDirty = 1;
  if (program < 0) return;
  const uint8_t message[] = {kMixerProgramChange, uint8_t(program)};
  SendShortToOutput(message, channel, int32_t(sizeof message));
  // While recording, the tracks playing through the strip take it too.
  if (IsAutomationRecording() && !RecordMixerEvent(kMixerProgramChange, gTickCount.load(), uint8_t(program), 0))
    SignalBeep(1);
}

// On an aux page the program cell chooses where the strip's send to the
// page's bus leaves it: before its fader or after it.
void ChooseSendPoint(OutputChannel* channel) {
  SendSlot& send = channel->sends[gMixerPage - 1];
  AddStringListToPopup(kMixerSendPointStrings, kMixerSendPointsAfter, 0);
  const bool post = (send.flags & kOutputSendPostFader) != 0;
  CheckPopupItem(post ? kMixerSendPost : kMixerSendPre);
  POINT mouse{};
  GetCursorPos(&mouse);
  if (RunPopupMenu(int16_t(mouse.y), int16_t(mouse.x), post ? kMixerSendPost : kMixerSendPre, false) == 0) return;
  if (gPopupSelection != kMixerSendPre && gPopupSelection != kMixerSendPost) return;
  send.flags = uint8_t(gPopupSelection == kMixerSendPost ? send.flags | kOutputSendPostFader
                                                          : send.flags & ~kOutputSendPostFader);
  ApplyChannelToEngine(channel);
  gDocumentDirty = 1;
}

// A press on a main strip's port, channel, bank or program cell; false when
// it hit none of them.
bool PressMainStripCell(const MixerView& view, const MixerPress& press) {
  OutputChannel* channel = GetOutputRecord(press.index);
  if (channel == nullptr || press.index >= gMainOutputCount) return false;
  // An output on an audio driver has 64 channels and takes no program change.
  const bool midi = FindOutputDriver(channel->slotType[0]) == nullptr;
  if (MixerPressInside(view, press, kMixerCellChannel)) {
    const int32_t channels = midi ? kMixerMidiChannels : kMixerAudioChannels;
    DragMixerCell(view, press, kMixerCellChannel, 1, channels, channel->slotChannel[0] + 1, StripChannelDragged);
    return true;
  }
  if (MixerPressInside(view, press, kMixerCellBank)) {
    AssignProgramListToOutput(channel);
    return true;
  }
  if (gMixerPage != 0 && MixerPressInside(view, press, kMixerCellProgram)) {
    ChooseSendPoint(channel);
    return true;
  }
  if (!midi && MixerPressInside(view, press, kMixerCellProgram)) {
    RunInsertPluginMenu(kAssignMainOutput, press.index, (press.modifiers & kModifierShift) != 0);
    return true;
  }
  if (MixerPressInside(view, press, kMixerCellProgram)) {
    // A port with program names offers them; else the number is dragged.
    if (const int32_t names = OutputProgramNamesEntry(*channel); names >= 0) {
      if (const int32_t chosen = RunProgramNamesPopup(names, *channel); chosen >= 0) StripProgramDragged(float(chosen));
      return true;
    }
    const int32_t program = channel->startProgram > kMixerTopValue ? kMixerNoProgramValue : channel->startProgram;
    DragMixerCell(view, press, kMixerCellProgram, kMixerNoProgramValue, kMixerTopValue, program,
                  StripProgramDragged);
    return true;
  }
  if (MixerPressInside(view, press, kMixerCellPort)) {
    // An output without layers (on an audio driver or a plug-in
    // instrument) is defined as a whole instead.
    if (ShowLayersDialog() == kLayersNotShown) RunDefineOutputDialog(press.index, false);
    return true;
  }
  return false;
}

// A light acts as a button: it acts when the button comes up over it.
bool MixerReleasedInside(const MixerView& view, const MixerPress& press, MixerCell cell) {
  while (IsMouseButtonStillDown()) UpdateMousePosition();
  const Rect rect = SetMixerCellRect(view, press.index, cell);
  return TbPointInRect(gMousePoint, &rect);
}

// Unless command or shift is held, no strip (busses and master too) stays
// selected; true when one was.
bool ClearMixerSelection() {
  if ((gEventRecord.modifiers & (kModifierCommand | kModifierShift)) != 0) return false;
  bool cleared = false;
  for (int32_t index = 0; index <= MixerMasterIndex(); ++index) {
    OutputChannel* channel = GetOutputRecord(index);
    if (channel == nullptr || (channel->flags & kOutputSelected) == 0) continue;
    channel->flags &= uint8_t(~kOutputSelected);
    cleared = true;
  }
  return cleared;
}

// The pressed strip alone, or with command added to or taken from the
// others.
void SelectMixerStrip(int32_t index) {
  ClearMixerSelection();
  if (OutputChannel* channel = GetOutputRecord(index)) channel->flags ^= kOutputSelected;
}

// With shift: the pressed strip toggles, and every shown main strip between
// the first selected one and it takes its new state.
void ExtendMixerSelection(int32_t index) {
  OutputChannel* pressed = GetOutputRecord(index);
  if (pressed == nullptr) return;
  pressed->flags ^= kOutputSelected;
  if (index >= gMainOutputCount) return;
  const uint8_t state = pressed->flags & kOutputSelected;
  int32_t first = -1;
  for (int32_t main = 0; main < gMainOutputCount && first < 0; ++main)
    if (main != index && (GetOutputRecord(main)->flags & kOutputSelected) != 0) first = main;
  if (first < 0) return;
  for (int32_t main = std::min(first, index); main <= std::max(first, index); ++main) {
    OutputChannel* channel = GetOutputRecord(main);
    // The strips the View list hides between them stay out of it.
    if (channel->hidden == 0) channel->flags = uint8_t((channel->flags & ~kOutputSelected) | state);
  }
}

// The outline of a strip's column that follows the mouse while a strip is
// dragged: drawn and taken away by inverting its four sides.
constexpr uint32_t kMixerScrollTicks = 6;

void InvertStripOutline(int16_t left) {
  const int16_t top = kMixerStripTop, bottom = int16_t(MixerContentHeight() - 1);
  const int16_t right = int16_t(left + kMixerStripWidth);
  const Rect sides[] = {{top, left, int16_t(top + 1), right},
                        {int16_t(bottom - 1), left, bottom, right},
                        {top, left, bottom, int16_t(left + 1)},
                        {top, int16_t(right - 1), bottom, right}};
  for (const Rect& side : sides) TbRectInvert(&side);
}

// A main strip dragged by its name to another column: its outline follows
// the mouse; pointing left of the strips or right of the last one shown
// scrolls by a strip. The drop column is the pressed one moved by the
// whole strips travelled (rounded, the scrolling counted), within the main
// outputs; the record moves there when it differs.
void MoveMixerStrip(const MixerPress& press) {
  const int32_t scrollAtPress = GetMixerScrollValue();
  const int32_t pressedX = StripColumnX(CurrentMixerView(), press.index);
  // Columns count the shown strips only: the drop column is turned into the
  // output shown there.
  const int32_t shown = CountMixerStrips(nullptr);
  const int32_t pressedColumn = GetOutputRecord(press.index)->displayColumn;
  int16_t outline = int16_t(pressedX);
  bool drawn = false;
  int32_t drop = press.index;
  uint32_t scrolledAt = TbTicks();
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const MixerView view = CurrentMixerView();
    const int32_t lastScroll = std::max(0, shown - view.visibleStrips);
    int32_t scroll = view.scroll;
    // A strip a few times a second while the mouse stays past an edge.
    const bool due = TbTicks() - scrolledAt >= kMixerScrollTicks;
    if (due && gMousePoint.h < kMixerLabelColumnWidth && scroll > 0) --scroll;
    else if (due && gMousePoint.h >= MixerStripX(view.visibleStrips, false) && scroll < lastScroll) ++scroll;
    if (scroll != view.scroll) {
      scrolledAt = TbTicks();
      if (drawn) InvertStripOutline(outline);
      drawn = false;
      SetMixerScrollValue(scroll);
      DrawMixerWindow();
    }
    const int32_t travelled = DivRounded(kMixerStripWidth, gMousePoint.h - press.where.h);
    drop = MixerStripAtColumn(std::clamp(pressedColumn + travelled + (scroll - scrollAtPress), 0, shown - 1));
    const auto at = int16_t(std::clamp<int32_t>(pressedX + gMousePoint.h - press.where.h, kMixerLabelColumnWidth,
                                                MixerStripX(view.visibleStrips - 1, false)));
    if (drawn && at == outline) continue;
    if (drawn) InvertStripOutline(outline);
    outline = at;
    InvertStripOutline(outline);
    drawn = true;
  }
  if (drawn) InvertStripOutline(outline);
  if (drop >= 0 && drop != press.index) MoveOutputRecord(press.index, drop);
}

}  // namespace

void DrawMixerWindow() {
  if (!SelectMixerPort()) return;
  DrawEmptyWindow();
  UseListFont();
  const MixerView view = CurrentMixerView();
  DrawMixerFrame(view);
  DrawMixerHeaderLabels(view);
  const int32_t saved = gCurrentOutputIndex;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    if (!IsMixerStripVisible(view, index)) continue;
    gCurrentOutputIndex = index;
    DrawMainStrip(view);
  }
  DrawAuxAndMasterStrips(view);
  gCurrentOutputIndex = saved;
}

void DrawMixerStripAt(int32_t index) {
  if (!SelectMixerPort()) return;
  const MixerView view = CurrentMixerView();
  if (GetOutputRecord(index) == nullptr || !IsMixerStripVisible(view, index)) return;
  UseListFont();
  // The strip's column down to its clip light, and its name: the names of
  // its neighbours reach into the column on the other row.
  const int16_t left = StripColumnX(view, index);
  const Rect column{kMixerStripTop, left, SetMixerCellRect(view, index, kMixerCellNumber).bottom,
                    int16_t(left + kMixerStripWidth)};
  TbRectErase(&column);
  const Rect name = SetMixerCellRect(view, index, kMixerCellName);
  TbRectErase(&name);
  const int32_t saved = gCurrentOutputIndex;
  DrawMixerStrip(view, index);
  gCurrentOutputIndex = saved;
}

void DrawMixerMeterAt(int32_t index) {
  if (!SelectMixerPort()) return;
  const MixerView view = CurrentMixerView();
  const OutputChannel* channel = GetOutputRecord(index);
  if (channel == nullptr || !IsMixerStripVisible(view, index)) return;
  DrawStripMeter(view, index, *channel);
  DrawStripClipLight(view, index, *channel);
}

void ScrollMixerBy(int32_t n) {
  if (gMixerWindow == nullptr || gMixerWindow->port == nullptr) return;
  const int32_t last = std::max(0, CountMixerStrips(nullptr) - CurrentMixerView().visibleStrips);
  const int32_t scroll = std::clamp(GetMixerScrollValue() + n, 0, last);
  if (scroll == GetMixerScrollValue()) return;
  SetMixerScrollValue(scroll);
  DrawMixerWindow();
}

void HandleMixerScroll(int16_t part) {
  const int32_t visible = CurrentMixerView().visibleStrips;
  switch (part) {
    case kPartLineUp: ScrollMixerBy(-1); break;
    case kPartLineDown: ScrollMixerBy(1); break;
    case kPartPageUp: ScrollMixerBy(1 - visible); break;
    case kPartPageDown: ScrollMixerBy(visible - 1); break;
    default: break;
  }
}

void RefreshMixerLayout() {
  const int32_t shown = RenumberMixerColumns();
  if (gMixerWindow == nullptr || gMixerWindow->port == nullptr) return;
  const MixerView view = CurrentMixerView();
  const int32_t lastScroll = std::max(0, shown - view.visibleStrips);
  UpdateMixerScrollBar();
  if (GetMixerScrollValue() > lastScroll) SetMixerScrollValue(lastScroll);
  const Rect r = gMixerWindow->port->portRect;
  // A widest width not known yet (no screen measured) limits nothing.
  const int16_t widest = MixerMaxWidth();
  if (widest > 0 && r.right - r.left > widest) ResizeAndLayout(gMixerWindow, widest, int16_t(r.bottom - r.top), false);
  InvalidateWindowContent(gMixerWindow);
}

namespace {

// The press at gMousePoint, on the strip under it.
int16_t HandleMixerClick() {
  const Point point = gMousePoint;
  const MixerView view = CurrentMixerView();
  const int32_t index = HitTestMixerStrip(view, point.h);
  if (index < 0 || !IsMixerStripVisible(view, index)) {
    // A press between two on one strip makes them no double click.
    gMixerLastPress = MixerLastPress{};
    if (ClearMixerSelection()) DrawMixerWindow();
    return 1;
  }
  const int32_t saved = gCurrentOutputIndex;
  gCurrentOutputIndex = index;
  const bool doubleClick = gMixerLastPress.index == index &&
                           IsSecondPressOfDoubleClick(gMixerLastPress.where, gMixerLastPress.when, point,
                                                      gEventRecord.when);
  // A third press starts afresh.
  gMixerLastPress = doubleClick ? MixerLastPress{} : MixerLastPress{index, point, gEventRecord.when};
  const MixerPress press{index, point, doubleClick, gEventRecord.modifiers};
  const bool master = index == MixerMasterIndex();
  const Rect knob = MixerFaderKnobRect(view, index, GetStripLevel(ShowsChannelValues()));
  if ((press.modifiers & kModifierControl) != 0) {
    // The right button.
    RunMixerContextMenu(index);
  } else if (TbPointInRect(point, &knob)) {
    // With command the outputs that share the strip's destination join
    // its group first, so that they move with it.
    if ((press.modifiers & kModifierCommand) != 0 && index < gMainOutputCount) FindSimilarChannels(index);
    DragStripLevel(press);
  } else if (master && MixerPressInside(view, press, kMixerCellTitle)) {
    if (MixerReleasedInside(view, press, kMixerCellTitle)) SnapshotMixerToTracks();
  } else if (!master && MixerPressInside(view, press, kMixerCellMute)) {
    if (MixerReleasedInside(view, press, kMixerCellMute)) ToggleStripMute();
  } else if (!master && MixerPressInside(view, press, kMixerCellSolo)) {
    if (MixerReleasedInside(view, press, kMixerCellSolo))
      ToggleStripSolo((gEventRecord.modifiers & kModifierOption) != 0);
  } else if (MixerPressInside(view, press, kMixerCellName)) {
    // A plain double click on a main output's name defines the output;
    // with command or shift each press edits the selection.
    const bool plain = (press.modifiers & (kModifierCommand | kModifierShift)) == 0;
    if (press.doubleClick && plain && index < gMainOutputCount) RunDefineOutputDialog(index, false);
    else if ((gEventRecord.modifiers & kModifierShift) != 0) ExtendMixerSelection(index);
    else SelectMixerStrip(index);
    // Without command a main strip can then be dragged to another column.
    if (!press.doubleClick && (press.modifiers & kModifierCommand) == 0 && index < gMainOutputCount)
      MoveMixerStrip(press);
  } else if (!master && MixerPressInside(view, press, kMixerCellPanKnob)) {
    DragStripPan(press);
  } else if (MixerPressInside(view, press, kMixerCellVolumeValue)) {
    DragMixerCell(view, press, kMixerCellVolumeValue, 0, kMixerTopValue, GetStripLevel(ShowsChannelValues()),
                  StripLevelDragged);
  } else if (!master && MixerPressInside(view, press, kMixerCellPanValue)) {
    const uint8_t* pan = GetStripPanAddress(ShowsChannelValues());
    if (pan != nullptr && MixerFlatStyle())
      DragMixerCell(view, press, kMixerCellPanValue, -kMixerPanCentre, kMixerTopValue - kMixerPanCentre,
                    *pan - kMixerPanCentre, StripCentredPanDragged);
    else if (pan != nullptr)
      DragMixerCell(view, press, kMixerCellPanValue, 0, kMixerTopValue, *pan, StripPanDragged);
  } else if (!master && index >= gMainOutputCount && MixerPressInside(view, press, kMixerCellProgram)) {
    // A bus's program cell is its rack's: the insert popup of its plug-ins.
    RunInsertPluginMenu(kAssignAux, index - gMainOutputCount, (press.modifiers & kModifierShift) != 0);
  } else if (!PressMainStripCell(view, press)) {
    ClearMixerSelection();
  }
  gCurrentOutputIndex = saved;
  DrawMixerWindow();
  return 1;
}

}  // namespace

int16_t ClickMixerWindow() {
  if (!SelectMixerPort() || gOutputs == nullptr) return 1;
  GetEventWhereLocal();
  return HandleMixerClick();
}
