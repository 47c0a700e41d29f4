// The picture services on the drawing layer's images: a loaded picture is a
// decoded TbImage, drawn through the current port's clip. Tests put their
// own entries into the record to see what the style pictures ask.
#include "core/hook_slots.h"
#include "ui/toolkit/style_pictures.h"

#include <algorithm>

#include "platform/draw/picture.h"
#include "platform/draw/port.h"

namespace {

LoadedPicture DecodeImage(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height) {
  TbImage* image = nullptr;
  *width = 0;
  *height = 0;
  if (TbImageDecode(bytes, size, &image) != noErr || image == nullptr) return 0;
  *width = image->width;
  *height = image->height;
  return reinterpret_cast<LoadedPicture>(image);
}

// The part of the image inside `source` (clipped to the image), as an image
// of its own; null when nothing of the image is inside.
TbImage* PartOf(const TbImage& image, const Rect& source) {
  const int32_t left = std::max<int32_t>(source.left, 0), top = std::max<int32_t>(source.top, 0);
  const int32_t right = std::min<int32_t>(source.right, image.width);
  const int32_t bottom = std::min<int32_t>(source.bottom, image.height);
  if (right <= left || bottom <= top) return nullptr;
  auto* part = new TbImage{right - left, bottom - top, {}};
  part->pixels.reserve(size_t(part->width) * size_t(part->height));
  for (int32_t y = top; y < bottom; ++y) {
    const uint32_t* row = image.pixels.data() + size_t(y) * size_t(image.width);
    part->pixels.insert(part->pixels.end(), row + left, row + right);
  }
  return part;
}

bool DrawImage(LoadedPicture picture, TbPort* port, const Rect* source, const Rect* destination) {
  const auto* image = reinterpret_cast<const TbImage*>(picture);
  if (image == nullptr || port == nullptr || destination == nullptr) return false;
  const bool whole = source == nullptr || (source->left <= 0 && source->top <= 0 && source->right >= image->width &&
                                           source->bottom >= image->height);
  TbImage* part = whole ? nullptr : PartOf(*image, *source);
  if (!whole && part == nullptr) return false;
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(port);
  TbImagePlot(destination, whole ? image : part);
  TbPortCurrentSet(saved);
  TbImageDispose(part);
  return true;
}

void ReleaseImage(LoadedPicture picture) { TbImageDispose(reinterpret_cast<TbImage*>(picture)); }

void DrawClassicPicture(Handle picture, const Rect* rect) { TbPictureDraw(picture, rect); }


constexpr auto kPictureServicesSlots = [](auto&& slot) {
  slot("DecodeImage", &PictureServices::DecodeImage, DecodeImage);
  slot("DrawImage", &PictureServices::DrawImage, DrawImage);
  slot("ReleaseImage", &PictureServices::ReleaseImage, ReleaseImage);
  slot("TbPictureDraw", &PictureServices::TbPictureDraw, DrawClassicPicture);
};
static_assert(ListsEverySlotOnce<PictureServices>(kPictureServicesSlots));

}  // namespace

PictureServices gPictureServices = RecordBySlotName<PictureServices>(kPictureServicesSlots);
