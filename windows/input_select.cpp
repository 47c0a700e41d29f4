// The input selection of the keyboard window. The first input destination
// is the one recording and the keyboard window listen to; its thru settings
// are read by the input threads, which see either the old or the new port.
#include "windows/input_select.h"

#include "core/win32_helpers.h"
#include "midi/input/input_queues.h"
#include "midi/ports/port_table.h"
#include "ui/drawing_ports.h"
#include "ui/popup_menus.h"

namespace {

constexpr int32_t kDefaultThruPortIndex = 10;  // port number 11
constexpr int32_t kMostPorts = 64;

// The lowest channel of the mask, or the channel when the mask carries it.
uint8_t ChannelInMask(uint8_t channel, uint16_t mask) {
  if (channel >= kThruChannelKept || mask == 0 || (mask & (1u << channel)) != 0) return channel;
  uint8_t first = 0;
  while ((mask & (1u << first)) == 0) ++first;
  return first;
}

}  // namespace

void ChooseInputChannel() {
  MidiInputQueue* first = gMidiInputList;
  if (first == nullptr) return;
  PlaceScratchRectAtMouse();
  const int16_t current = first->thru.forcedChannel < kThruChannelKept ? first->thru.forcedChannel : 0;
  const int16_t chosen = RunChannelPopup(0xFFFF, current, 0);
  if (chosen < 1 || chosen > 16) return;
  first->thru.forcedChannel = uint8_t(chosen - 1);
  first->inputFlags |= kInputThruOn;
}

void EditInputThru() {
  MidiInputQueue* first = gMidiInputList;
  if (first == nullptr) return;
  const int32_t present = first->thru.send != nullptr ? first->thru.port : kDefaultThruPortIndex;
  ResetPopupMenu();
  const int32_t count = CountMenuPorts(kMostPorts);
  int16_t initial = 0;
  for (int32_t n = 0; n < count; ++n) {
    const int32_t index = NthMenuPort(n);
    AddPopupItem(GetPortName(index + 1));
    if (index == present) initial = int16_t(n);
  }
  if (count == 0) return;
  CheckPopupItem(initial);
  PlaceScratchRectAtMouse();
  ConvertScratchRectToScreen();
  if (RunPopupMenu(gScratchRect.top, gScratchRect.left, initial, false) == 0) return;
  const int32_t index = NthMenuPort(gPopupSelection);
  int16_t id = 0;
  uint16_t mask = 0;
  GetPortIdAndChannelMask(index, &id, &mask);
  ThruSettings& thru = first->thru;
  thru.port = uint8_t(index);
  thru.throughOutput = false;
  thru.forcedChannel = ChannelInMask(thru.forcedChannel, mask);
  thru.send = SendShortToPortIndex;
  first->inputFlags |= kInputThruOn;
}

void ClickInputSelect(Point where, const Rect& area) {
  if (where.h < area.left || where.h >= area.right || where.v < area.top || where.v >= area.bottom) return;
  if (where.h < area.left + (area.right - area.left) / 2) {
    ChooseInputChannel();
  } else {
    EditInputThru();
  }
}
