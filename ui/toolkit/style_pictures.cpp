// A marker resource only names an add-on picture; everything learnt by
// loading it stays in this module's table, keyed by the marker's resource
// id, so that the resource's bytes are never changed by drawing: nothing is
// marked changed, nothing is written back into the add-on file or into the
// program's own resources, and a file written by an older run whose marker
// carried a cache is read as not loaded.
#include "ui/toolkit/style_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/program_folders.h"
#include "platform/draw/picture.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_records.h"

// Resolves picture ids to handles and draws them, from classic picture resources or from decoded
// image files. GetStylePicture chooses the handle and loads a marker's image on demand;
// DrawPictureGuarded and DrawStylePicture later look the marker up in the table and pass its image
// through Draw to DrawImage. The table owns those images: Load fills an entry and Release frees
// it. Entries are keyed by resource id alone, so ReleaseStylePictures has to run when
// gAddOnResFile is switched, or the old file's images would answer for the new markers.
// DrawPictureFileAt bypasses the table and frees its own image.
ResFileRef gAddOnResFile = -1;
std::mutex gPictureLock;

namespace {

constexpr int32_t kPicturePathSize = 260;

// The TbImage passes to the caller as an integer and has to be given to ReleaseImage. The size is
// zeroed first, so a failed decode reports 0 by 0.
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
  // Right and bottom are exclusive: a source from -10 to 50 on an image 40 wide keeps columns 0 to
  // 39.
  const int32_t left = std::max<int32_t>(source.left, 0), top = std::max<int32_t>(source.top, 0);
  const int32_t right = std::min<int32_t>(source.right, image.width);
  const int32_t bottom = std::min<int32_t>(source.bottom, image.height);
  if (right <= left || bottom <= top) return nullptr;
  auto* part = new TbImage{right - left, bottom - top, {}};
  part->pixels.reserve(size_t(part->width) * size_t(part->height));
  for (int32_t y = top; y < bottom; ++y) {
    // Rows lie one after another, image.width pixels each; widening before the multiplication
    // keeps the offset of a large image from overflowing 32 bits.
    const uint32_t* row = image.pixels.data() + size_t(y) * size_t(image.width);
    part->pixels.insert(part->pixels.end(), row + left, row + right);
  }
  return part;
}

bool DrawImage(LoadedPicture picture, TbPort* port, const Rect* source, const Rect* destination) {
  const auto* image = reinterpret_cast<const TbImage*>(picture);
  if (image == nullptr || port == nullptr || destination == nullptr) return false;
  // A source that covers the image is drawn from the original, which saves copying its pixels.
  const bool whole = source == nullptr || (source->left <= 0 && source->top <= 0 && source->right >= image->width &&
                                           source->bottom >= image->height);
  TbImage* part = whole ? nullptr : PartOf(*image, *source);
  if (!whole && part == nullptr) return false;
  // TbImagePlot takes no port, so the wanted one is made current for the call and the caller's is
  // put back.
  TbPort* saved = TbPortCurrentGet();
  TbPortCurrentSet(port);
  TbImagePlot(destination, whole ? image : part);
  TbPortCurrentSet(saved);
  // Frees the cut-out copy; the picture itself still belongs to the caller.
  TbImageDispose(part);
  return true;
}

void ReleaseImage(LoadedPicture picture) { TbImageDispose(reinterpret_cast<TbImage*>(picture)); }


// A map keeps its entries in place when others are added, so a pointer from EntryOf holds until
// ReleaseStylePictures clears the table.
std::map<int16_t, StylePictureState>& LoadedMarkers() {
  static std::map<int16_t, StylePictureState> table;
  return table;
}

// Judges by the bytes, not the resource type: a null handle or data that does not parse is no
// marker. MarkerKey adds the type check.
bool IsMarker(Handle resource) {
  int32_t size = 0;
  const void* data = resource != 0 ? TbHandleDerefSized(resource, &size) : nullptr;
  StylePictureMarker marker;
  return data != nullptr && ParseStylePictureMarker(static_cast<const uint8_t*>(data), size_t(size), &marker) == noErr;
}

// The table's key of a marker; false for anything that is no marker.
bool MarkerKey(Handle marker, int16_t* key) {
  if (!IsMarker(marker)) return false;
  ResType type = 0;
  Str255 name;
  TbResourceInfoGet(marker, key, &type, name);
  return TbResourceLastError() == noErr && type == kStylePictureMarkerType;
}

// Indexing creates a zeroed entry for a marker seen for the first time, whereas
// StylePictureStateOf searches and adds none.
StylePictureState* EntryOf(Handle marker) {
  int16_t key;
  if (!MarkerKey(marker, &key)) return nullptr;
  return &LoadedMarkers()[key];
}

void Release(StylePictureState* state) {
  if (state->picture != 0) ReleaseImage(state->picture);
  *state = StylePictureState{};
}

// Below kFirstAddOnPictureId both passes build the same path; id 10007 tries
// jpegs/addons/10007.jpg, then jpegs/10007.jpg. The entry's id is left alone, and DrawStylePicture
// records it after its own call.
bool Load(StylePictureState* state, int16_t id) {
  char path[kPicturePathSize];
  LoadedPicture picture = 0;
  int32_t width = 0, height = 0;
  for (bool addOnFolder : {true, false}) {
    if (StylePicturePath(path, id, addOnFolder) != noErr) continue;
    picture = LoadPictureFile(path, &width, &height);
    if (picture != 0) break;
  }
  // A failure leaves the size at 0, which makes GetStylePicture try the files again on its next
  // call.
  state->picture = picture;
  state->width = picture != 0 ? width : 0;
  state->height = picture != 0 ? height : 0;
  return picture != 0;
}

bool Draw(const StylePictureState& state, TbPort* port, const Rect* source, const Rect* destination) {
  if (state.picture == 0 || port == nullptr) return false;
  const int16_t x = destination != nullptr ? destination->left : 0;
  const int16_t y = destination != nullptr ? destination->top : 0;
  // An empty destination still gives the position, while the size comes from the picture: a 64 by
  // 48 image with an empty destination at left 10, top 20 is drawn to right 74, bottom 68.
  const bool sized = destination != nullptr && destination->right > destination->left &&
                     destination->bottom > destination->top;
  const int16_t width = sized ? int16_t(destination->right - destination->left) : int16_t(state.width);
  const int16_t height = sized ? int16_t(destination->bottom - destination->top) : int16_t(state.height);
  const Rect drawn = {y, x, int16_t(y + height), int16_t(x + width)};
  // Without a source the picture shows at one pixel per pixel from its
  // top-left corner; a source part is scaled into the drawn size.
  Rect part = {0, 0, height, width};
  if (source != nullptr) part = *source;
  return DrawImage(state.picture, port, &part, &drawn);
}

Handle ClassicPicture(int16_t id) { return TbResourceGet(kClassicPictureType, id); }

Handle AddOnMarker(int16_t id) {
  // The lookup depends on the current resource file, so the caller's choice is restored whether or
  // not a marker was found.
  const ResFileRef previous = TbResourceFileCurrent();
  if (gAddOnResFile != -1) TbResourceFileUse(gAddOnResFile);
  const Handle marker = TbResourceGet(kStylePictureMarkerType, id);
  TbResourceFileUse(previous);
  return marker;
}

}  // namespace

StylePictureState StylePictureStateOf(Handle marker) {
  int16_t key;
  if (!MarkerKey(marker, &key)) return StylePictureState{};
  auto found = LoadedMarkers().find(key);
  return found != LoadedMarkers().end() ? found->second : StylePictureState{};
}

void ReleaseStylePictures() {
  // The states hold plain integers, so clearing the map alone would lose the images without
  // freeing them.
  for (auto& entry : LoadedMarkers()) Release(&entry.second);
  LoadedMarkers().clear();
}

Handle GetStylePicture(int16_t id) {
  if (id < kFirstAddOnPictureId) return ClassicPicture(id);
  const Handle marker = AddOnMarker(id);
  if (marker == 0 || !IsMarker(marker)) return ClassicPicture(id);
  const StylePictureState state = StylePictureStateOf(marker);
  // The result is not checked: when no file loads, the marker is still returned and drawing it
  // does nothing.
  if (state.width == 0 || state.height == 0) StylePictureOp(TbPortCurrentGet(), marker, id, kStylePictureLoad, nullptr, nullptr);
  return marker;
}

void DrawPictureGuarded(Handle picture, const Rect* rect) {
  if (picture == 0 || rect == nullptr) return;
  if (!IsMarker(picture)) {
    std::lock_guard<std::mutex> hold(gPictureLock);
    TbPictureDraw(picture, rect);
    return;
  }
  if (rect->right <= rect->left || rect->bottom <= rect->top) return;
  const StylePictureState state = StylePictureStateOf(picture);
  const Rect bounds = {0, 0, int16_t(state.height), int16_t(state.width)};
  // Passing the id the entry already holds means reload finds no difference, so whatever is loaded
  // is drawn, its whole area scaled into rect.
  DrawStylePicture(picture, state.id, rect, &bounds, true);
}

bool StylePictureOp(TbPort* port, Handle marker, int16_t id, int16_t op, const Rect* source,
                    const Rect* destination) {
  StylePictureState* state = EntryOf(marker);
  if (state == nullptr) return false;
  switch (op) {
    case kStylePictureLoad: return Load(state, id);
    case kStylePictureDraw: return Draw(*state, port, source, destination);
    // False here says that nothing was loaded or drawn, not that the release failed.
    case kStylePictureRelease: Release(state); return false;
    default: return false;
  }
}

bool DrawStylePicture(Handle marker, int16_t id, const Rect* destination, const Rect* source, bool reload) {
  TbPort* port = TbPortCurrentGet();
  StylePictureState* state = EntryOf(marker);
  if (state == nullptr) return false;
  // The id is recorded even when the load fails, so repeated draws of a missing picture do not
  // read the disk each time. Without reload the id is ignored and the loaded picture is drawn.
  if (reload && state->id != id) {
    if (state->picture != 0) Release(state);
    Load(state, id);
    state->id = id;
  }
  if (state->picture == 0) return false;
  return Draw(*state, port, source, destination);
}

OSErr StylePicturePath(char* out, int16_t id, bool addOnFolder) {
  char folder[kPicturePathSize];
  out[0] = '\0';
  if (OSErr status = GetAddOnResourcesPath(folder); status != noErr) return status;
  const char* addOns = addOnFolder && id >= kFirstAddOnPictureId ? "addons/" : "";
  const int written = std::snprintf(out, kPicturePathSize, "%sjpegs/%s%d.jpg", folder, addOns, int(id));
  // snprintf returns the length the full path needs, so 260 or more means it was cut; the text is
  // emptied so that no shortened name gets opened.
  if (written < 0 || written >= kPicturePathSize) {
    out[0] = '\0';
    return kErrPathTooLong;
  }
  return noErr;
}

LoadedPicture LoadPictureFile(const char* path, int32_t* width, int32_t* height) {
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(path, FileAccess::Read, FileShare::None, FileDisposition::OpenExisting, &file) != noErr) return 0;
  int64_t size = 0;
  std::vector<uint8_t> bytes;
  int32_t got = 0;
  // An empty file is refused, and the upper limit exists because NativeFileRead takes a 32-bit
  // count. A short read also counts as failure.
  bool read = NativeFileSize(file, &size) == noErr && size > 0 && size <= INT32_MAX;
  if (read) {
    bytes.resize(size_t(size));
    read = NativeFileRead(file, bytes.data(), int32_t(size), &got) == noErr && got == size;
  }
  NativeFileClose(file);
  // On this path width and height are not written, so callers set them to 0 beforehand.
  if (!read) return 0;
  return DecodeImage(bytes.data(), bytes.size(), width, height);
}

// The first file that decodes ends the search, even if drawing it then fails, and its image is
// freed either way.
bool DrawPictureFileAt(TbPort* port, int16_t id, int16_t x, int16_t y) {
  char path[kPicturePathSize];
  for (bool addOnFolder : {false, true}) {
    int32_t width = 0, height = 0;
    if (StylePicturePath(path, id, addOnFolder) != noErr) continue;
    const LoadedPicture picture = LoadPictureFile(path, &width, &height);
    if (picture == 0) continue;
    const Rect part = {0, 0, int16_t(height), int16_t(width)};
    const Rect drawn = {y, x, int16_t(y + height), int16_t(x + width)};
    const bool drew = port != nullptr && DrawImage(picture, port, &part, &drawn);
    ReleaseImage(picture);
    return drew;
  }
  return false;
}
