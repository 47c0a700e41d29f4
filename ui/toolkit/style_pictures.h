// The pictures of the colour scheme's styles: classic picture resources,
// and the image files of add-on styles, which an add-on file marks with a
// 'JPEG' marker resource of the picture's id. What a loaded image is (its
// decoded picture and its size) lives in a table of this module keyed by
// the marker's resource id, never in the marker: the marker is resource
// data, written back with the add-on file and read again next run, where a
// cached picture would be a stale address. User-interface thread only,
// except that classic pictures are drawn under gPictureLock.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/draw/port.h"
#include "platform/resources.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

// The first id of the add-on styles' pictures; below it every picture is a
// classic picture resource.
constexpr int16_t kFirstAddOnPictureId = 10005;
constexpr ResType kClassicPictureType = FourCC("PICT");
constexpr ResType kStylePictureMarkerType = FourCC("JPEG");

// The add-on resource file of the current style, -1 when there is none.
extern ResFileRef gAddOnResFile;
// Held while a classic picture is drawn.
extern std::mutex gPictureLock;

// A decoded image (a TbImage of the drawing layer) as this module hands it
// out: 0 is none.
using LoadedPicture = uintptr_t;

// What the table knows of a marker: the picture id last loaded for it (0
// after a release), the decoded image and its size in pixels (0, 0 until
// loaded).
struct StylePictureState {
  int16_t id;
  int32_t width;
  int32_t height;
  LoadedPicture picture;
};
// The state of the marker (a 'JPEG' resource); all zero for an unknown or
// damaged marker.
StylePictureState StylePictureStateOf(Handle marker);

// Lets every loaded add-on picture go: the owner of gAddOnResFile calls it
// whenever another add-on file takes its place, whose markers of the same
// ids name other pictures.
void ReleaseStylePictures();

// The picture of the current style with the id: below kFirstAddOnPictureId
// the 'PICT' of that id; from it up the 'JPEG' marker of the add-on file
// (looked up with that file current), loaded when it is not yet, or else
// the 'PICT' of that id. 0 when there is neither.
Handle GetStylePicture(int16_t id);
// Draws a classic picture (under gPictureLock) or the image of a marker
// into the rectangle of the current port; an empty rectangle draws no image.
void DrawPictureGuarded(Handle picture, const Rect* rect);

constexpr int16_t kStylePictureLoad = 1;
constexpr int16_t kStylePictureDraw = 3;
constexpr int16_t kStylePictureRelease = 4;
// Load: the image file of id (the add-on folder first, the plain one second)
// becomes the marker's picture. Draw: the picture into the port, the
// destination's size from the picture's top-left at one pixel per pixel, or
// the whole picture at its size without a destination; a source rectangle
// is scaled into that size instead. Release: the picture is let go and the
// marker's id is 0. Other ops do nothing. Returns whether something was
// loaded or drawn.
bool StylePictureOp(TbPort* port, Handle marker, int16_t id, int16_t op, const Rect* source,
                    const Rect* destination);
// Draws picture id of the marker into the current port (the port's clip
// applies); with reload, a marker that holds another id loads this one
// first. False when there is nothing to draw.
bool DrawStylePicture(Handle marker, int16_t id, const Rect* destination, const Rect* source, bool reload);

// "<add-on resources>jpegs/<addons/>id.jpg", with "addons/" only when
// addOnFolder is set and id is an add-on picture; out holds 260 bytes.
OSErr StylePicturePath(char* out, int16_t id, bool addOnFolder);
// Reads the whole image file and decodes it: 0 when it cannot be opened,
// read or decoded. Sets the size in pixels of what it returns.
LoadedPicture LoadPictureFile(const char* path, int32_t* width, int32_t* height);
// Draws picture file id (plain folder first, add-on folder second) whole at
// its size with its top-left at x, y of the port, then lets it go.
bool DrawPictureFileAt(TbPort* port, int16_t id, int16_t x, int16_t y);
