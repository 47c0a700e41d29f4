// The Assign Slider dialog: what an output channel's knob sends when it
// moves, a MIDI controller or a System Exclusive message made from a
// template whose placeholders stand for the data value ("VV"), the channel
// ("NN") and a checksum ("SS"), with the knob's range scaled between two
// data values. The template is an event list holding one SysEx event whose
// name field carries the range and the placeholders' positions.
// User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ui_hooks.h"
#include "model/output_channel.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kAssignSliderDialog = 585;
enum AssignSliderItem : int32_t {
  kAssignControllerRadio = 3,
  kAssignSysExRadio = 4,
  kAssignControllerItem = 5,
  kAssignLowestItem = 6,
  kAssignHighestItem = 7,
  kAssignControllerArrows = 8,
  kAssignSysExItem = 9,
  kAssignControllerNameItem = 18,
  kAssignTargetItem = 19,
};

// Where the template keeps the assignment, from the SysEx event's start
// (inside its name field): the lowest and highest data value (bytes), then
// the 32-bit positions in the message of the value, channel and checksum
// placeholders (-1 none).
constexpr int32_t kSliderLowestOffset = 14, kSliderHighestOffset = 15, kSliderValuePosition = 16,
                  kSliderChannelPosition = 20, kSliderChecksumPosition = 24;

// What the caller hands over: the offsets of the template-handle slot and
// of the controller-number byte inside the target record, the label (entry
// index + 1 of "Instrument" shown after "Assign to"), the slider number n
// (bit n of the record's template flags selects SysEx) and the record.
struct SliderAssignContext {
  int32_t templateOffset;
  int32_t controllerOffset;
  int16_t labelIndex;
  int16_t sliderNumber;
  OutputChannel* target;
};
// The template flags' place in the record.
constexpr size_t kSliderFlagsOffset = offsetof(OutputChannel, bankFlags);
// The template's SysEx event: the first record of its list when it is
// one, else null.
uint8_t* SliderTemplateEvent(Handle list);
// The assignment of an output's pan knob.
SliderAssignContext PanKnobAssignContext(OutputChannel* output);

// Runs dialog 585 on the context; the button that ended it.
int32_t RunAssignSliderDialog(SliderAssignContext* context);
intptr_t AssignSliderDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes "VV", "NN", "SS" over the two hex digits of the message byte at
// each position of the dialog's SysEx text (a negative position writes
// nothing).
void MarkSysExPlaceholders(HWND dialog, int32_t vv, int32_t nn, int32_t ss);
// The name of the controller in item 5 into item 18.
void ShowControllerName(HWND dialog);
