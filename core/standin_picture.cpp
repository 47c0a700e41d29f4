// STAND-IN(picture): the picture services until the drawing layer's picture
// calls (JPEG decoding and picture drawing) fill gPictureServices. No image
// decodes, so no add-on picture ever loads, and a classic picture draws
// nothing; a style then shows without its pictures.
#include "core/style_pictures.h"

namespace {

LoadedPicture DecodeImageStandIn(const uint8_t*, size_t, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  return 0;
}

bool DrawImageStandIn(LoadedPicture, TbPort*, const Rect*, const Rect*) { return false; }

void ReleaseImageStandIn(LoadedPicture) {}

void TbPictureDrawStandIn(Handle, const Rect*) {}

}  // namespace

PictureServices gPictureServices = {DecodeImageStandIn, DrawImageStandIn, ReleaseImageStandIn, TbPictureDrawStandIn};
