// The window keeps no copy of the rack: every paint and every press reads
// the chain from the target's channel data, so that an insertion, a
// removal or an undo made elsewhere is what the next press meets. The
// rack-wide values (Send, Dry, Wet, the lock, the output pins) live in
// the chain's head; a reorder that gives the rack a new head hands them
// over, so that moving a plug-in never changes how loud the rack plays.
#include "windows/effects_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/apply_effects.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_removal.h"
#include "plugins/synth_ports.h"
#include "ui/window_layout.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "editors/editor_panes.h"
#include "model/lane_kinds.h"
#include "docs/window_layout.h"
#include "ui/alerts.h"
#include "ui/colour_resources.h"
#include "ui/drawing_fonts.h"
#include "ui/menu_popups.h"
#include "ui/numeric_entry.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/toolkit/window_placement.h"
#include "ui/window_records.h"
#include "windows/effects_context_menu.h"
#include "windows/effects_layout.h"
#include "windows/effects_pins.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"
#include "windows/effects_midi_filter.h"
#include "windows/effects_plugin_info.h"
#include "windows/effects_presets.h"
#include "windows/main_windows.h"
#include "windows/name_cell_edit.h"
#include "windows/plugin_effects_processor.h"
#include "windows/plugins/plugin_menus.h"

// Draws the Effects window and turns presses in it into changes of a plug-in rack. gEfxTarget says
// whose rack is shown, GetEfxTargetAudioData finds its channel data, and the chain is walked from
// there. HandleEfxClick tests the routing row, then the rest of the window, acts on the part hit
// and redraws. Undoable steps leave their arguments in gRackEdit, because the operations run by
// RunUndoableKeepLocators take none. Drawing needs the window's port to be current; between full
// redraws UpdateEffectsWindowDisplays redraws just the rows and faders whose changed bits are set.
EfxTarget gEfxTarget{kEfxTargetUnset, 0};
// One switch for the window, not one per rack: choosing another target here does not change it,
// and ToggleEfxPower acts on the rack shown at that moment.
uint8_t gEfxPower = 1;

namespace {

// String lists of the window's labels and their entries (from 1).
constexpr int16_t kEfxLabels = 151, kAudioLabels = 154;
constexpr int16_t kEfxLabelEmptyRack = 4, kEfxLabelSelectTrack = 5;
constexpr int16_t kAudioLabelPower = 1, kAudioLabelEdit = 2, kAudioLabelBypass = 19;
// The empty rack's prompt.
constexpr int16_t kEfxPromptSize = 24;
// A knob's pointer sweeps from 135 degrees left of up to 135 right of it.
constexpr double kEfxKnobSweep = 270.0 * M_PI / 180.0;
// A knob turned by its angle has this many steps over its sweep.
constexpr double kEfxKnobSteps = 32767.0;
// Pixels of mouse travel for a knob's whole range, and with shift held.
constexpr float kEfxKnobTravel = 200.0f, kEfxKnobFineTravel = 10000.0f;
// Dry follows Wet when the lock is switched on: Dry = 256 - Wet / 128.
constexpr float kEfxWetPerDryStep = kEfxWetMaximum / kEfxDryMaximum;
// A switch parameter is on above the middle of its range.
constexpr float kEfxSwitchMiddle = 0.5f;
// Room for the characters a parameter's value is typed with.
constexpr int32_t kEfxTypedValueLimit = 31;
// A routing cell's selector: the pin's channels.
constexpr const char* kStereoPinMark = "S";
constexpr const char* kMonoPinMark = "M";
// The rack look's face for a plug-in's name.
constexpr const char* kRackNameFace = "Tahoma";
constexpr int16_t kRackNameSize = 10;
// The mark of a plug-in that takes MIDI.
constexpr const char* kMidiMarkText = "MIDI";

// Makes the window's port current, which drawing and local mouse positions depend on. False, with
// the current port left as it was, when there is no window or port.
bool SelectEfxPort() {
  if (gEfxWindow == nullptr || gEfxWindow->port == nullptr) return false;
  TbPortCurrentSet(gEfxWindow->port);
  return true;
}

// The width is 0 while the window does not exist, as the bounds then stay empty.
int16_t EfxWindowWidth() {
  Rect bounds{};
  if (gEfxWindow != nullptr && gEfxWindow->port != nullptr) GetPortBoundsLocal(gEfxWindow->port, &bounds);
  return int16_t(bounds.right - bounds.left);
}

void RedrawEfxNow() {
  if (SelectEfxPort()) DrawEfxWindow();
}

// Entries count from 1. The buffer is emptied first because AppendIndexedString adds to it, and it
// must have room for a full Pascal string of 256 bytes.
StringPtr Label(int16_t list, int16_t entry, StringPtr buffer) {
  buffer[0] = 0;
  return AppendIndexedString(list, int16_t(entry - 1), buffer);
}

// The baseline of a line of text inside a rectangle.
int16_t Baseline(const Rect& rect) { return int16_t(rect.bottom - 4); }

// The name of a row of the outputs table, after a colon; empty without one.
std::string OutputNameSuffix(int32_t row) {
  const OutputChannel* output = GetOutputRecord(row);
  if (output == nullptr || output->name[0] == 0) return {};
  // The length byte is held to the room in the record, so that a larger one cannot make the copy
  // run past the name.
  return ": " + std::string(reinterpret_cast<const char*>(output->name + 1),
                            std::min<size_t>(output->name[0], sizeof output->name - 1));
}

std::string HeaderText() {
  switch (GetEfxTargetKind()) {
    case kEfxTargetTrack:
    case kEfxTargetTrackOutput: {
      const Track* track = GetTrackByIndex(gEfxTarget.number);
      if (track == nullptr) return {};
      return std::to_string(gEfxTarget.number + 1) + ": " + TrimmedTrackName(track);
    }
    case kEfxTargetAux: {
      // Aux numbers count from 1, and the number after the last bus is the master: with 4 busses,
      // 5 is "MA". The aux rows follow the main outputs in the table, so with 8 main outputs bus 2
      // is row 9.
      const bool master = gEfxTarget.number - 1 >= gAuxChannelCount;
      return (master ? std::string("MA") : "AO" + std::to_string(gEfxTarget.number)) +
             OutputNameSuffix(gMainOutputCount + gEfxTarget.number - 1);
    }
    case kEfxTargetMainOutput: return "OU" + std::to_string(gEfxTarget.number + 1) + OutputNameSuffix(gEfxTarget.number);
    default: return {};
  }
}

void DrawRackFader(PluginInstance* head, int32_t fader) {
  const Rect track = EfxFaderRect(fader);
  TbRectErase(&track);
  const int16_t middle = int16_t((track.left + track.right) / 2);
  TbPenMoveTo(middle, track.top);
  TbPenLineTo(middle, int16_t(track.bottom - 1));
  const Rect knob = EfxFaderKnobRect(fader, GetRackFader(head, fader));
  TbRectPaint(&knob);
  uint8_t name[256];
  // A Rect lists top, left, bottom, right. The label takes the 14 pixels under the track and is 4
  // pixels wider on either side.
  const Rect label{track.bottom, int16_t(track.left - 4), int16_t(track.bottom + 14), int16_t(track.right + 4)};
  DrawStringCentered(Label(kEfxLabels, int16_t(fader + 1), name), &label, Baseline(label), 0);
}

void DrawButton(const Rect& rect, bool on) {
  TbRectErase(&rect);
  TbRectFrame(&rect);
  if (on) {
    Rect inner = rect;
    TbRectInset(&inner, 2, 2);
    TbRectPaint(&inner);
  }
}

void DrawTextButton(const Rect& rect, const std::string& text) {
  TbRectErase(&rect);
  TbRectFrame(&rect);
  uint8_t fitted[256];
  DrawStringCentered(FitPStringToWidth(CStringToPascal(text.c_str()), fitted, int16_t(rect.right - rect.left - 4), false),
                     &rect, Baseline(rect), 0);
}

void DrawKnob(const Rect& knob, float value) {
  TbOvalFrame(&knob);
  // The middle value points straight up: 0.5 gives no angle, 0.75 gives 67.5 degrees to the right,
  // and 0 gives 135 to the left. The cosine is subtracted below because vertical positions grow
  // downwards.
  const double angle = (double(std::clamp(value, 0.0f, 1.0f)) - 0.5) * kEfxKnobSweep;
  const double radius = (knob.right - knob.left) / 2.0;
  const int16_t cx = int16_t((knob.left + knob.right) / 2), cy = int16_t((knob.top + knob.bottom) / 2);
  TbPenMoveTo(cx, cy);
  TbPenLineTo(int16_t(cx + std::lround(radius * std::sin(angle))), int16_t(cy - std::lround(radius * std::cos(angle))));
}

void DrawRackParameter(PluginInstance* instance, const Rect& cell, int32_t parameter) {
  char text[kParameterTextSize];
  uint8_t fitted[256];
  const int16_t width = int16_t(cell.right - cell.left - 2);
  GetParameterName(instance, parameter, text);
  const Rect nameBand{cell.top, cell.left, int16_t(cell.top + 10), cell.right};
  DrawStringCentered(FitPStringToWidth(CStringToPascal(text), fitted, width, false), &nameBand, int16_t(cell.top + 9), 0);
  const Rect knob = RackParameterKnob(cell);
  ParameterInfo info{};
  GetParameterInfo(instance, parameter, &info);
  const float value = GetParameterValue(instance, parameter);
  if (info.kind == kParameterBoolean) {
    Rect box = knob;
    TbRectInset(&box, 6, 6);
    DrawButton(box, value > kEfxSwitchMiddle);
  } else {
    DrawKnob(knob, value);
  }
  const Rect band = RackParameterValueBand(cell);
  GetParameterDisplay(instance, parameter, text, nullptr);
  DrawStringCentered(FitPStringToWidth(CStringToPascal(text), fitted, width, false), &band, int16_t(band.bottom - 1), 0);
}

void DrawPageButtons(const PluginInstance* instance, int16_t top, int32_t columns, int32_t first, int32_t shown) {
  if (first > 0) {
    // Points are given vertical first. This arrow has its tip on the left edge, 4 pixels down, and
    // the one for the next page has it on the right. Each is drawn only when there are parameters
    // on that side.
    const Rect previous = RackPreviousPageRect(top);
    const Point arrow[3] = {{int16_t(previous.top + 4), previous.left},
                            {previous.top, int16_t(previous.right - 1)},
                            {int16_t(previous.bottom - 1), int16_t(previous.right - 1)}};
    TbPolygonPaint(arrow, 3);
  }
  if (first + shown < instance->parameters) {
    const Rect next = RackNextPageRect(top, columns);
    const Point arrow[3] = {{next.top, next.left},
                            {int16_t(next.top + 4), int16_t(next.right - 1)},
                            {int16_t(next.bottom - 1), next.left}};
    TbPolygonPaint(arrow, 3);
  }
}

// The retro look's name line: a mark per audio input, the name in bold
// (underlined while selected), a mark per output or their count.
void DrawRetroNameLine(PluginInstance* instance, const Rect& nameRect) {
  // More than 8 inputs still give 8 marks, and a negative count gives none.
  std::string line(size_t(std::clamp(instance->inputs, 0, 8)), '*');
  line += " ";
  TbPenMoveTo(nameRect.left, Baseline(nameRect));
  TbTextDraw(CStringToPascal(line.c_str()));
  const bool selected = (instance->optionFlags & kInstanceOptionMarked) != 0;
  TbTextStyleSet(selected ? int16_t(kTbStyleBold | kTbStyleUnderline) : int16_t(kTbStyleBold));
  Str255 name;
  GetPluginDisplayName(name, instance, kPluginNameListed);
  TbTextDraw(name);
  TbTextStyleSet(0);
  // Two outputs give "**", twelve give " 12 outs". Both temporary strings live until the whole
  // statement ends, so the pointers handed to CStringToPascal stay valid while it reads them.
  TbTextDraw(CStringToPascal(instance->outputs > 8 ? (" " + std::to_string(instance->outputs) + " outs").c_str()
                                                   : std::string(size_t(std::max(instance->outputs, 0)), '*').c_str()));
}

// The rack look's unit: its frame, the name alone on its line, the counts
// of inputs and outputs, and the clear button (a cross) under the editor
// button.
void DrawRackUnitParts(PluginInstance* chain, PluginInstance* instance, int32_t n, int16_t top) {
  const Rect unit = RackUnitRect(chain, n);
  TbRectFrame(&unit);
  const Rect nameRect = RackNameRect(top);
  const bool selected = (instance->optionFlags & kInstanceOptionMarked) != 0;
  TbTextStyleSet(selected ? int16_t(kTbStyleBold | kTbStyleUnderline) : int16_t(kTbStyleBold));
  int16_t face = 0;
  TbFontNumberGet(CStringToPascal(kRackNameFace), &face);
  TbTextFontSet(face);
  TbTextSizeSet(kRackNameSize);
  Str255 name;
  uint8_t fitted[256];
  GetPluginDisplayName(name, instance, kPluginNameListed);
  TbPenMoveTo(nameRect.left, Baseline(nameRect));
  TbTextDraw(FitPStringToWidth(name, fitted, int16_t(nameRect.right - nameRect.left), false));
  // The face, size and style set above are for the name alone; without this the counts and every
  // button after them would be drawn in the name's font.
  TbTextStyleSet(0);
  UseListFont();
  DrawTextButton(RackInputCountRect(top), std::to_string(std::max(instance->inputs, 0)) + " in");
  DrawTextButton(RackOutputCountRect(top), std::to_string(std::max(instance->outputs, 0)) + " out");
  Rect clear = RackClearRect(top);
  TbRectErase(&clear);
  TbRectFrame(&clear);
  // Half the shorter side less 3 pixels keeps the cross inside the frame: a button 14 by 12 gives
  // arms of 3 pixels from the centre.
  const int16_t side = int16_t(std::min(clear.right - clear.left, clear.bottom - clear.top) / 2 - 3);
  const int16_t cx = int16_t((clear.left + clear.right) / 2), cy = int16_t((clear.top + clear.bottom) / 2);
  TbPenMoveTo(int16_t(cx - side), int16_t(cy - side));
  TbPenLineTo(int16_t(cx + side), int16_t(cy + side));
  TbPenMoveTo(int16_t(cx - side), int16_t(cy + side));
  TbPenLineTo(int16_t(cx + side), int16_t(cy - side));
}

// Erases and draws row n in full, which is why UpdateEffectsWindowDisplays can redraw a single row
// with it. The chain's head is needed besides the plug-in because the row's place and height are
// worked out from the chain. Parameters, page arrows and the line under the row belong to the
// retro look only.
void DrawRackRow(PluginInstance* chain, PluginInstance* instance, int32_t n, int16_t columns) {
  const int16_t top = RackRowTop(chain, n);
  const int16_t height = RackRowHeight(chain, n);
  const int16_t width = EfxWindowWidth();
  const Rect row{top, kEfxRackLeft, int16_t(top + height), width};
  TbRectErase(&row);
  DrawButton(RackBypassRect(top), instance->bypassed.load() != 0);
  if (RetroEfxEditor) DrawRetroNameLine(instance, RackNameRect(top));
  else DrawRackUnitParts(chain, instance, n, top);
  char program[kParameterTextSize];
  GetCurrentProgramName(instance, program);
  DrawTextButton(RackPresetRect(top), program);
  uint8_t label[256];
  Label(kAudioLabels, kAudioLabelEdit, label);
  DrawTextButton(RackEditorRect(top), std::string(reinterpret_cast<const char*>(label + 1), label[0]));
  if (instance->wantsMidi != 0) DrawTextButton(RackMidiMarkRect(top), kMidiMarkText);
  if (!RetroEfxEditor) return;
  if (instance->parameters > 0) {
    // The stored first parameter is clamped for drawing, and the press and help tag code clamp it
    // in the same way, so that a press reaches the cell that was drawn. With 10 parameters, 3
    // columns, 2 lines and a first of 6, the smaller of 6 and 4 leaves 4 cells, parameters 6 to 9.
    const int32_t first = std::clamp(instance->firstShownParameter, 0, instance->parameters - 1);
    const int32_t shown = std::min(columns * ParameterLines(instance), instance->parameters - first);
    DrawPageButtons(instance, top, columns, first, shown);
    for (int32_t p = 0; p < shown; ++p) DrawRackParameter(instance, RackParameterCell(top, columns, p), first + p);
  }
  TbPenMoveTo(kEfxRackLeft, int16_t(row.bottom - 1));
  TbPenLineTo(int16_t(width - 1), int16_t(row.bottom - 1));
}

// The channel's rack as an undoable step's operation sees it.
struct RackEdit {
  Handle channelData = 0;
  // Positions in the chain, from 0. Steps on a single plug-in set both alike; only MoveOperation
  // reads the second.
  int32_t from = 0;
  int32_t to = 0;
  // What the operation reports; the function that started the step reads it once the step has run.
  OSErr status = noErr;
};
// Filled whole just before each undoable step, so that nothing of an earlier one is left in it.
RackEdit gRackEdit;

void ToggleBypassOperation() {
  SetCurrentUndoKind(kUndoKindBypass);
  // The plug-in is found again from the channel and the position. A missing one is reported
  // through the status, and the document is not marked changed.
  PluginInstance* instance = GetNthPluginInChain(ChannelRackHead(gRackEdit.channelData), gRackEdit.from);
  if (instance == nullptr) {
    gRackEdit.status = kErrParam;
    return;
  }
  SetPluginBypass(instance, instance->bypassed.load() == 0, 0);
  gDocumentDirty = 1;
}

// The rack-wide values the head holds, handed from an old head to a new.
void HandOverRackValues(PluginInstance* from, PluginInstance* to) {
  // After a move that left the same plug-in in front both are one instance, and there is nothing
  // to hand over.
  if (from == to || from == nullptr || to == nullptr) return;
  to->intToFloat = from->intToFloat;
  to->floatToInt = from->floatToInt;
  to->dryGain = from->dryGain;
  // Only the lock bit moves. The other option flags, such as the selection mark, belong to the
  // plug-in and stay with it.
  to->optionFlags = (to->optionFlags & ~kInstanceOptionLockWetDry) | (from->optionFlags & kInstanceOptionLockWetDry);
  to->pinCount = from->pinCount;
  to->stereoPins = from->stereoPins;
  uint8_t channel = 0, kind = kPinNotRouted, extra = 0;
  GetPluginOutputRouting(from, 0, &channel, &kind, &extra, false);
  SetChainOutputRouting(to, 0, channel, kind, extra);
}

// Positions 0..max(a, b): a goes to b, the ones between shift by one.
int32_t MovedPosition(int32_t position, int32_t from, int32_t to) {
  if (position == from) return to;
  // Moving 1 to 3: 1 becomes 3, while 2 and 3 become 1 and 2; 0 and 4 keep their places.
  if (from < to && position > from && position <= to) return position - 1;
  // Moving 3 to 1: 3 becomes 1, while 1 and 2 become 2 and 3.
  if (to < from && position >= to && position < from) return position + 1;
  return position;
}

// The automation of the rack's parameters follows its plug-ins.
void RemapEffectAutomation(Handle channelData, int32_t from, int32_t to) {
  const AudioChannelData* channel = AudioChannelDataOf(channelData);
  if (channel == nullptr || channel->automation == 0) return;
  const int32_t count = TbHandleSize(channel->automation) / kAutomationEventSize;
  auto* events = static_cast<AutomationEvent*>(TbHandleDeref(channel->automation));
  for (int32_t i = 0; i < count; ++i) {
    AutomationEvent event;
    std::memcpy(&event, &events[i], sizeof event);
    // The walk ends at the first event at or past the limit, which counts on the list being in
    // order of time.
    if (event.time >= kAutomationScanLimit) break;
    if (event.kind != kAutomationEffect) continue;
    const uint32_t position = AutomationEffectPosition(event);
    // Plug-ins past both ends of the move keep their places. The unsigned comparison also keeps
    // very large positions away from the signed conversion below.
    if (position > uint32_t(std::max(from, to))) continue;
    SetAutomationEffectPosition(&event, uint32_t(MovedPosition(int32_t(position), from, to)));
    std::memcpy(&events[i], &event, sizeof event);
  }
}

void MoveOperation() {
  SetCurrentUndoKind(kUndoKindDrag);
  PluginInstance* head = ChannelRackHead(gRackEdit.channelData);
  // MovePluginInChain may put another plug-in in front and change the local head, so the old one
  // is kept for handing over the rack-wide values.
  PluginInstance* const oldHead = head;
  gRackEdit.status = MovePluginInChain(&head, gRackEdit.from, gRackEdit.to);
  if (gRackEdit.status != noErr) {
    // The host refused the order: the rack goes back to the one it was.
    MovePluginInChain(&head, gRackEdit.to, gRackEdit.from);
    // The moves worked on the local head, so the channel is given it again here, although the
    // order is the old one. The rack values and the automation have not been touched yet and need
    // no undoing.
    SetChannelRackHead(gRackEdit.channelData, head);
    return;
  }
  HandOverRackValues(oldHead, head);
  // Automation names a plug-in by its position, so it has to be renumbered with the move, and only
  // after the move succeeded; otherwise the events would drive another plug-in's parameters.
  RemapEffectAutomation(gRackEdit.channelData, gRackEdit.from, gRackEdit.to);
  SetChannelRackHead(gRackEdit.channelData, head);
  RebuildSynthPorts();
  gDocumentDirty = 1;
}

void ClearAutomationOperation() {
  SetCurrentUndoKind(kUndoKindClear);
  const AudioChannelData* channel = AudioChannelDataOf(gRackEdit.channelData);
  PluginInstance* instance = GetNthPluginInChain(ChannelRackHead(gRackEdit.channelData), gRackEdit.from);
  if (channel == nullptr || instance == nullptr || channel->automation == 0) return;
  const Handle list = channel->automation;
  // The key names one parameter at a time: its kind and position are set once, the index runs
  // through the plug-in's parameters, and each cut covers the time from 0 to the scan limit.
  AutomationEvent key{};
  key.kind = kAutomationEffect;
  SetAutomationEffectPosition(&key, uint32_t(gRackEdit.from));
  for (int32_t i = 0; i < instance->parameters; ++i) {
    key.index = uint16_t(i);
    CutAutomationRange(list, 0, kAutomationScanLimit, key);
  }
  gDocumentDirty = 1;
}

void RemoveSelectedOperation() {
  SetCurrentUndoKind(kUndoKindClear);
  // The search starts again at the head after each removal, because the chain and the positions in
  // it have changed: with 1 and 2 marked, removing 1 moves the other to position 1. The loop ends
  // when no marked plug-in is left, so it relies on each removal taking its plug-in out of the
  // chain.
  for (;;) {
    int32_t position = 0;
    PluginInstance* p = ChannelRackHead(gRackEdit.channelData);
    while (p != nullptr && (p->optionFlags & kInstanceOptionMarked) == 0) p = p->next, ++position;
    if (p == nullptr) return;
    RemovePluginFromChannel(gRackEdit.channelData, position);
  }
}

// Holds the button down over a knob: the value follows the mouse's
// vertical travel (finer with shift); a switch flips once.
void DragRackParameter(PluginInstance* instance, int32_t parameter, const Rect& knob) {
  ParameterInfo info{};
  GetParameterInfo(instance, parameter, &info);
  float value = GetParameterValue(instance, parameter);
  // A switch goes by the value it has now, flips to the other end of the range and does not wait
  // for the button to be released.
  if (info.kind == kParameterBoolean) {
    SetRackParameter(instance, parameter, value > kEfxSwitchMiddle ? 0.0f : 1.0f);
    RedrawEfxNow();
    return;
  }
  if (gUseRotaryPanKnobs) {
    // The value follows the mouse's angle around the knob, in the knob's
    // 32767 steps.
    const Point centre{int16_t((knob.top + knob.bottom) / 2), int16_t((knob.left + knob.right) / 2)};
    while (IsMouseButtonStillDown()) {
      UpdateMousePosition();
      // The angle is scaled so that the whole sweep is 32767 steps, then divided back to 0 to 1:
      // half the sweep is 16383.5 steps, a value of 0.5. The clamp holds the ends when the mouse
      // goes beyond the sweep.
      const double steps = RotaryKnobDegrees(centre, gMousePoint) * (kEfxKnobSteps / kRotaryKnobSweep);
      const float turned = float(std::clamp(steps, 0.0, kEfxKnobSteps) / kEfxKnobSteps);
      // Nothing is set or drawn while the mouse rests at the value the plug-in already has.
      if (turned == GetParameterValue(instance, parameter)) continue;
      SetRackParameter(instance, parameter, turned);
      RedrawEfxNow();
    }
    return;
  }
  // The value is built up from one mouse movement to the next in a local variable, not read back
  // from the plug-in. Moving up 20 pixels adds 20 / 200 = 0.1, or 20 / 10000 = 0.002 with shift.
  // As the sum is clamped each time, travel past an end is not stored up, and turning back moves
  // the knob at once.
  int16_t previous = gMousePoint.v;
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    if (gMousePoint.v == previous) continue;
    const float travel = (gEventRecord.modifiers & kModifierShift) != 0 ? kEfxKnobFineTravel : kEfxKnobTravel;
    value = std::clamp(value + float(previous - gMousePoint.v) / travel, 0.0f, 1.0f);
    previous = gMousePoint.v;
    SetRackParameter(instance, parameter, value);
    RedrawEfxNow();
  }
}

void DragRackFader(PluginInstance* head, int32_t fader) {
  // Unlike a knob, a fader is measured from the press: the value there plus the whole travel
  // since, with kEfxFaderTravel pixels for the full range. SetRackFader does the clamping, so a
  // mouse that went past an end has to come back before the fader moves again.
  const float atPress = GetRackFader(head, fader);
  const int16_t pressY = gMousePoint.v;
  const float maximum = EfxFaderMaximum(fader);
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const float value = atPress + float(pressY - gMousePoint.v) * maximum / float(kEfxFaderTravel);
    if (value == GetRackFader(head, fader)) continue;
    SetRackFader(head, fader, value);
    gDocumentDirty = 1;
    RedrawEfxNow();
  }
}

// The row's context menu: what it can do for this plug-in is enabled
// (Record MIDI for instruments, the MIDI filter for plug-ins that take
// MIDI); Show In Plug-ins has no window to show yet.
void RunRackPluginMenu(Handle channelData, PluginInstance* instance, int32_t n) {
  const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  const bool instrument = entry != nullptr && (entry->optionFlags & kPluginOptionInstrument) != 0;
  // Each command's number is also its bit in this mask, so the numbers have to stay below 32.
  uint32_t enabled = 1u << kRackCommandClear | 1u << kRackCommandClearAutomation;
  if (instrument) enabled |= 1u << kRackCommandRecordMidi;
  if (instance->wantsMidi != 0) enabled |= 1u << kRackCommandMidiFilter;
  enabled |= 1u << kRackCommandInfo;
  const HMENU menu = BuildMenuFromStringList(kRackPluginMenuList, enabled, 0);
  if (menu == 0) return;
  // The list gives only the items' texts, so the tick for MIDI recording is set on the finished
  // menu, before it is shown.
  if ((instance->optionFlags & kInstanceOptionRecordMidi) != 0)
    CheckMenuItem(menu, UINT(kRackCommandRecordMidi), MF_BYCOMMAND | MF_CHECKED);
  Point at = gMousePoint;
  // The popup is placed by a rectangle; one pixel at the mouse stands for the point.
  const Rect place{at.v, at.h, int16_t(at.v + 1), int16_t(at.h + 1)};
  const int16_t command = RunStringListPopup(menu, kRackPluginMenuList, enabled, &place, false);
  DestroyPopupMenu(menu);
  // The command gets the position, not the pointer, and may remove the plug-in; the instance must
  // not be used after it.
  if (command > 0) RunRackPluginCommand(channelData, n, command);
}

// A press on a row's name selects it and, held and moved to another row,
// moves the plug-in there; the right button opens its context menu.
void HandleRackNameClick(Handle channelData, PluginInstance* head, int32_t n) {
  const uint16_t modifiers = gEventRecord.modifiers;
  PluginInstance* instance = GetNthPluginInChain(head, n);
  // With the command key the press only flips this plug-in's mark: no other mark changes and no
  // drag begins.
  if ((modifiers & kModifierCommand) != 0) {
    instance->optionFlags ^= kInstanceOptionMarked;
    RedrawEfxNow();
    return;
  }
  // A press on a plug-in that is already marked keeps the whole selection. On an unmarked one the
  // other marks go, unless shift is held.
  if ((instance->optionFlags & kInstanceOptionMarked) == 0) SelectRackPlugin(head, n, (modifiers & kModifierShift) != 0);
  RedrawEfxNow();
  if ((modifiers & kModifierControl) != 0) {
    RunRackPluginMenu(channelData, instance, n);
    return;
  }
  while (IsMouseButtonStillDown()) UpdateMousePosition();
  const EfxHit drop = HitEffectsWindow(head, gMousePoint, EfxWindowWidth());
  const int32_t count = CountPluginChain(head);
  // Released on a row, the plug-in goes to that row; released below them, to the last place, which
  // is 2 in a rack of 3. Anywhere else it stays where it is.
  const int32_t to = drop.row >= 0 ? drop.row : drop.part == EfxPart::kBelowRows ? count - 1 : n;
  if (to == n) return;
  if (const OSErr status = MoveRackPlugin(channelData, n, to); status != noErr) ShowErrorAlert(status);
  FitEfxWindowToRack();
  RedrawEfxNow();
}

// Types a parameter's value over its value text.
void EditRackParameterText(PluginInstance* instance, int32_t parameter, const Rect& band) {
  char text[kParameterTextSize];
  GetParameterDisplay(instance, parameter, text, nullptr);
  uint8_t typed[256];
  // Editing starts from the text on show, cut to the 31 characters the cell takes.
  CopyPascalStringMax(CStringToPascal(text), typed, kEfxTypedValueLimit);
  // The system's RECT lists left, top, right, bottom, not the order of Rect. The cell is 4 pixels
  // taller than the band to make room for the edit.
  const RECT rect{band.left, band.top, band.right, int32_t(band.bottom + 4)};
  // Ending the edit in any way but a commit leaves the parameter as it was.
  if (EditTextInPlace(gEfxWindow->window, rect, typed, kEfxTypedValueLimit).end != CellEditEnd::kCommitted) return;
  const std::string value(reinterpret_cast<const char*>(typed + 1), typed[0]);
  // Text that holds no number, or a value refused, gives a beep in place of an alert; the redraw
  // then shows the parameter's present value again.
  if (const OSErr status = SetRackParameterFromText(instance, parameter, value.c_str()); status != noErr) PlayBeep(1);
  RedrawEfxNow();
}

// The bus whose rack is shown (an output index); -1 for the master's or
// any other rack.
int32_t ShownBus() {
  // The master's number is one past the last bus, so the upper bound leaves it out. With 8 main
  // outputs, bus 1 is output index 8.
  if (GetEfxTargetKind() != kEfxTargetAux || gEfxTarget.number < 1 || gEfxTarget.number > gAuxChannelCount) return -1;
  return gMainOutputCount + gEfxTarget.number - 1;
}

// The main output whose rack is shown, or -1.
int32_t ShownMainOutput() {
  if (GetEfxTargetKind() != kEfxTargetMainOutput || gEfxTarget.number < 0 || gEfxTarget.number >= gMainOutputCount)
    return -1;
  return gEfxTarget.number;
}

// The routing row's cells: a track rack's output pins, a bus rack's stereo
// pairs, one for a main output's rack (which plays into that output);
// none for another rack.
int32_t RoutingCells(const PluginInstance* head) {
  if (head == nullptr) return 0;
  // A track's rack shows at least one cell, even while its head counts no pins.
  if (GetEfxTargetKind() == kEfxTargetTrack) return std::max<int32_t>(head->pinCount, 1);
  if (ShownMainOutput() >= 0) return 1;
  return ShownBus() >= 0 ? AuxRoutingPairs(head) : 0;
}

// The routing row: per pin (a bus's: per pair) its destination; a track
// rack's cell ends in its selector: "S" for a stereo pin, "M" for a mono
// one.
void DrawRoutingRow(PluginInstance* head, int16_t width) {
  uint8_t fitted[256];
  const bool bus = ShownBus() >= 0;
  const int32_t output = ShownMainOutput();
  // Only a track's pins have a mono/stereo end.
  const bool named = bus || output >= 0;
  // The cells share the window's width, and only as many as fit are drawn. HandleEfxClick passes
  // the same cell count and width to its hit test, so drawing and presses agree.
  const int16_t cellWidth = EfxRoutingCellWidth(RoutingCells(head), width);
  for (int32_t pin = 0; pin < EfxRoutingCellsShown(RoutingCells(head), width); ++pin) {
    const Rect cell = EfxRoutingCellRect(pin, cellWidth), selector = EfxRoutingSelectorRect(pin, cellWidth);
    TbRectErase(&cell);
    TbRectFrame(&cell);
    TbPenMoveTo(int16_t(cell.left + 2), Baseline(cell));
    const OutputChannel* shown = output >= 0 ? GetOutputRecord(output) : nullptr;
    const std::string name = shown != nullptr ? StringFromPascal(shown->name)
                             : bus            ? AuxRoutingCellName(head, pin)
                                              : RoutingCellName(head, pin);
    // The name may reach the cell's right edge, or only the selector where there is one, less 3
    // pixels.
    TbTextDraw(FitPStringToWidth(CStringToPascal(name.c_str()), fitted,
                                 int16_t((named ? cell.right : selector.left) - cell.left - 3), false));
    if (named) continue;
    TbPenMoveTo(selector.left, cell.top);
    TbPenLineTo(selector.left, int16_t(cell.bottom - 1));
    TbPenMoveTo(int16_t(selector.left + 2), Baseline(cell));
    // Bit j of stereoPins stands for pin j: a value of 5 makes pins 0 and 2 stereo.
    TbTextDraw(CStringToPascal((head->stereoPins >> pin & 1u) != 0 ? kStereoPinMark : kMonoPinMark));
  }
}

// A press on pin j's routing cell of a track's rack: with several pins its
// selector turns the pin mono or stereo, the rest of the cell (or a lone
// pin's selector) chooses where the pin plays.
void HandleRoutingPress(PluginInstance* head, const EfxHit& hit) {
  if (head == nullptr) return;
  if (const int32_t bus = ShownBus(); bus >= 0) {
    RunAuxRoutingPopup(head, bus, hit.index, gEventRecord.where.h, gEventRecord.where.v);
    return;
  }
  // A main output's cell only shows a name; a press on it does nothing.
  if (GetEfxTargetKind() != kEfxTargetTrack) return;
  if (hit.part == EfxPart::kRoutingSelector && head->pinCount > 1) {
    ToggleRackPinStereo(head, hit.index);
    return;
  }
  RunTrackRoutingPopup(head, hit.index, gEventRecord.where.h, gEventRecord.where.v);
}

// The rack a press on the header chooses: every track of the section, the
// aux busses and the master, the main outputs.
void RunEfxTargetPopup() {
  const HMENU menu = CreatePopupMenu();
  if (menu == 0) return;
  const int32_t tracks = gCurrentSection != nullptr ? gCurrentSection->trackCount : 0;
  for (int32_t t = 0; t < tracks; ++t) {
    const Track* track = GetTrackByIndex(t);
    if (track == nullptr) continue;
    const bool shown = gEfxTarget.kind == kEfxTargetTrack && gEfxTarget.number == t;
    AppendMenu(menu, shown ? MF_CHECKED : MF_STRING, kEfxTargetTrackItems + uint32_t(t),
               (std::to_string(t + 1) + " " + TrimmedTrackName(track)).c_str());
  }
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // The loop runs one step past the last bus, to the master. Its id is the first aux id plus the
  // bus count, and SetEfxTargetBus takes that same offset for the master.
  for (int32_t a = 0; a <= gAuxChannelCount; ++a) {
    const bool shown = gEfxTarget.kind == kEfxTargetAux && gEfxTarget.number == a + 1;
    const std::string name = a == gAuxChannelCount ? std::string("MA") : "AO" + std::to_string(a + 1);
    AppendMenu(menu, shown ? MF_CHECKED : MF_STRING, kEfxTargetAuxItems + uint32_t(a), name.c_str());
  }
  for (int32_t o = 0; o < gMainOutputCount; ++o) {
    const bool shown = gEfxTarget.kind == kEfxTargetMainOutput && gEfxTarget.number == o;
    AppendMenu(menu, shown ? MF_CHECKED : MF_STRING, kEfxTargetOutputItems + uint32_t(o),
               ("OU" + std::to_string(o + 1)).c_str());
  }
  const auto chosen = uint32_t(TrackPopupMenu(menu, TPM_RETURNCMD, gEventRecord.where.h, gEventRecord.where.v, 0,
                                              gEfxWindow->window, nullptr));
  DestroyMenu(menu);
  // The ranges are tested from the highest down with no upper bounds, so the ids have to lie in
  // the order tracks, busses, outputs. An id below the tracks, as when nothing is chosen, changes
  // nothing.
  if (chosen >= kEfxTargetOutputItems) {
    SetEfxTargetMainOutput(int32_t(chosen - kEfxTargetOutputItems));
  } else if (chosen >= kEfxTargetAuxItems) {
    SetEfxTargetBus(int32_t(chosen - kEfxTargetAuxItems));
  } else if (chosen >= kEfxTargetTrackItems) {
    // Choosing a track here selects it in the program as well; busses and outputs change only this
    // window's target.
    SelectTrackNumber(int32_t(chosen - kEfxTargetTrackItems));
    gEfxTarget = {kEfxTargetTrack, int32_t(chosen - kEfxTargetTrackItems)};
  } else {
    return;
  }
  // The racks differ in size, so the window is fitted to the new one; the redraw is left to
  // HandleEfxClick.
  FitEfxWindowToRack();
}

}  // namespace

std::string TrimmedTrackName(const Track* track) {
  // The name is a field of fixed length filled up with blanks, with no closing zero to look for.
  // For one that is all blanks the search gives npos, which plus 1 wraps to 0, and everything is
  // erased. The track must not be null.
  std::string name(reinterpret_cast<const char*>(track->name), kTrackNameLength);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

uint8_t GetEfxTargetKind() {
  // The first question settles an unset target on the current track. Code that reads
  // gEfxTarget.number should therefore ask for the kind first, as GetEfxTargetAudioData does.
  if (gEfxTarget.kind == kEfxTargetUnset) gEfxTarget = {kEfxTargetTrack, gCurrentTrackNumber};
  return gEfxTarget.kind;
}

// The argument counts busses from 0, the target from 1. With 4 busses, 3 is the last bus, 4 the
// master (number 5), and -1 or 5 fall back to the current track.
void SetEfxTargetBus(int32_t aux) {
  if (aux < 0 || aux > gAuxChannelCount) gEfxTarget = {kEfxTargetTrack, gCurrentTrackNumber};
  else gEfxTarget = {kEfxTargetAux, aux + 1};
}

// The number is stored as it comes. GetEfxTargetAudioData checks the range later and gives no
// channel for one outside it.
void SetEfxTargetMainOutput(int32_t output) { gEfxTarget = {kEfxTargetMainOutput, output}; }

Handle GetEfxTargetAudioData() {
  int32_t index = 0, assignment = 0;
  switch (GetEfxTargetKind()) {
    case kEfxTargetTrack:
    case kEfxTargetTrackOutput: {
      const Track* track = GetTrackByIndex(gEfxTarget.number);
      return track != nullptr ? track->audioData : 0;
    }
    case kEfxTargetAux:
      // The upper bound lets number - 1 equal the bus count, because that is the master's place.
      if (gEfxTarget.number < 1 || gEfxTarget.number - 1 > gAuxChannelCount) return 0;
      return GetTargetChainForInsert(kInsertTargetOutput, gMainOutputCount + gEfxTarget.number - 1, true, &index,
                                     &assignment);
    case kEfxTargetMainOutput:
      if (gEfxTarget.number < 0 || gEfxTarget.number >= gMainOutputCount) return 0;
      return GetTargetChainForInsert(kInsertTargetOutput, gEfxTarget.number, true, &index, &assignment);
    default: return 0;
  }
}

PluginInstance* GetRackChainHead(Handle channelData) {
  const AudioChannelData* channel = AudioChannelDataOf(channelData);
  // A rack still held as a stored block is no chain to show.
  if (channel != nullptr && (channel->flags & kAudioDataRackBits) != 0) return nullptr;
  if (PluginInstance* head = ChannelRackHead(channelData)) return head;
  // From here on the answer depends on the editor and no longer on the channel passed in: with no
  // rack in the channel, and the current editor slot showing a track, the instrument at the
  // current track's synth port stands in.
  const EditorTrackSlot* pane = EditorSlotAt(gCurrentEditorTrackSlot);
  if (pane == nullptr || pane->slotKind != kSlotTrack) return nullptr;
  return SynthPortInstrument(GetCurrentTrackSynthPort());
}

namespace {

// The rack of the target's channel data. Only a track's window stands in
// the instrument its track plays: a bus's or an output's window shows that
// channel's own rack, whatever track the editor shows.
PluginInstance* TargetRackHead(Handle data) {
  const uint8_t kind = GetEfxTargetKind();
  return kind == kEfxTargetTrack || kind == kEfxTargetTrackOutput ? GetRackChainHead(data) : ChannelRackHead(data);
}

}  // namespace

PluginInstance* GetEfxRack() { return TargetRackHead(GetEfxTargetAudioData()); }

Handle GetEfxRackChannel() {
  // Gives the channel whose chain really holds the rack on show, so that an edit by channel and
  // position meets the plug-ins the user sees. An instrument that stands in belongs to its owner's
  // channel, which is taken only when that channel's rack starts with it; otherwise the result is
  // 0. With no rack at all it is the target's own channel.
  const Handle target = GetEfxTargetAudioData();
  PluginInstance* head = TargetRackHead(target);
  if (head == nullptr || ChannelRackHead(target) == head) return target;
  // The soft synth the current track plays: its rack is its port's.
  return ChannelRackHead(head->owner) == head ? head->owner : Handle(0);
}

void FitEfxWindowToRack() {
  if (gEfxWindow == nullptr || gEfxWindow->window == 0) return;
  PluginInstance* head = GetEfxRack();
  // With an empty rack the window keeps its size.
  if (head == nullptr) return;
  int16_t width = 0, height = 0;
  EfxWindowSizeForRack(head, &width, &height);
  SetWindowClientSize(gEfxWindow->window, width, height);
}

void GetEffectsWindowFrame(int16_t frame[4]) {
  LayoutRect rect{};
  if (gEfxWindow != nullptr && gEfxWindow->port != nullptr) {
    // The caller's current port is put back after the frame has been read, so that asking for the
    // frame does not redirect drawing under way elsewhere.
    TbPort* const current = TbPortCurrentGet();
    GetWindowFrameRect(gEfxWindow->port, &rect);
    TbPortCurrentSet(current);
  }
  // The order is top, left, height, width; without a window all four are 0, which
  // SetEffectsWindowFrame ignores.
  frame[0] = rect.top, frame[1] = rect.left, frame[2] = rect.height, frame[3] = rect.width;
}

void SetEffectsWindowFrame(const int16_t frame[4]) {
  // A frame taken while the window did not exist is empty: the window
  // keeps its own rather than shrinking to nothing.
  if (gEfxWindow == nullptr || gEfxWindow->window == 0 || frame[2] <= 0 || frame[3] <= 0) return;
  // MoveWindow takes left, top, width, height, hence the crossed indices.
  MoveWindow(gEfxWindow->window, frame[1], frame[0], frame[3], frame[2], true);
  InvalidateWindowContent(gEfxWindow);
}

void ToggleEfxPower() {
  // The switch flips even with no rack to act on. With one, switching off suspends its whole
  // chain, and switching on gives the chain the head's sample rate and the engine's present block
  // size.
  gEfxPower = gEfxPower != 0 ? 0 : 1;
  PluginInstance* head = GetEfxRack();
  if (head == nullptr) return;
  if (gEfxPower != 0) SetChainSampleRateAndBlockSize(head, head->sampleRate, EngineBlockFrames());
  else SuspendChainPlugins(head);
}

void ToggleWetDryLock(PluginInstance* head) {
  if (head == nullptr) return;
  head->optionFlags ^= kInstanceOptionLockWetDry;
  // Switching the lock on sets Dry from Wet at once, cut to a whole number; switching it off
  // leaves both where they are. By the formula given at kEfxWetPerDryStep, a Wet of 8192 gives a
  // Dry of 192.
  if ((head->optionFlags & kInstanceOptionLockWetDry) != 0)
    head->dryGain = uint16_t(std::clamp(kEfxDryMaximum - head->floatToInt / kEfxWetPerDryStep, 0.0f, kEfxDryMaximum));
  gDocumentDirty = 1;
}

float GetRackFader(const PluginInstance* head, int32_t fader) {
  if (head == nullptr) return 0.0f;
  switch (fader) {
    case kEfxFaderSend: return head->intToFloat;
    case kEfxFaderDry: return float(head->dryGain);
    // Wet, and also any number that is neither Send nor Dry.
    default: return head->floatToInt;
  }
}

namespace {

void StoreRackFader(PluginInstance* head, int32_t fader, float value) {
  // Every change of a fader passes this clamp. The lock is not looked at here, so that
  // SetRackFader can store the partner fader without setting off another round. Dry is kept as a
  // whole number and loses any fraction.
  value = std::clamp(value, 0.0f, EfxFaderMaximum(fader));
  switch (fader) {
    case kEfxFaderSend: head->intToFloat = value; break;
    case kEfxFaderDry: head->dryGain = uint16_t(value); break;
    default: head->floatToInt = value; break;
  }
}

}  // namespace

void SetRackFader(PluginInstance* head, int32_t fader, float value) {
  if (head == nullptr || fader < 0 || fader >= kEfxFaderCount) return;
  const float old = GetRackFader(head, fader);
  StoreRackFader(head, fader, value);
  if ((head->optionFlags & kInstanceOptionLockWetDry) == 0 || fader == kEfxFaderSend) return;
  // The move is measured after clamping, so the partner follows only what the fader really did,
  // and as old minus new, so it goes the opposite way. Whole steps count: a move of less than 1
  // leaves the partner alone. Dry going from 200 to 190 gives 10, scaled by the two ranges: at 128
  // Wet steps for one of Dry, Wet gains 1280. Send takes no part in the lock.
  const float moved = std::trunc(old - GetRackFader(head, fader));
  const int32_t other = fader == kEfxFaderDry ? kEfxFaderWet : kEfxFaderDry;
  StoreRackFader(head, other, GetRackFader(head, other) + moved * EfxFaderMaximum(other) / EfxFaderMaximum(fader));
}

OSErr ToggleRackBypass(Handle channelData, int32_t n) {
  // The position is checked before the undoable step starts, so a wrong one is refused without
  // running it.
  if (GetNthPluginInChain(ChannelRackHead(channelData), n) == nullptr) return kErrParam;
  gRackEdit = RackEdit{channelData, n, n, noErr};
  // A step that could not be run is reported as lack of memory; otherwise the operation's own
  // status counts.
  if (RunUndoableKeepLocators(ToggleBypassOperation) == 0) return kErrMemFull;
  return gRackEdit.status;
}

OSErr SetRackParameter(PluginInstance* instance, int32_t parameter, float value) {
  // The document is marked changed only when the plug-in layer accepted the value.
  const OSErr status = SetPluginParameter(instance, parameter, value, ParameterSource::kWindow);
  if (status == noErr) gDocumentDirty = 1;
  return status;
}

OSErr SetRackParameterFromText(PluginInstance* instance, int32_t parameter, const char* text) {
  if (instance == nullptr || parameter < 0 || parameter >= instance->parameters) return kErrParam;
  char* end = nullptr;
  const float plain = std::strtof(text, &end);
  // Reading stops at the first character that does not belong to a number, so "50 %" gives 50,
  // while an end still at the start means no number was found. strtof also accepts "inf" and
  // "nan", which the second test refuses.
  if (end == text || !std::isfinite(plain)) return kErrParam;
  // The number is in the parameter's own range when the host knows it
  // (its parameter properties), else the plain 0 to 1 of every plug-in.
  return SetRackParameter(instance, parameter, std::clamp(NormalizeParameter(instance, parameter, plain), 0.0f, 1.0f));
}

void StepRackPage(PluginInstance* instance, bool forward, int32_t columns) {
  if (instance == nullptr || instance->parameters <= 0) return;
  // A page moves one column less than is shown: with 4 columns and one line, parameters 0 to 3 are
  // followed by 3 to 6, so one stays in sight. With a single column the step is still 1, or the
  // page would never move.
  const int32_t step = columns > 1 ? columns - 1 : 1;
  const int32_t first = instance->firstShownParameter + (forward ? step : -step);
  instance->firstShownParameter = std::clamp(first, 0, instance->parameters - 1);
}

OSErr MoveRackPlugin(Handle channelData, int32_t from, int32_t to) {
  const int32_t count = CountPluginChain(ChannelRackHead(channelData));
  // An empty rack has a count of 0, so every position is refused. Equal positions are a success
  // without an undoable step.
  if (from < 0 || from >= count || to < 0 || to >= count) return kErrParam;
  if (from == to) return noErr;
  gRackEdit = RackEdit{channelData, from, to, noErr};
  if (RunUndoableKeepLocators(MoveOperation) == 0) return kErrMemFull;
  return gRackEdit.status;
}

OSErr ClearRackPluginAutomation(Handle channelData, int32_t n) {
  if (GetNthPluginInChain(ChannelRackHead(channelData), n) == nullptr) return kErrParam;
  gRackEdit = RackEdit{channelData, n, n, noErr};
  // The operation sets no status, so a plug-in with no automation to clear counts as a success.
  return RunUndoableKeepLocators(ClearAutomationOperation) != 0 ? noErr : OSErr(kErrMemFull);
}

void RunRackPluginCommand(Handle channelData, int32_t n, int16_t command) {
  PluginInstance* head = ChannelRackHead(channelData);
  PluginInstance* instance = GetNthPluginInChain(head, n);
  if (instance == nullptr) return;
  switch (command) {
    case kRackCommandClear:
      // ClearEffectsRackSelection removes every marked plug-in, so this one is marked alone first;
      // other marked rows would go with it otherwise. That call works on the rack on show, so the
      // channel passed in has to be that rack's.
      SelectRackPlugin(head, n, false);
      ClearEffectsRackSelection();
      break;
    case kRackCommandClearAutomation:
      if (const OSErr status = ClearRackPluginAutomation(channelData, n); status != noErr) ShowErrorAlert(status);
      break;
    case kRackCommandMidiFilter: RunMidiFilterDialog(instance); break;
    case kRackCommandInfo: RunPluginInfoDialog(instance); break;
    case kRackCommandRecordMidi:
      // This flag is flipped in place, outside any undoable step.
      instance->optionFlags ^= kInstanceOptionRecordMidi;
      gDocumentDirty = 1;
      break;
    default: break;
  }
}

void SelectRackPlugin(PluginInstance* head, int32_t n, bool add) {
  int32_t i = 0;
  // A position that matches no row, such as -1, clears every mark when nothing is to be added;
  // HandleEfxClick uses that for a press beside the rows.
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++i) {
    if (i == n) p->optionFlags |= kInstanceOptionMarked;
    else if (!add) p->optionFlags &= ~kInstanceOptionMarked;
  }
}

void ClearEffectsRackSelection() {
  const Handle data = GetEfxRackChannel();
  // The marks are looked for first, so that clearing with nothing selected runs no undoable step.
  bool any = false;
  for (PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next)
    any = any || (p->optionFlags & kInstanceOptionMarked) != 0;
  if (!any) return;
  gRackEdit = RackEdit{data, 0, 0, noErr};
  RunUndoableKeepLocators(RemoveSelectedOperation);
  FitEfxWindowToRack();
  RedrawEfxNow();
}

namespace {

// Past the rack look's last unit, an empty one with the add mark ("+")
// where a plug-in is added.
void DrawEmptyRackUnit(PluginInstance* head, int32_t count) {
  const Rect unit = RackUnitRect(head, count);
  TbRectFrame(&unit);
  DrawStringCentered(CStringToPascal("+"), &unit, int16_t((unit.top + unit.bottom) / 2 + 4), 0);
}

// A program the plug-in changed itself (in its own editor) is taken when
// the rack is drawn again, which its display-change call asked for: the row
// then shows it, and a program its presets name the same becomes its
// current preset.
void TakePluginProgramChanges(PluginInstance* head) {
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    // Only plug-ins that announced a program change are asked for their settings. The flags are
    // read atomically and are not cleared in this function.
    if ((__atomic_load_n(&p->runFlags, __ATOMIC_RELAXED) & (kRunProgramChanged | kRunProgramDisplayChanged)) == 0)
      continue;
    PluginInstanceSettings settings{};
    SavePluginSettings(p, &settings);
    settings.programs = p->programs;
    CheckProgramChanged(p, &settings);
  }
}

}  // namespace

void DrawEfxWindow() {
  // Drawing goes to whatever port is current, so the caller has to select the window's first, as
  // RedrawEfxNow does.
  if (TbPortCurrentGet() == nullptr) return;
  DrawEmptyWindow();
  UseListFont();
  const int16_t width = EfxWindowWidth();
  const Rect header{0, 0, kEfxHeaderHeight, width};
  uint8_t fitted[256];
  TbPenMoveTo(4, Baseline(header) + 2);
  TbTextDraw(FitPStringToWidth(CStringToPascal(HeaderText().c_str()), fitted, int16_t(width - 8), false));
  TbPenMoveTo(0, int16_t(header.bottom - 1));
  TbPenLineTo(int16_t(width - 1), int16_t(header.bottom - 1));

  const Handle data = GetEfxTargetAudioData();
  PluginInstance* head = TargetRackHead(data);
  // This comes before any row is drawn, so that the rows below show the new program. A null head
  // is allowed here: the loop then has nothing to visit.
  TakePluginProgramChanges(head);
  uint8_t label[256];
  if (head == nullptr) {
    // The prompt to select a track appears only when a track target has no channel data at all; a
    // channel without plug-ins is called an empty rack.
    const bool track = gEfxTarget.kind == kEfxTargetTrack && data == 0;
    Label(kEfxLabels, track ? kEfxLabelSelectTrack : kEfxLabelEmptyRack, label);
    Rect bounds{};
    GetPortBoundsLocal(gEfxWindow->port, &bounds);
    TbTextSizeSet(kEfxPromptSize);
    DrawStringCentered(label, &bounds, int16_t((bounds.top + bounds.bottom + kEfxPromptSize / 2) / 2), 0);
    // The large prompt size would otherwise stay set in the port.
    UseListFont();
    return;
  }
  const Rect power = EfxPowerRect();
  DrawButton(power, gEfxPower != 0);
  TbPenMoveTo(int16_t(power.right + 4), int16_t(power.bottom));
  TbTextDraw(Label(kAudioLabels, kAudioLabelPower, label));
  TbPenMoveTo(int16_t(kEfxRackLeft + 2), int16_t(EfxRowsTop() - 3));
  TbTextDraw(Label(kAudioLabels, kAudioLabelBypass, label));
  DrawRoutingRow(head, width);
  for (int32_t f = 0; f < kEfxFaderCount; ++f) DrawRackFader(head, f);
  DrawButton(EfxLockRect(), (head->optionFlags & kInstanceOptionLockWetDry) != 0);
  const int16_t columns = int16_t(ParameterColumnsPerRow(width));
  int32_t n = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++n) DrawRackRow(head, p, n, columns);
  if (!RetroEfxEditor) DrawEmptyRackUnit(head, n);
}

void DrawEffectsWindow() { DrawEfxWindow(); }

// Automation moves a plug-in's knobs on the engine's thread; the idle pass
// redraws only the rows that changed since it last looked.
void UpdateEffectsWindowDisplays() {
  PluginInstance* head = GetEfxRack();
  // Leaving here, before any bits are taken, keeps the changes marked until the window can be
  // drawn.
  if (head == nullptr || !SelectEfxPort()) return;
  UseListFont();
  const int16_t columns = int16_t(ParameterColumnsPerRow(EfxWindowWidth()));
  int32_t n = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++n) {
    // The bits are taken and cleared in one atomic step, before the row is drawn. A change made on
    // another thread meanwhile sets its bit again and is drawn at the next pass; a separate read
    // and clear could lose it.
    const uint8_t changed = p->changedBits.exchange(0);
    if ((changed & kChangedRowBits) != 0) DrawRackRow(head, p, n, columns);
    // The faders show the head's levels.
    if (p != head) continue;
    if ((changed & kChangedSend) != 0) DrawRackFader(head, kEfxFaderSend);
    if ((changed & kChangedDry) != 0) DrawRackFader(head, kEfxFaderDry);
    if ((changed & kChangedWet) != 0) DrawRackFader(head, kEfxFaderWet);
  }
}

int16_t GetPluginInsertIndex(int32_t y) {
  // Finds the first row whose bottom edge lies below y. With rows from 100 to 140 and 140 to 180,
  // a y of 150 gives 1 and a y of 180 gives 2, the place after the last. Anything above the rows
  // gives 0, and so does an empty rack.
  PluginInstance* head = GetEfxRack();
  const int32_t count = CountPluginChain(head);
  for (int32_t n = 0; n < count; ++n)
    if (y < RackRowTop(head, n) + RackRowHeight(head, n)) return int16_t(n);
  return int16_t(count);
}

void ClickEffectsWindow(int16_t) { HandleEfxClick(); }

void HandleEfxClick() {
  if (gEfxWindow == nullptr || gEfxWindow->window == 0) return;
  // An open numeric entry is finished first, so that its value is in place before the press reads
  // the rack. The port is selected after that, because the local mouse position depends on it.
  CommitNumericEntry();
  if (!SelectEfxPort()) return;
  const Point point = GetEventWhereLocal();
  const Handle data = GetEfxRackChannel();
  PluginInstance* head = ChannelRackHead(data);
  const int16_t width = EfxWindowWidth();
  // The routing row is tested by itself, since its cells depend on the kind of target; the rest of
  // the window is tested only when no routing cell was hit.
  EfxHit hit = HitEfxRoutingRow(point, RoutingCells(head), width);
  if (hit.part == EfxPart::kNothing) hit = HitEffectsWindow(head, point, width);
  PluginInstance* instance = hit.row >= 0 ? GetNthPluginInChain(head, hit.row) : nullptr;
  switch (hit.part) {
    case EfxPart::kHeader:
      // The right button: the window's own menu.
      if ((gEventRecord.modifiers & kModifierControl) != 0) RunEfxContextMenu();
      else RunEfxTargetPopup();
      break;
    case EfxPart::kPower: ToggleEfxPower(); break;
    case EfxPart::kLock: ToggleWetDryLock(head); break;
    case EfxPart::kFader:
      if (head != nullptr) DragRackFader(head, hit.index);
      break;
    case EfxPart::kBypass:
      if (const OSErr status = ToggleRackBypass(data, hit.row); status != noErr) ShowErrorAlert(status);
      break;
    // The name's handler does its own redrawing, so the one at the end is skipped.
    case EfxPart::kName: HandleRackNameClick(data, head, hit.row); return;
    case EfxPart::kPreset: RunPresetPopup(instance, gEventRecord.where.h, gEventRecord.where.v); break;
    case EfxPart::kEditor: OpenPluginEditorWindow(instance); break;
    case EfxPart::kClear: RunRackPluginCommand(data, hit.row, kRackCommandClear); break;
    case EfxPart::kMidiMark: RunRackPluginCommand(data, hit.row, kRackCommandMidiFilter); break;
    case EfxPart::kInputCount:
    case EfxPart::kOutputCount:
      // What feeds the rack and what it feeds: the window's own menu.
      if ((gEventRecord.modifiers & kModifierControl) != 0) RunEfxContextMenu();
      break;
    case EfxPart::kPreviousPage:
    case EfxPart::kNextPage:
      StepRackPage(instance, hit.part == EfxPart::kNextPage, ParameterColumnsPerRow(width));
      break;
    case EfxPart::kParameter: {
      // The hit gives the parameter's number, while the cell is counted from the first one shown:
      // parameter 7 with a first of 6 is cell 1. The clamp has to match the one in DrawRackRow, or
      // the knob's rectangle would be another cell's.
      const int32_t first = std::clamp(instance->firstShownParameter, 0, instance->parameters - 1);
      const Rect cell = RackParameterCell(RackRowTop(head, hit.row), ParameterColumnsPerRow(width), hit.index - first);
      DragRackParameter(instance, hit.index, RackParameterKnob(cell));
      break;
    }
    case EfxPart::kParameterValue: {
      const int32_t first = std::clamp(instance->firstShownParameter, 0, instance->parameters - 1);
      const Rect cell = RackParameterCell(RackRowTop(head, hit.row), ParameterColumnsPerRow(width), hit.index - first);
      EditRackParameterText(instance, hit.index, RackParameterValueBand(cell));
      break;
    }
    case EfxPart::kRoutingCell:
    case EfxPart::kRoutingSelector: HandleRoutingPress(head, hit); break;
    case EfxPart::kNothing:
      // A press on no part of the window and no row takes away every mark.
      if (head != nullptr && hit.row < 0) SelectRackPlugin(head, -1, false);
      break;
    default: break;
  }
  // The other parts rely on this redraw to show what the press changed.
  RedrawEfxNow();
}

// The menu's item data is the plug-in list's index; the plug-in is set up
// and previewed in the processor's dialog first.
OSErr ApplyPluginToSelection(intptr_t identifier) {
  // The item data can be wider than a list index, so its range is checked before it is narrowed.
  if (identifier < 0 || identifier > INT32_MAX) return kErrParam;
  OSErr status = noErr;
  RunPluginEffectsProcessor(int32_t(identifier), &status);
  return status;
}

namespace {

// The tags' places in the "EFXHelpTags" list: text n is item 2n + 1.
enum EfxTag : int16_t {
  // These numbers follow the order of the texts in the list and cannot be closed up or reordered
  // here alone; the gap at 17 has to stay.
  kEfxTagHeader = 0,
  kEfxTagPower = 1,
  kEfxTagRouting = 2,
  kEfxTagMonoStereo = 3,
  kEfxTagLock = 4,
  kEfxTagFirstFader = 5,  // Send, Dry, Wet
  kEfxTagMidiMark = 8,
  kEfxTagClear = 9,
  kEfxTagInputCount = 10,
  kEfxTagOutputCount = 11,
  kEfxTagBypass = 12,
  kEfxTagPreset = 13,
  kEfxTagEditor = 14,
  kEfxTagPreviousPage = 15,
  kEfxTagNextPage = 16,
  kEfxTagName = 18,
};

}  // namespace

bool UpdateEfxHelpTag(Point local, StringPtr title, Rect* area) {
  title[0] = 0;
  PluginInstance* head = GetEfxRack();
  const int16_t width = EfxWindowWidth();
  // The hit tests run in the same order as in HandleEfxClick, so that the tag describes the part a
  // press would reach.
  EfxHit hit = HitEfxRoutingRow(local, RoutingCells(head), width);
  if (hit.part == EfxPart::kNothing) hit = HitEffectsWindow(head, local, width);
  PluginInstance* instance = hit.row >= 0 ? GetNthPluginInChain(head, hit.row) : nullptr;
  // Only the parts inside a row use this; for the others it stays 0.
  const int16_t top = hit.row >= 0 ? RackRowTop(head, hit.row) : 0;
  const int16_t cellWidth = EfxRoutingCellWidth(RoutingCells(head), width);
  int16_t tag = -1;
  switch (hit.part) {
    case EfxPart::kHeader:
      tag = kEfxTagHeader;
      *area = Rect{0, 0, kEfxHeaderHeight, width};
      break;
    case EfxPart::kPower: tag = kEfxTagPower, *area = EfxPowerRect(); break;
    case EfxPart::kLock: tag = kEfxTagLock, *area = EfxLockRect(); break;
    case EfxPart::kFader:
      // The fader's number is added to the first fader's tag, so one out of range would bring up
      // another part's text.
      if (hit.index < 0 || hit.index >= kEfxFaderCount) return false;
      tag = int16_t(kEfxTagFirstFader + hit.index), *area = EfxFaderRect(hit.index);
      break;
    case EfxPart::kRoutingCell: tag = kEfxTagRouting, *area = EfxRoutingCellRect(hit.index, cellWidth); break;
    case EfxPart::kRoutingSelector:
      tag = kEfxTagMonoStereo, *area = EfxRoutingSelectorRect(hit.index, cellWidth);
      break;
    case EfxPart::kBypass: tag = kEfxTagBypass, *area = RackBypassRect(top); break;
    case EfxPart::kPreset: tag = kEfxTagPreset, *area = RackPresetRect(top); break;
    case EfxPart::kEditor: tag = kEfxTagEditor, *area = RackEditorRect(top); break;
    case EfxPart::kClear: tag = kEfxTagClear, *area = RackClearRect(top); break;
    case EfxPart::kMidiMark: tag = kEfxTagMidiMark, *area = RackMidiMarkRect(top); break;
    case EfxPart::kInputCount: tag = kEfxTagInputCount, *area = RackInputCountRect(top); break;
    case EfxPart::kOutputCount: tag = kEfxTagOutputCount, *area = RackOutputCountRect(top); break;
    case EfxPart::kPreviousPage: tag = kEfxTagPreviousPage, *area = RackPreviousPageRect(top); break;
    case EfxPart::kNextPage:
      tag = kEfxTagNextPage, *area = RackNextPageRect(top, ParameterColumnsPerRow(width));
      break;
    case EfxPart::kName: tag = kEfxTagName, *area = RackNameRect(top); break;
    case EfxPart::kParameter:
    case EfxPart::kParameterValue: {
      // Over a knob or its value the tag is the parameter's name.
      if (instance == nullptr || hit.index < 0 || hit.index >= instance->parameters) return false;
      char name[kParameterTextSize] = {};
      GetParameterName(instance, hit.index, name);
      if (name[0] == 0) return false;
      const int32_t first = std::clamp(instance->firstShownParameter, 0, instance->parameters - 1);
      *area = RackParameterCell(top, ParameterColumnsPerRow(width), hit.index - first);
      // A Pascal string keeps its length in one byte, so no more than 255 characters are taken.
      const size_t length = std::min<size_t>(std::strlen(name), 255);
      title[0] = uint8_t(length);
      std::memcpy(title + 1, name, length);
      return true;
    }
    default: return false;
  }
  // AppendIndexedString counts from 0, so twice the tag is the item numbered 2n + 1 from 1: tag 3
  // asks for index 6, the seventh item. An empty text counts as no tag.
  AppendIndexedString(kEfxHelpTags, int16_t(2 * tag), title);
  return title[0] != 0;
}
