// The window is painted from two pictures rendered once per scheme: the
// background with every control off, and the "on" picture, copied into the
// rectangles of the controls that are active. Text fields, doors, switches,
// cue lights and counters are drawn over them.
#include "windows/transport_painting.h"

#include <cstring>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "editors/beat_indicator.h"
#include "editors/scheme_drawing.h"
#include "midi/ports/port_table.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/windows_hooks.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/rect.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/text.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colours.h"
#include "ui/colour_hooks.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_fonts.h"
#include "ui/drawing_ports.h"
#include "ui/picture_offscreens.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_counters.h"
#include "windows/transport_tempo.h"
#include "windows/transport_window.h"

// Paints the window in layers. DrawTransportBackground lays the off picture and copies the "on"
// picture through a region gathered from the lit state bits; DrawTransportWindow then adds doors,
// fields, loop switches, cue lights, counters and the tempo slider. The smaller redraw routines
// first put the ground of an item back, since the drawing helpers only add lit looks and text and
// never erase. gScratchRect is a shared argument: it tells DrawTransportBackdrop and
// DrawTransportFieldText where to work, so routines called from outside the paint often save and
// restore it. What is lit comes from gTransportRequest, gEngineEvents, gLocatorMask and
// gTransportDoors.
uint8_t gTransportDoors = 0;

namespace {

constexpr int16_t kCountOffEntry = 15;  // entries 16 to 18, counted from 0
constexpr int16_t kMiscAllChannels = 83;        // "all"
constexpr int16_t kMiscMulti = 97;      // "Multi"
constexpr int16_t kStatusBackground = 2;
constexpr int16_t kPanelBackground = 32;
constexpr int16_t kSwitchBackground = 3;
constexpr int16_t kFieldText = 52;
constexpr int16_t kThruChannelOffset = 15;
constexpr int16_t kStatusBits = 7;
constexpr uint8_t kPunchBit = 6;
constexpr uint8_t kPunchStandIn = 2;  // the style's mask bit that stands for the punch bit
constexpr int16_t kCueLights = 4;

// The status drawn by the last UpdateTransportStatus.
uint8_t gLastStatus = 0;

// The item that shows state bit b.
int16_t StatusItem(int16_t bit) { return bit == kPunchBit ? int16_t(kTransportItemPunch) : bit; }

// A set bit in the style's mask means there is no "on" look. Bit 6 is looked up as bit 2, so a
// mask of 0x04 answers false for both of them.
bool HasOnLook(int16_t bit) {
  const uint8_t mask = GetStyleByte(kStyleTransportNoOnLook);
  return (mask & (1u << (bit == kPunchBit ? kPunchStandIn : bit))) == 0;
}

// Copies the "on" picture into the region (the port's coordinates),
// within the clip.
void DrawOnLookThrough(const TbRegion* region) {
  // Source and destination are the same rectangle, so each pixel keeps its coordinates and the
  // region alone decides what shows. Without an "on" picture nothing is drawn; callers that need
  // another lit look test for that themselves.
  if (gTransportOnLook == nullptr || TbRegionIsEmpty(region)) return;
  CopyOffscreenPart(gTransportOnLook, &gTransportOnLook->portRect, &gTransportOnLook->portRect, region);
}

void DrawOnLookInRect(const Rect& rect) {
  TbRegion* region = TbRegionNew();
  TbRegionSetRect(region, &rect);
  DrawOnLookThrough(region);
  TbRegionDispose(region);
}

// The text centred in gScratchRect on the counter font's middle line.
void DrawTransportFieldText(ConstStringPtr text, bool shadowed) {
  // The font must be set before the call, because the centring measures with the current one. With
  // a field from 10 to 60 across, left becomes 11 and right 58; a text 20 wide then starts at (11
  // + 58 - 20) / 2 = 24.
  Rect field = gScratchRect;
  field.left += 1;
  field.bottom -= (gDrawFlags & kDrawFlagAltLayout) != 0 ? 2 : 1;
  field.right -= 2;
  TbClipRectSet(&field);
  TbFontInfo info{};
  TbFontInfoGet(&info);
  const auto x = int16_t((field.left + field.right - TbTextWidth(text)) / 2);
  const auto y = int16_t((field.top + field.bottom + info.ascent - info.descent) / 2);
  TbPenMoveTo(x, y);
  DrawShadowedText(text, shadowed);
  // Widens the clip from the field to the window again, so a narrower clip set by the caller does
  // not outlast this call.
  ClipToTransportWindow();
}

void DrawLoopSwitches() {
  SetSchemeBackColor(kSwitchBackground);
  const int16_t items[] = {kTransportItemRecordLoop, kTransportItemCueLoop};
  const uint8_t bits[] = {kEngineLoopRecording, kEngineCueCycling};
  for (int i = 0; i < 2; ++i) {
    // A switch that is off draws nothing; its off look must already be there from the backdrop.
    if ((gEngineEvents.load() & bits[i]) == 0) continue;
    const Rect rect = GetTransportItemRect(items[i]);
    if (gTransportOnLook != nullptr) {
      DrawOnLookInRect(rect);
    } else {
      TbRectPaint(&rect);
    }
  }
}

void DrawSyncField() {
  Str255 text;
  gScratchRect = GetTransportItemRect(kTransportItemSyncPopup);
  TransportSyncText(gSyncMode.load(), text);
  DrawTransportFieldText(text, true);
}

void DrawCountOffField() {
  const int16_t countOff = int16_t(gCountOffMode & kCountOffMask);
  // The masked bits can hold a value with no text of its own; from 3 on the field stays as the
  // backdrop left it.
  if (countOff >= kCountOffModes) return;
  Str255 text;
  gScratchRect = GetTransportItemRect(kTransportItemCountOffPopup);
  TransportCountOffText(countOff, text);
  DrawTransportFieldText(text, true);
}

// The punch switch lit with its state bit, when it has an "on" look.
void DrawPunchSwitch() {
  // Needed when the punch item is redrawn alone. In a whole paint DrawTransportBackground lights
  // it along with the other state bits.
  if (TransportRequestHas(kTransportPunch) && HasOnLook(kPunchBit))
    DrawOnLookInRect(GetTransportItemRect(kTransportItemPunch));
}

}  // namespace

void RedrawTransportSyncField() { RedrawTransportItem(kTransportItemSyncPopup); }

Rect GetTransportPopupRect(int16_t popup) {
  return GetTransportItemRect(int16_t(popup == 0 ? kTransportItemSyncPopup : kTransportItemCountOffPopup));
}

void GetTransportCounterRect(int16_t counter) {
  gScratchRect =
      GetTransportItemRect(int16_t(counter == 0 ? kTransportItemPositionCounter : kTransportItemTimeCounter));
}

Rect GetTransportStatusRect(bool) {
  // Starts from item 0 and grows the rectangle in place, so the result also covers the gaps
  // between the buttons.
  Rect status = GetTransportItemRect(0);
  for (int16_t i = 1; i < kTransportItemButtonCount; ++i) {
    const Rect r = GetTransportItemRect(i);
    TbRectUnion(&status, &r, &status);
  }
  return status;
}

void TransportSyncText(int16_t mode, StringPtr out) {
  // A Pascal string keeps its length in byte 0. The text is appended, so the length has to be
  // cleared first.
  out[0] = 0;
  AppendIndexedString(kTransportStrings, mode, out);
}

void TransportCountOffText(int16_t mode, StringPtr out) {
  out[0] = 0;
  // The check keeps a mode outside 0 to 2 from picking an unrelated entry of the list; out is
  // already empty by then. Mode 2 asks for index 15 + 2 = 17.
  if (mode >= 0 && mode < kCountOffModes) AppendIndexedString(kTransportStrings, int16_t(kCountOffEntry + mode), out);
}

// A port "Out" with channel 4 gives "Out-5" in out and "5" in channelOut. With multi set, out is
// the "Multi" text and channelOut comes back empty, so a caller can tell that there is no second
// line.
void FormatThruFieldText(StringPtr out, ConstStringPtr portName, int16_t channel, bool multi, StringPtr channelOut) {
  Str255 channelText;
  if (channel >= 16) {
    GetMiscString(kMiscAllChannels, channelText);
  } else {
    TbNumberToString(channel + 1, channelText);
  }
  if (multi) {
    GetMiscString(kMiscMulti, out);
    channelText[0] = 0;
  } else {
    // One more than the length, so that the length byte is copied with the characters.
    std::memcpy(out, portName, size_t(portName[0]) + 1);
    const uint8_t dash[] = {1, '-'};
    AppendPString(out, dash);
    AppendPString(out, channelText);
  }
  if (channelOut != nullptr) std::memcpy(channelOut, channelText, size_t(channelText[0]) + 1);
}

void DrawThruField(int16_t) {
  if (gCurrentTrack == nullptr) return;
  Str255 port, text, channel;
  const ConstStringPtr name = GetPortName(gCurrentTrack->outputPort);
  std::memcpy(port, name, size_t(name[0]) + 1);
  // The mask keeps the low five bits, 0 to 31, so that values from 16 up still reach the "all"
  // case.
  FormatThruFieldText(text, port, int16_t(gCurrentTrack->channel & 0x1F), gCurrentTrack->outputCount > 1, channel);
  const Rect field = GetTransportThruRect();
  gScratchRect = field;
  // Several outputs need one centred line, which DrawTransportFieldText places by gScratchRect. A
  // single port is drawn from its two parts instead of the joined text.
  if (gCurrentTrack->outputCount > 1) {
    DrawTransportFieldText(text, true);
    return;
  }
  // The port's name at the left, the channel under it from 15 pixels in.
  TbClipRectSet(&field);
  TbFontInfo info{};
  TbFontInfoGet(&info);
  // With an ascent of 9 and a descent of 3 a line is 12 high, so the baselines lie 9 and 21 below
  // the field's top.
  const auto line = int16_t(info.ascent + info.descent);
  TbPenMoveTo(int16_t(field.left + 1), int16_t(field.top + info.ascent));
  DrawShadowedText(port, true);
  TbPenMoveTo(int16_t(field.left + kThruChannelOffset), int16_t(field.top + line + info.ascent));
  DrawShadowedText(channel, true);
  ClipToTransportWindow();
}

void DrawTransportPopups() {
  // The font comes first, because both fields centre their text by its measurements.
  SetCounterFont();
  DrawSyncField();
  DrawCountOffField();
}

// Paints into the current port, so the caller must have made the Transport's port current. It
// leaves gScratchRect at the whole port rectangle.
void DrawTransportBackground() {
  TbPort* const port = TbPortCurrentGet();
  if (port == nullptr) return;
  gScratchRect = port->portRect;
  DrawTransportBackdrop();
  const uint8_t state = uint8_t(gTransportRequest.load());
  // Only bits 0 to 6 have items here (mask 0x7F). With none of them set the off picture is already
  // the whole result.
  if ((state & ((1u << kStatusBits) - 1)) == 0) return;
  TbRegion* on = TbRegionNew();
  TbRegion* item = TbRegionNew();
  // The lit rectangles are gathered into one region so that a single copy lights them all. State
  // 0x41, for example, joins the items of bit 0 and bit 6.
  for (int16_t bit = 0; bit < kStatusBits; ++bit) {
    if ((state & (1u << bit)) == 0 || !HasOnLook(bit)) continue;
    // The beat's flash shows the Record button off.
    if (bit == kTransportButtonRecord && gBeatIndicatorLit) continue;
    const Rect r = GetTransportItemRect(StatusItem(bit));
    TbRegionSetRect(item, &r);
    TbRegionUnion(on, item, on);
  }
  // Keeps the copy inside the port's clip; UpdateTransportStatus relies on the clip to confine the
  // repaint to the buttons.
  TbRegionIntersect(on, port->clip, on);
  DrawOnLookThrough(on);
  TbRegionDispose(item);
  TbRegionDispose(on);
}

// Copies the "on" picture over the whole button area, whatever the state bits say.
void DrawTransportStatusPart() { DrawOnLookInRect(GetTransportStatusRect(false)); }

void DrawTransportDoor(int16_t door) {
  const Rect rect = GetTransportItemRect(door == 0 ? kTransportItemTempoDoor : kTransportItemMeterDoor);
  if (gTransportOnLook != nullptr) {
    DrawOnLookInRect(rect);
  } else {
    // HiliteScratchRect takes its rectangle from gScratchRect, which keeps the door's rectangle
    // afterwards.
    gScratchRect = rect;
    HiliteScratchRect();
  }
}

void DrawCueLights() {
  for (int16_t i = 0; i < kCueLights; ++i) {
    if ((gLocatorMask & (1u << i)) == 0) continue;
    // Bit i maps to the item i places after the first cue button, so the four cue items must stay
    // consecutive in the layout.
    Rect light = GetTransportItemRect(int16_t(kTransportItemCueButton + i));
    if (gTransportOnLook != nullptr) {
      DrawOnLookInRect(light);
    } else {
      TbRectInset(&light, 1, 1);
      TbRectFill(&light, &kTbPatternLightGray);
    }
  }
  if ((gLocatorMask & kLocatorRecallMark) != 0) {
    const Rect mode = GetTransportItemRect(kTransportItemSetCueMode);
    if (gTransportOnLook != nullptr) {
      DrawOnLookInRect(mode);
    } else {
      TbRoundRectInvert(&mode, 6, 6);
    }
  }
}

void RedrawTransportLocators(uint8_t mask) {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  // The port and gScratchRect are both changed below, and the caller may be in the middle of using
  // them.
  TbPort* const savedPort = TbPortCurrentGet();
  const Rect savedRect = gScratchRect;
  ClipToTransportWindow();
  // The items back to their off look, then the lit ones over them.
  for (int16_t bit = 0; bit <= kCueLights; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    gScratchRect = GetTransportItemRect(int16_t(bit < kCueLights ? kTransportItemCueButton + bit
                                                                 : kTransportItemSetCueMode));
    DrawTransportBackdrop();
  }
  DrawCueLights();
  TbPortFlush(gTransportWindow->port);
  gScratchRect = savedRect;
  TbPortCurrentSet(savedPort);
}

void RedrawTransportCounterArea() {
  GetTransportCounterRect(0);
  // The counter's rectangle arrives in gScratchRect, so the first one must be copied before the
  // second call overwrites it.
  Rect both = gScratchRect;
  GetTransportCounterRect(1);
  TbRectUnion(&both, &gScratchRect, &both);
  InvalidatePortRect(&both);
}

void DrawTransportWindow() {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  ClipToTransportWindow();
  // The background has to come first, since it covers the whole port and would wipe out anything
  // drawn earlier.
  DrawTransportBackground();
  SetSchemeBackColor(kPanelBackground);
  if ((gTransportDoors & kTempoDoorOpen) != 0) DrawTransportDoor(0);
  if ((gTransportDoors & kMeterDoorOpen) != 0) DrawTransportDoor(1);
  SetCounterFont();
  SetSchemeForeColor(kFieldText);
  DrawTransportPopups();
  DrawThruField(0);
  DrawLoopSwitches();
  SetSchemeBackColor(kStatusBackground);
  DrawCueLights();
  SetSchemeForeColor(kFieldText);
  DrawTransportCounters(true);
  DrawTempoSlider();
  SetCounterFont();
}

void RedrawTransportItem(int16_t item) {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  TbPort* const savedPort = TbPortCurrentGet();
  const Rect savedRect = gScratchRect;
  ClipToTransportWindow();
  const Rect rect = GetTransportItemRect(item);
  SetSchemeBackColor(kPanelBackground);
  // The panel colour goes down before the backdrop, so old text is gone even where the style has
  // no backdrop picture.
  TbRectErase(&rect);
  gScratchRect = rect;
  DrawTransportBackdrop();
  TbClipRectSet(&rect);
  SetCounterFont();
  SetSchemeForeColor(kFieldText);
  switch (item) {
    case kTransportItemSyncPopup: DrawSyncField(); break;
    case kTransportItemCountOffPopup: DrawCountOffField(); break;
    case kTransportItemRecordLoop:
    case kTransportItemCueLoop: DrawLoopSwitches(); break;
    case kTransportItemPunch: DrawPunchSwitch(); break;
    default: break;
  }
  TbPortFlush(gTransportWindow->port);
  ClipToTransportWindow();
  // Leaves background colour 2 behind, the same resting state as after PaintTransportWindow and
  // UpdateTransportStatus.
  SetSchemeBackColor(kStatusBackground);
  gScratchRect = savedRect;
  TbPortCurrentSet(savedPort);
}

void PaintTransportWindow() {
  DrawTransportWindow();
  // Drawing the window changes the clip, the colours and the font; these calls bring back the
  // state later drawing starts from.
  ClipToTransportWindow();
  SetSchemeBackColor(kStatusBackground);
  SetCounterFont();
}

void RefreshTransportPart() {
  // Tested in this order because each check depends on the one before it. A hidden window costs no
  // counter work.
  if (gTransportWindow == nullptr || gTransportWindow->window == 0 || !IsWindowVisible(gTransportWindow->window))
    return;
  RefreshTransportCounters();
}

void UpdateTransportStatus() {
  const auto state = uint8_t(gTransportRequest.load());
  // gLastStatus is stored only after these checks, so a change that arrives while there is no
  // window stays pending and is drawn by a later call.
  if (state == gLastStatus || gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  gLastStatus = state;
  const Rect savedRect = gScratchRect;
  ClipToTransportWindow();
  const Rect status = GetTransportStatusRect(false);
  // DrawTransportBackground paints the whole port; this clip limits it to the buttons and leaves
  // fields and counters untouched.
  TbClipRectSet(&status);
  DrawTransportBackground();
  gScratchRect = savedRect;
  TbPortFlush(gTransportWindow->port);
  ClipToTransportWindow();
  SetSchemeBackColor(kStatusBackground);
}

// The flash changes gBeatIndicatorLit and not the state bits, so UpdateTransportStatus would see
// no difference. The paint that follows the invalidation reads the flag in
// DrawTransportBackground.
void InvalidateTransportRecordButton() {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  TbPort* const savedPort = TbPortCurrentGet();
  SetPortToTransport();
  const Rect button = GetTransportItemRect(kTransportButtonRecord);
  InvalidatePortRect(&button);
  TbPortCurrentSet(savedPort);
}

void RedrawTransportKeepingRect() {
  if (gTransportWindow == nullptr || gTransportWindow->port == nullptr) return;
  TbPort* const savedPort = TbPortCurrentGet();
  const Rect savedRect = gScratchRect;
  SetPortToTransport();
  // Only the area is marked here; the text is drawn by DrawThruField in the next paint.
  const Rect thru = GetTransportThruRect();
  InvalidatePortRect(&thru);
  gScratchRect = savedRect;
  TbPortCurrentSet(savedPort);
}
