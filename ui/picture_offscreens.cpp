// A copy maps the offscreen's black to the backdrop colour, so that one
// rendering serves every scheme's backdrop colour.
#include "ui/picture_offscreens.h"

#include <cstring>

#include "ui/toolkit/style_pictures.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/picture.h"
#include "platform/draw/rect.h"
#include "platform/memory.h"
#include "ui/colours.h"

namespace {

constexpr int32_t kMarkerMinBytes = 4;

}  // namespace

bool IsBigEndianPicture(Handle picture) {
  if (picture == 0) return true;
  int32_t size = 0;
  const void* bytes = TbHandleDerefSized(picture, &size);
  // A block that is unreadable or too short for the tag counts as classic, so GetPictureBounds
  // leaves it to the frame reader, whose error it reports as a bad format.
  if (bytes == nullptr || size < kMarkerMinBytes) return true;
  uint32_t tag = 0;
  std::memcpy(&tag, bytes, sizeof tag);
  return tag != kAddOnPictureTag;
}

OSErr GetPictureBounds(Handle picture, Rect* out, bool bigEndian) {
  if (picture == 0) {
    // Top and bottom both 0 give no height, whatever right still holds.
    out->top = out->left = out->bottom = 0;
    return noErr;
  }
  if (bigEndian) {
    Rect frame{0, 0, 0, 0};
    if (const OSErr err = TbPictureFrameGet(picture, &frame); err != noErr) {
      out->top = out->left = out->bottom = 0;
      return kErrResourceBadFormat;
    }
    *out = frame;
    return noErr;
  }
  // A marker has no frame of its own, so the rectangle is built at the origin: height 32 and width
  // 200 give bottom 32 and right 200.
  const StylePictureState state = StylePictureStateOf(picture);
  *out = Rect{0, 0, int16_t(state.height), int16_t(state.width)};
  return noErr;
}

OSErr GetPictureBoundsAuto(Handle picture, Rect* out) {
  return GetPictureBounds(picture, out, IsBigEndianPicture(picture));
}

OSErr RenderPictureOffscreen(TbPort** slot, Rect* boundsOut, int16_t id) {
  const Handle picture = TbPictureGet(id);
  if (picture == 0) return kErrResNotFound;
  Rect bounds{0, 0, 0, 0};
  if (GetPictureBounds(picture, &bounds, true) != noErr) return kErrResourceBadFormat;
  *boundsOut = bounds;
  // An offscreen with the same bounds is drawn over; any other is replaced, because
  // CopyOffscreenToPort takes its portRect as the whole picture.
  if (*slot != nullptr && !TbRectEqual(&(*slot)->portRect, &bounds)) {
    TbOffscreenDispose(*slot);
    *slot = nullptr;
  }
  if (*slot == nullptr) {
    if (const OSErr err = TbOffscreenNew(slot, 0, &bounds); err != noErr) return err;
  }
  TbPortCurrentSet(*slot);
  DrawPictureGuarded(picture, &bounds);
  TbPictureDispose(picture);
  return noErr;
}

void CopyOffscreenToPort(TbPort* offscreen, const Rect* destination) {
  // The null test is needed here, since portRect is read before CopyOffscreenPart can make its
  // own.
  if (offscreen != nullptr) CopyOffscreenPart(offscreen, &offscreen->portRect, destination, nullptr);
}

void CopyOffscreenPart(TbPort* offscreen, const Rect* source, const Rect* destination, const TbRegion* mask) {
  // RenderPictureOffscreen leaves the offscreen current, so the caller must make its own port
  // current again first, or the copy would go to the offscreen itself.
  TbPort* const port = TbPortCurrentGet();
  if (offscreen == nullptr || port == nullptr) return;
  // A copy colours the source's black and white with the port's colours.
  TbRGBColor fore, back;
  TbColorForeGet(&fore);
  TbColorBackGet(&back);
  TbColorForeSet(&gBackdropColor);
  TbColorBackSet(&gWhiteColor);
  TbBitsCopy(offscreen, port, source, destination, kTbModeSrcCopy, mask);
  TbColorForeSet(&fore);
  TbColorBackSet(&back);
}
