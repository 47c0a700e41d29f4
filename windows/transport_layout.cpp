// The fixed positions fit the window of the default transport width (485
// by 71): the tempo and meter column at the left with the tempo slider at
// its foot, the two counters one
// above the other (wide enough for their texts in the fallback faces) with
// the position bar beside them and the six buttons below, the cue buttons,
// loop switches and MIDI-thru field beside them and the popups and switches
// at the right.
#include "windows/transport_layout.h"

#include "core/win32_helpers.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"
#include "ui/toolkit/style_pictures.h"

namespace {

constexpr Rect kFixedRects[kTransportItemCount] = {
    {44, 82, 68, 114},   {44, 116, 68, 148},  {44, 150, 68, 182},  // play, stop, record
    {44, 184, 68, 216},  {44, 218, 68, 250},  {44, 252, 68, 284},  // return, cue, fast forward
    {53, 295, 67, 299},  {53, 308, 67, 312},  {53, 321, 67, 325},  {53, 334, 67, 338},  // cue buttons
    {4, 401, 17, 480},    // sync popup
    {22, 401, 35, 480},   // count-off popup
    {38, 343, 70, 392},   // MIDI thru
    {14, 292, 19, 297},   // record loop
    {26, 292, 31, 297},   // cue loop
    {40, 293, 47, 333},   // set-cue mode
    {62, 71, 70, 79},     // tempo door
    {1, 20, 35, 76},      // meter display
    {27, 71, 35, 79},     // meter door
    {38, 50, 50, 76},     // tempo display
    {42, 401, 64, 436},   // punch
    {42, 443, 64, 478},   // metronome
    {1, 82, 21, 220},     // bar:beat:clock
    {22, 82, 42, 220},    // time code
    {19, 224, 25, 288},   // position bar
    {0, 0, 0, 0},         // key: drawn as accidentals
    {4, 22, 34, 36},      // meter figures
    {50, 22, 63, 58},     // tempo readout
    {64, 4, 70, 68},      // tempo slider, under the readout and its arrows
    {50, 1, 63, 14},      // tempo down
    {50, 60, 63, 73},     // tempo up
};

// The style's rectangle at the offset, when it gives a non-empty one.
bool NonEmptyStyleRect(uint16_t offset, Rect* out) {
  const Rect r = StyleRect(offset);
  if (r.bottom <= r.top || r.right <= r.left) return false;
  *out = r;
  return true;
}

}  // namespace

Rect GetTransportItemRect(int16_t item) {
  if (item < 0 || item >= kTransportItemCount) return Rect{0, 0, 0, 0};
  Rect r = kFixedRects[item];
  switch (item) {
    case kTransportItemPositionCounter: NonEmptyStyleRect(kStylePositionCounterRect, &r); break;
    case kTransportItemTimeCounter: NonEmptyStyleRect(kStyleTimeCounterRect, &r); break;
    case kTransportItemPositionBar: NonEmptyStyleRect(kStylePositionBarRect, &r); break;
    default: break;
  }
  return r;
}

TransportPictureIds GetTransportPictureIds() {
  if (gScreenDepth < 3) return {kFixedTransportBackground, kFixedTransportOnPicture};
  TransportPictureIds ids{GetStyleWord(kStyleTransportBackground), GetStyleWord(kStyleTransportOnPicture)};
  if (ids.background != 0 && ids.on != 0) return ids;
  // Ids of ten times the scheme's do not fit in 16 bits from 3277 on.
  constexpr int16_t kLastSchemeWithPictures = 3276;
  if (const int16_t scheme = GetStyleWord(kStyleColorTableId); scheme > 0 && scheme <= kLastSchemeWithPictures) {
    const TransportPictureIds own{int16_t(scheme * 10 + 1), int16_t(scheme * 10 + 2)};
    if (GetStylePicture(own.background) != 0 && GetStylePicture(own.on) != 0) return own;
  }
  return {kFixedTransportBackground, kFixedTransportOnPicture};
}

Rect GetTransportThruRect() { return GetTransportItemRect(kTransportItemThruField); }

int16_t GetTempoColumnPosition() { return kFixedRects[kTransportItemMeterDisplay].right; }
