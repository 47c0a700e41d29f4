// The header band's boxes for the current track and step entry.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/pascal_strings.h"
#include "editors/current_track_sends.h"
#include "editors/editor_window_hooks.h"
#include "editors/event_dialog_hooks.h"
#include "editors/event_inserts.h"
#include "editors/event_list_rows.h"
#include "editors/header_boxes.h"
#include "editors/note_lanes.h"
#include "editors/pane_header_clicks.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/track_program_names.h"
#include "editors/value_drag.h"
#include "generators/generator_window.h"
#include "generators/keyboard_window.h"
#include "midi/clock/midi_clock.h"
#include "model/resolution.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/midi_bytes.h"
#include "model/editors_hooks.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/track_outputs.h"
#include "platform/draw/port.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/toolbox_windows.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "ui/colours.h"
#include "ui/popup_menus.h"
#include "ui/program_list_popups.h"
#include "ui/toolkit/colour_choice.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kLastNoteValueBit = kNoteValueBitCount - 1;
constexpr uint32_t kAllChannels = 0xFFFF;
constexpr uint8_t kProgramChangeStatus = 0xC0, kControllerStatus = 0xB0;
constexpr uint8_t kBankHighController = 0, kBankLowController = 32;
constexpr int32_t kBankLowBits = 7, kBankLowMask = 0x7F;
// Programs and banks: none (shown as the drag's lowest value), then their
// numbers.
constexpr int32_t kNoValue = -1, kHighestProgram = 127, kHighestBank = 16383;

// The note-length table's index of a note-value bit and back: whole,
// half... thirty-second on every third entry, the sixty-fourth last.
int16_t NoteLengthIndexOfBit(int16_t bit) {
  return bit == kLastNoteValueBit ? int16_t(kNoteLengthCount - 1) : int16_t(bit * kPlainNoteValueStep);
}
int16_t BitOfNoteLengthIndex(int16_t index) {
  return index == kNoteLengthCount - 1 ? kLastNoteValueBit : int16_t(index / kPlainNoteValueStep);
}

// A value of the track changed: the document, the editor's header and
// the track views show it.
void ShowTrackValueChanged() {
  gDocumentDirty = 1;
  gEditors.InvalidateGraphicEditor();
  gEditors.RedrawTrackViews(false);
}

void ApplyProgram(int32_t program) {
  Track* track = gCurrentTrack;
  if (track == nullptr || program > kHighestProgram) return;
  if (program < 0) {
    // None: nothing is sent or inserted, the track only forgets its program.
    track->program = kNoProgram;
    ShowTrackValueChanged();
    return;
  }
  SendToCurrentTrack(uint8_t(kProgramChangeStatus | CurrentTrackChannel()), uint8_t(program), kNoValue);
  track->program = uint8_t(program);
  if (OutputChannel* output = TrackTableOutput(track)) output->startProgram = uint8_t(program);
  InsertEventOfType(gSelectionStartTick, kInsertProgram, program, kNoSecondByte, false);
  ShowTrackValueChanged();
}

void ApplyBank(int32_t bank) {
  Track* track = gCurrentTrack;
  if (track == nullptr || bank > kHighestBank) return;
  if (bank < 0) {
    track->bankNumber = kNoValue;
    ShowTrackValueChanged();
    return;
  }
  const auto status = uint8_t(kControllerStatus | CurrentTrackChannel());
  const auto high = uint8_t(bank >> kBankLowBits), low = uint8_t(bank & kBankLowMask);
  SendToCurrentTrack(status, kBankHighController, high);
  SendToCurrentTrack(status, kBankLowController, low);
  track->bankNumber = int16_t(bank);
  InsertBankNumber(gSelectionStartTick, bank);
  ShowTrackValueChanged();
}

// The value a drag of the program or bank box has reached.
int32_t gDraggedNumber = kNoValue;
void NoteDraggedNumber(float value) {
  gDraggedNumber = int32_t(value);
  gEditors.InvalidateGraphicEditor();
}

// The programs of the plug-in a track plays as a popup at the mouse, the
// one it plays now checked; a program it cannot name shows its number from
// 1. A plug-in that claims more programs than a popup can mark shows the
// first of them. The program chosen, or -1.
int32_t RunPluginProgramPopup(PluginInstance* instrument) {
  const int32_t count = std::min<int32_t>(instrument->programs, kPopupMarkedItems);
  if (count <= 0) return -1;
  const int32_t current = GetProgram(instrument);
  ResetPopupMenu();
  for (int32_t program = 0; program < count; ++program) {
    char name[kParameterTextSize] = {};
    if (GetProgramNameIndexed(instrument, name, program) != noErr || name[0] == 0)
      std::snprintf(name, sizeof name, "%d", int(program + 1));
    AddPopupItem(CStringToPascal(name));
  }
  const bool playsOne = current >= 0 && current < count;
  if (playsOne) CheckPopupItem(int16_t(current));
  ComputePopupColumns(int16_t(count));
  POINT mouse{};
  GetCursorPos(&mouse);
  if (RunPopupMenu(int16_t(mouse.y), int16_t(mouse.x), int16_t(playsOne ? current : 0), false) == 0) return -1;
  return gPopupSelection >= 0 && gPopupSelection < count ? gPopupSelection : -1;
}

void StoreSwing(float value) {
  if (SetCurrentPageSwing(int16_t(value))) UpdateGeneratorControls();
  gEditors.InvalidateGraphicEditor();
}

// The colour of notes of the channel (0..15), chosen in the colour dialog.
void ChooseChannelColour(int32_t channel) {
  // A 16-bit component is kept as its high byte in the dialog; a byte b
  // comes back as b in both bytes.
  constexpr int32_t kByteShift = 8;
  constexpr uint16_t kByteToWord = 0x101;
  const TbRGBColor kept = SettingsRgb(channel);
  Rgb8 colour{uint8_t(kept.red >> kByteShift), uint8_t(kept.green >> kByteShift), uint8_t(kept.blue >> kByteShift)};
  const HWND owner = gGraphicEditorWindow != nullptr ? gGraphicEditorWindow->window : 0;
  if (!ChooseColorRgb(owner, &colour)) return;
  SetSettingsRgb(channel, TbRGBColor{uint16_t(colour.red * kByteToWord), uint16_t(colour.green * kByteToWord),
                                     uint16_t(colour.blue * kByteToWord)});
  gEditors.MarkEditorSlotsDirty();
  gEditors.InvalidateGraphicEditor();
}

}  // namespace

void RunNoteDurationBox(uint16_t modifiers) {
  const bool quantize = (modifiers & kModifierCommand) != 0 && gQuantizeLength != 0;
  const uint16_t set = quantize ? gQuantizeValueButtons : gNoteValueButtons;
  uint32_t checked = 0;
  int16_t current = kNoteLengthCount - 1;
  for (int16_t bit = kLastNoteValueBit; bit >= 0; --bit) {
    if ((set & (1u << bit)) == 0) continue;
    checked |= 1u << NoteLengthIndexOfBit(bit);
    current = NoteLengthIndexOfBit(bit);
  }
  const int16_t chosen = RunValuePopupInRect(kPlainNoteValueStep, false, current, checked);
  if (chosen < 0 || chosen >= kNoteLengthCount) return;
  SetNoteValueButton(BitOfNoteLengthIndex(chosen), (modifiers & kModifierShift) != 0, quantize);
  gEditors.InvalidateGraphicEditor();
}

void RunChannelBox(uint16_t modifiers) {
  Track* track = gCurrentTrack;
  if (track == nullptr) return;
  const uint8_t channel = CurrentTrackChannel();
  if ((modifiers & kModifierOption) != 0 && (gOptionBits & kOptionColorDrawing) != 0) {
    ChooseChannelColour(channel);
    return;
  }
  // Audio tracks hold no notes: their channel byte is their audio's.
  if (track->kind == kTrackKindAudio || track->audioData != 0) return;
  const int16_t chosen = RunChannelPopup(kAllChannels, channel, 0);
  if (chosen < 1 || chosen > kMidiChannelCount) return;
  track->channel = uint8_t(chosen - 1);
  track->lastChannel = track->channel;
  gCurrentChannel = track->channel;
  ShowTrackValueChanged();
}

void RunTrackProgramBox() {
  Track* track = gCurrentTrack;
  if (track == nullptr) return;
  const int32_t program = track->program <= kHighestProgram ? track->program : kNoValue;
  if (int32_t entry = -1; FindTrackProgramNames(&entry) && gEventDialogs.ChooseProgramByName != nullptr) {
    // A popup closed without a choice changes nothing.
    if (const int32_t chosen = gEventDialogs.ChooseProgramByName(entry, program); chosen >= 0) ApplyProgram(chosen);
    return;
  }
  // A track that plays a plug-in instrument offers the plug-in's own
  // programs; the plug-in is told the choice itself, so that one which
  // leaves program changes to its host follows too. A program beyond the
  // reach of a program change is only chosen in the plug-in.
  if (PluginInstance* instrument = SynthPortInstrument(GetCurrentTrackSynthPort());
      instrument != nullptr && instrument->programs > 0) {
    const int32_t chosen = RunPluginProgramPopup(instrument);
    if (chosen < 0) return;
    SetProgram(instrument, chosen);
    if (chosen <= kHighestProgram) {
      ApplyProgram(chosen);
    } else {
      ShowTrackValueChanged();
    }
    return;
  }
  gDraggedNumber = program;
  DragValueWithMouse(nullptr, float(kNoValue), float(kHighestProgram), float(program), 0, kValueDragPlain, 0,
                     NoteDraggedNumber);
  if (gDraggedNumber != program) ApplyProgram(gDraggedNumber);
}

void RunTrackBankBox(bool option) {
  Track* track = gCurrentTrack;
  if (track == nullptr) return;
  if (int32_t entry = -1; option || FindTrackProgramNames(&entry)) {
    ChooseProgramListForTrack();
    gEditors.InvalidateGraphicEditor();
    return;
  }
  const int32_t bank = std::clamp<int32_t>(track->bankNumber, kNoValue, kHighestBank);
  gDraggedNumber = bank;
  DragValueWithMouse(nullptr, float(kNoValue), float(kHighestBank), float(bank), 0, kValueDragPlain, 0,
                     NoteDraggedNumber);
  if (gDraggedNumber != bank) ApplyBank(gDraggedNumber);
}

void RunRestBox() {
  if (!PressEditorBox()) return;
  InsertStepRest();
  gEditors.InvalidateGraphicEditor();
}

void DragSwingBox() {
  TrackHiddenCursorDrag(nullptr, float(kLowestPageSwing), float(kHighestPageSwing), float(CurrentPageSwing()),
                        StoreSwing);
}
