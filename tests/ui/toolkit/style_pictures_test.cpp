// The pictures of styles: classic pictures below the add-on ids, add-on
// markers looked up in the add-on file, image files found in the add-on
// folder first, the state of a loaded picture kept out of the marker, and
// the geometry of a drawn picture.
#include "ui/toolkit/style_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/program_folders.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/surface.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "tests/support/pascal_text.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_env.h"

namespace {

// The image files are real PNGs whose every pixel tells its place and the
// image's width, so a drawn pixel shows which image pixel landed there.
constexpr uint32_t kBackground = 0xFF010203;

// Packs width, x and y into one byte each under a full alpha, so all three must stay below 256.
// Pixel (5, 7) of a 30 wide image is 0xFF1E0507, which also tells it apart from the same place in
// an 11 wide image.
uint32_t ImagePixel(int width, int x, int y) {
  return 0xFF000000u | uint32_t(width) << 16 | uint32_t(x) << 8 | uint32_t(y);
}

// The pixels go in row by row, top row first, in the order MakePng is given them; swapping the
// loops would turn the picture on its side.
std::string ImageFileBytes(int width, int height) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(ImagePixel(width, x, y));
  const std::vector<uint8_t> png = MakePng(width, height, pixels);
  return std::string(png.begin(), png.end());
}

// Copies a whole marker struct out as raw bytes, the form a resource holds. Callers set the id,
// size, picture and icon fields to play an unused marker (all zero) or one that a run has written
// to.
std::vector<uint8_t> MarkerBytes(int16_t id, int32_t width, int32_t height, uint32_t picture, uint32_t icon) {
  StylePictureMarker marker{};
  marker.tag = kStylePictureTag;
  marker.id = id;
  marker.width = width;
  marker.height = height;
  marker.picture = picture;
  marker.icon = icon;
  std::vector<uint8_t> bytes(sizeof marker);
  std::memcpy(bytes.data(), &marker, sizeof marker);
  return bytes;
}

// Returns the id and hands the type back through the pointer. The name is fetched because the call
// needs a place to put it.
int16_t IdOf(Handle resource, ResType* type) {
  int16_t id = 0;
  Str255 name;
  TbResourceInfoGet(resource, &id, type, name);
  return id;
}

// Joins folder and relative path without a separator, so the folder path has to end in one.
// Cutting the path at its last slash gives the folder to create before the file is written. A
// failed ASSERT leaves this helper but not the test that called it.
void WriteFileInPictures(const std::string& relative, const std::string& bytes) {
  char folder[260];
  ASSERT_EQ(GetAddOnResourcesPath(folder), noErr);
  const std::string path = std::string(folder) + relative;
  ASSERT_EQ(NativeFolderCreate(path.substr(0, path.rfind('/')).c_str()), noErr);
  WriteFileBytes(path, bytes);
}
void WriteImage(const std::string& relative, int width, int height) {
  WriteFileInPictures(relative, ImageFileBytes(width, height));
}

// The result of the delete is ignored, because TearDown calls this for files that many of the
// tests never wrote.
void RemoveImage(const std::string& relative) {
  char folder[260];
  ASSERT_EQ(GetAddOnResourcesPath(folder), noErr);
  NativeFileDelete((std::string(folder) + relative).c_str());
}

constexpr uint32_t kClassicGrey = 0xFF808080;  // the one colour of ClassicPictureBytes
// One picture serves all three classic resources, so tests tell them apart by id and type rather
// than by content.
const std::vector<uint8_t> kClassicBytes = ClassicPictureBytes(10, 10);

class StylePictures : public ::testing::Test {
 protected:
  // AddResource names no file, so the order of the steps decides where a resource lands: the
  // classic pictures follow the creation of the program file, the markers that of the add-on file.
  // The program file is made current again at the end, which is the state the tests expect to find
  // after a lookup.
  void SetUp() override {
    const std::string folder = MakeTestFolder("style_pictures");
    program_ = CreateResourceFile(folder + "/program");
    ASSERT_NE(program_, -1);
    for (int16_t id : {10004, 10005, 10006}) AddResource(kClassicPictureType, id, kClassicBytes);
    addOnPath_ = folder + "/addon";
    addOn_ = CreateResourceFile(addOnPath_);
    ASSERT_NE(addOn_, -1);
    // 10004 exists both as a classic picture and as a marker, so a lookup that ignored the lower
    // limit of the add-on ids would return the wrong one. 10005 has no marker at all.
    AddResource(kStylePictureMarkerType, 10004, MarkerBytes(10004, 0, 0, 0, 0));
    AddResource(kStylePictureMarkerType, 10006, MarkerBytes(0, 0, 0, 0, 0));
    // Written by a run that kept its loaded picture in the marker.
    AddResource(kStylePictureMarkerType, 10007, MarkerBytes(10007, 640, 480, 0xDEADBEEF, 0x1234));
    // Six bytes are fewer than a whole StylePictureMarker, so reading this one as a marker would
    // run past its end.
    AddResource(kStylePictureMarkerType, 10008, {'K', 'S', 'T', 'x', 0, 0});
    TbResourceFileUpdate(addOn_);
    gAddOnResFile = addOn_;
    TbResourceFileUse(program_);
    surface_ = DrawSurfaceNew(100, 100);
    DrawSurfaceFill(surface_, kBackground);
    port_ = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(port_);
  }
  // The loaded pictures are let go while the files that hold their markers are still open. The
  // image files lie outside this test's own folder, so they are deleted here; a leftover add-on
  // image would win over the plain one in a later test. The port is disposed before the surface it
  // draws on.
  void TearDown() override {
    ReleaseStylePictures();
    RemoveImage("jpegs/addons/10006.jpg");
    RemoveImage("jpegs/10006.jpg");
    gAddOnResFile = -1;
    TbResourceFileClose(addOn_);
    TbResourceFileClose(program_);
    TbPortDispose(port_);
    DrawSurfaceFree(surface_);
  }
  // Fetches a marker straight from the add-on file, without going through GetStylePicture, and
  // puts the program file back as current. Tests use it to decide themselves when a picture is
  // loaded.
  Handle Marker(int16_t id) {
    TbResourceFileUse(addOn_);
    Handle marker = TbResourceGet(kStylePictureMarkerType, id);
    TbResourceFileUse(program_);
    return marker;
  }

  uint32_t Pixel(int x, int y) const { return DrawSurfacePixel(surface_, x, y); }
  // Looks at the whole 100 by 100 surface made in SetUp, so a stray pixel anywhere counts as
  // drawing.
  bool Untouched() const {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (Pixel(x, y) != kBackground) return false;
    return true;
  }
  // The image part `source` (clipped to the image) scaled into `drawn`: each
  // pixel of it takes the image pixel whose area holds the pixel's top-left;
  // the pixels around it keep the background.
  void ExpectDrawn(const Rect& drawn, Rect source, int imageWidth, int imageHeight) const {
    // Clipping comes before the scale is worked out: a source wider than the image is cut to the
    // image's width, and what is left is stretched over all of `drawn`. The template argument is
    // spelled out because Rect holds int16_t and the literal 0 is an int.
    source.left = std::max<int16_t>(source.left, 0);
    source.top = std::max<int16_t>(source.top, 0);
    source.right = std::min<int16_t>(source.right, int16_t(imageWidth));
    source.bottom = std::min<int16_t>(source.bottom, int16_t(imageHeight));
    const int drawnWidth = drawn.right - drawn.left, drawnHeight = drawn.bottom - drawn.top;
    const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    // First, inner and last rows and columns are sampled, since a wrong scale or an edge off by
    // one shows at the far end.
    for (int dy : {0, drawnHeight / 2, drawnHeight - 1})
      for (int dx : {0, drawnWidth / 3, drawnWidth - 1}) {
        // Integer division rounds down to the image pixel. With a 20 by 10 source at (3, 2) drawn
        // 40 by 20, dx 13 and dy 10 give x = 3 + 13 * 20 / 40 = 9 and y = 2 + 10 * 10 / 20 = 7.
        const int x = source.left + dx * sourceWidth / drawnWidth, y = source.top + dy * sourceHeight / drawnHeight;
        EXPECT_EQ(Pixel(drawn.left + dx, drawn.top + dy), ImagePixel(imageWidth, x, y)) << dx << "," << dy;
      }
    // A rectangle that starts at 0 has no neighbour on that side of the surface, so the check is
    // skipped there.
    if (drawn.left > 0) EXPECT_EQ(Pixel(drawn.left - 1, drawn.top), kBackground);
    if (drawn.top > 0) EXPECT_EQ(Pixel(drawn.left, drawn.top - 1), kBackground);
    // Right and bottom lie just outside the drawn area. They are read without a guard, so `drawn`
    // must end before 100 both ways.
    EXPECT_EQ(Pixel(drawn.right, drawn.bottom - 1), kBackground);
    EXPECT_EQ(Pixel(drawn.right - 1, drawn.bottom), kBackground);
  }

  ResFileRef program_ = -1, addOn_ = -1;
  std::string addOnPath_;
  DrawSurface* surface_ = nullptr;
  TbPort* port_ = nullptr;
};

// 10004 must come back classic although a marker for it exists, 10005 because none does, and 10006
// as its marker.
TEST_F(StylePictures, ClassicPicturesBelowTheAddOnIdsAndWhereTheAddOnFileHasNoMarker) {
  struct Case {
    int16_t id;
    ResType type;
  } cases[] = {{10004, kClassicPictureType}, {10005, kClassicPictureType}, {10006, kStylePictureMarkerType}};
  WriteImage("jpegs/addons/10006.jpg", 30, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Handle picture = GetStylePicture(c.id);
    ASSERT_NE(picture, 0u);
    ResType type = 0;
    EXPECT_EQ(IdOf(picture, &type), c.id);
    EXPECT_EQ(type, c.type);
    // The search in the add-on file must not leave that file current, or later resource lookups
    // would start in the wrong place.
    EXPECT_EQ(TbResourceFileCurrent(), program_);
  }
}

TEST_F(StylePictures, AMarkerIsLoadedFromTheAddOnFolderFirstThenThePlainOne) {
  WriteImage("jpegs/10006.jpg", 11, 12);
  Handle marker = GetStylePicture(10006);
  StylePictureState state = StylePictureStateOf(marker);
  EXPECT_EQ(state.width, 11);
  EXPECT_EQ(state.height, 12);
  // The release lets the second half load afresh; the 11 by 12 picture would otherwise still
  // belong to this marker.
  StylePictureOp(port_, marker, 10006, kStylePictureRelease, nullptr, nullptr);

  WriteImage("jpegs/addons/10006.jpg", 30, 20);
  state = StylePictureStateOf(GetStylePicture(10006));
  EXPECT_EQ(state.width, 30);
  EXPECT_EQ(state.height, 20);
}

// No image file is written for 10007, so the sole source of a size or picture would be the stale
// 640 by 480 and 0xDEADBEEF in the marker. Using that picture value would mean following a handle
// from another run.
TEST_F(StylePictures, ACacheWrittenIntoAMarkerByAnEarlierRunIsNeverTakenAsLoaded) {
  Handle marker = GetStylePicture(10007);
  ASSERT_NE(marker, 0u);
  const StylePictureState state = StylePictureStateOf(marker);
  EXPECT_EQ(state.picture, 0u);
  EXPECT_EQ(state.width, 0);
  EXPECT_EQ(state.height, 0);
  const Rect rect = {0, 0, 50, 50};
  DrawPictureGuarded(marker, &rect);
  EXPECT_TRUE(Untouched());
}

TEST_F(StylePictures, LoadingAndDrawingLeaveTheMarkerAndTheAddOnFileAsTheyWere) {
  WriteImage("jpegs/addons/10006.jpg", 30, 20);
  const std::string before = ReadFileBytes(addOnPath_);
  Handle marker = GetStylePicture(10006);
  const std::vector<uint8_t> bytes = MarkerBytes(0, 0, 0, 0, 0);
  const Rect rect = {0, 0, 40, 60};
  DrawPictureGuarded(marker, &rect);
  // Proves that a picture was really loaded and drawn, without which the unchanged marker below
  // would say nothing.
  EXPECT_EQ(Pixel(0, 0), ImagePixel(30, 0, 0));
  ASSERT_EQ(TbHandleSize(marker), int32_t(bytes.size()));
  EXPECT_EQ(std::memcmp(TbHandleDeref(marker), bytes.data(), bytes.size()), 0);
  // An update writes changed resources out, so a marker altered and flagged as changed would show
  // up in the file's bytes.
  TbResourceFileUpdate(addOn_);
  EXPECT_EQ(ReadFileBytes(addOnPath_), before);
}

// Rects run top, left, bottom, right, so the destination is 40 wide and 20 high. Without a source,
// the part taken is as large as the destination: 40 wide, clipped to the image's 30, then
// stretched back to 40. A null or empty destination gets the image's own size, the empty one
// keeping its top-left: {5, 10, 5, 10} becomes {5, 10, 25, 40}.
TEST_F(StylePictures, DrawingPlacesTheSourcePartInTheDestination) {
  WriteImage("jpegs/addons/10006.jpg", 30, 20);
  Handle marker = GetStylePicture(10006);
  const Rect destination = {5, 10, 25, 50};
  const Rect empty = {5, 10, 5, 10};
  const Rect source = {2, 3, 12, 23};
  struct Case {
    const char* what;
    const Rect* destination;
    const Rect* source;
    Rect drawnSource, drawn;
  } cases[] = {
      {"a part as large as the destination", &destination, nullptr, {0, 0, 20, 40}, destination},
      {"the whole picture without a destination", nullptr, nullptr, {0, 0, 20, 30}, {0, 0, 20, 30}},
      {"the whole picture at an empty destination", &empty, nullptr, {0, 0, 20, 30}, {5, 10, 25, 40}},
      {"a source part scaled", &destination, &source, source, destination},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one surface, and the border checks need clean background around each
    // drawing.
    DrawSurfaceFill(surface_, kBackground);
    EXPECT_TRUE(StylePictureOp(port_, marker, 10006, kStylePictureDraw, c.source, c.destination));
    ExpectDrawn(c.drawn, c.drawnSource, 30, 20);
  }
}

// A picture that is not let go is reported by the leak checker when the
// test ends.
TEST_F(StylePictures, AReloadForAnotherIdReleasesTheLoadedPicture) {
  WriteImage("jpegs/addons/10006.jpg", 30, 20);
  Handle marker = Marker(10006);
  const Rect rect = {0, 0, 10, 10};
  EXPECT_TRUE(DrawStylePicture(marker, 10006, &rect, nullptr, true));
  const LoadedPicture first = StylePictureStateOf(marker).picture;
  EXPECT_EQ(StylePictureStateOf(marker).id, 10006);
  EXPECT_TRUE(DrawStylePicture(marker, 10006, &rect, nullptr, true));
  // Drawing again under the same id must keep the picture already loaded.
  EXPECT_EQ(StylePictureStateOf(marker).picture, first);
  // No image file is written for 120, so the load fails, yet the picture of 10006 must be gone
  // rather than drawn under the wrong id.
  EXPECT_FALSE(DrawStylePicture(marker, 120, &rect, nullptr, true));
  EXPECT_EQ(StylePictureStateOf(marker).picture, 0u);
  DrawSurfaceFill(surface_, kBackground);
  EXPECT_FALSE(DrawStylePicture(marker, 120, &rect, nullptr, false));
  EXPECT_TRUE(Untouched());
  // The id is remembered even though its load failed; a release with id 0 then sets it back to 0.
  EXPECT_EQ(StylePictureStateOf(marker).id, 120);
  StylePictureOp(port_, marker, 0, kStylePictureRelease, nullptr, nullptr);
  EXPECT_EQ(StylePictureStateOf(marker).id, 0);
}

// The marker handle stays valid here, since its file is still open; what has to vanish is the
// state kept for it outside the marker.
TEST_F(StylePictures, AnotherAddOnFileStartsWithNoPictureLoaded) {
  WriteImage("jpegs/addons/10006.jpg", 30, 20);
  const Handle marker = GetStylePicture(10006);
  const LoadedPicture loaded = StylePictureStateOf(marker).picture;
  ASSERT_NE(loaded, 0u);
  ReleaseStylePictures();
  EXPECT_EQ(StylePictureStateOf(marker).picture, 0u);
  EXPECT_EQ(StylePictureStateOf(marker).width, 0);
}

TEST_F(StylePictures, AClassicPictureIsDrawnIntoTheRectangleAndADamagedMarkerIsNoMarker) {
  Handle classic = GetStylePicture(10004);
  const Rect rect = {2, 3, 12, 13};
  DrawPictureGuarded(classic, &rect);
  // Top 2 and left 3 make (3, 2) the first grey pixel; right 13 is exclusive, so (12, 11) is the
  // last and (13, 11) is background.
  EXPECT_EQ(Pixel(3, 2), kClassicGrey);
  EXPECT_EQ(Pixel(12, 11), kClassicGrey);
  EXPECT_EQ(Pixel(13, 11), kBackground);
  EXPECT_EQ(Pixel(3, 1), kBackground);
  Handle damaged = Marker(10008);
  ASSERT_NE(damaged, 0u);
  EXPECT_FALSE(StylePictureOp(port_, damaged, 10008, kStylePictureLoad, nullptr, nullptr));
  EXPECT_EQ(StylePictureStateOf(damaged).picture, 0u);
}

// For 120 the add-on folder is asked for and the plain path still comes back, so the flag counts
// for add-on ids alone.
TEST_F(StylePictures, PicturePathsUseTheAddOnFolderOnlyForAddOnIds) {
  char folder[260];
  ASSERT_EQ(GetAddOnResourcesPath(folder), noErr);
  struct Case {
    int16_t id;
    bool addOnFolder;
    std::string tail;
  } cases[] = {{120, true, "jpegs/120.jpg"},
               {10005, true, "jpegs/addons/10005.jpg"},
               {10005, false, "jpegs/10005.jpg"}};
  for (const Case& c : cases) {
    char path[260];
    ASSERT_EQ(StylePicturePath(path, c.id, c.addOnFolder), noErr);
    EXPECT_EQ(std::string(path), std::string(folder) + c.tail);
  }
}

TEST_F(StylePictures, APictureFileDrawnAtAPointPrefersThePlainFolderAndIsLetGo) {
  WriteImage("jpegs/addons/10006.jpg", 30, 20);
  WriteImage("jpegs/10006.jpg", 11, 12);
  EXPECT_TRUE(DrawPictureFileAt(port_, 10006, 4, 5));
  // The point is given as x 4, y 5. The 11 by 12 plain image therefore ends at right 15 and bottom
  // 17, and its width inside the pixel values shows that the 30 wide add-on image was passed over.
  ExpectDrawn({5, 4, 17, 15}, {0, 0, 12, 11}, 11, 12);
  EXPECT_FALSE(DrawPictureFileAt(port_, 9999, 0, 0));
}

TEST_F(StylePictures, AFileThatIsNoImageLoadsNoPicture) {
  const std::string png = ImageFileBytes(30, 20);
  // The second case is a PNG cut in half: it starts like a real image, so the failure comes from
  // missing data and not from an unknown beginning.
  for (const std::string& bytes : {std::string("not an image"), png.substr(0, png.size() / 2)}) {
    WriteFileInPictures("jpegs/addons/10006.jpg", bytes);
    Handle marker = GetStylePicture(10006);
    const Rect rect = {0, 0, 10, 10};
    EXPECT_FALSE(DrawStylePicture(marker, 10006, &rect, nullptr, false));
    EXPECT_EQ(StylePictureStateOf(marker).picture, 0u);
    EXPECT_TRUE(Untouched());
  }
}

}  // namespace
