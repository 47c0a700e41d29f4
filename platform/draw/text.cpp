// Glyphs are rendered by cairo into a coverage mask and composited by our
// own code, so that text obeys the port's clip and visible regions (which
// cairo does not know) and its text mode.
#include "platform/draw/text.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "platform/draw/compose.h"
#include "platform/draw/fonts.h"
#include "platform/draw/outline.h"
#include "platform/draw/port.h"
#include "platform/text.h"

namespace {

// Guards gJournal: drawing appends to it while another thread may be copying it out, so each
// function that touches the deque takes this lock first.
std::mutex gJournalLock;
std::deque<DrawTextRecord> gJournal;

void Journal(DrawTextRecord record) {
  std::lock_guard<std::mutex> hold(gJournalLock);
  // Dropping the oldest record before the push keeps the bound: with 4096 records held, one goes
  // and the new one makes 4096 again.
  if (gJournal.size() == kDrawTextJournalSize) gJournal.pop_front();
  gJournal.push_back(std::move(record));
}

// The choice is made for the run as a whole: one byte sequence that is not UTF-8 makes all of it
// Latin-1, including parts that would have been valid alone.
std::string Utf8Of(const uint8_t* bytes, int32_t count) {
  if (TextIsValidUtf8(bytes, count)) return std::string(reinterpret_cast<const char*>(bytes), size_t(count));
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (bytes[i] < 0x80) {
      text += char(bytes[i]);
    } else {
      // A Latin-1 code from 0x80 up becomes two bytes, its top two bits in the first and the low
      // six in the second: 0xE9 gives 0xC3 0xA9.
      text += char(0xC0 | (bytes[i] >> 6));
      text += char(0x80 | (bytes[i] & 0x3F));
    }
  }
  return text;
}

// What a port's bytes say, in UTF-8: the symbol fonts' bytes are their
// glyphs' characters.
std::string TextOf(const TbPort& port, const uint8_t* bytes, int32_t count) {
  std::string text;
  return SymbolFontText(port.textFont, bytes, count, &text) ? text : Utf8Of(bytes, count);
}

// A laid-out run of text: its glyphs from the pen at 0,0 and its advance.
struct Run {
  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_extents_t extents{};
  int32_t width = 0;
  // Cairo allocates the glyph array in Layout and the run owns it, so every early return frees it.
  // A Run must not be copied, or two would free the same array.
  ~Run() { cairo_glyph_free(glyphs); }
};

bool Layout(cairo_scaled_font_t* font, const std::string& text, Run* run) {
  if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), int(text.size()), &run->glyphs, &run->glyphCount,
                                       nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
    return false;
  }
  cairo_scaled_font_glyph_extents(font, run->glyphs, run->glyphCount, &run->extents);
  // The advance is rounded once, here, for drawing and measuring alike: 41.6 moves the pen by 42
  // and is also reported as 42.
  run->width = int32_t(std::lround(run->extents.x_advance));
  return true;
}

// Mixes the opaque colour into a premultiplied pixel, channel by channel, alpha included; coverage
// 0 keeps the pixel and 255 replaces it. Over a transparent pixel, white at coverage 128 gives 128
// in all four channels, which is again a valid premultiplied value.
uint32_t Blend(uint32_t pixel, uint32_t color, uint32_t coverage) {
  const uint32_t source = 0xFF000000u | color;
  uint32_t out = 0;
  for (int shift = 0; shift <= 24; shift += 8) {
    const uint32_t s = (source >> shift) & 0xFF, d = (pixel >> shift) & 0xFF;
    out |= ((s * coverage + d * (255 - coverage) + 127) / 255) << shift;
  }
  return out;
}

uint32_t TextPixel(int16_t mode, uint32_t pixel, uint32_t coverage, uint32_t fore, uint32_t back) {
  switch (mode) {
    // An inversion cannot be partial, so coverage is cut at half: from 128 up the colour bits flip
    // and the pixel becomes opaque, below that it stays as it was.
    case kTbModeSrcXor: return coverage >= 128 ? (pixel ^ 0x00FFFFFFu) | 0xFF000000u : pixel;
    case kTbModeSrcBic: return Blend(pixel, back, coverage);
    default: return Blend(pixel, fore, coverage);
  }
}

void DrawRun(TbPort* port, const std::string& text) {
  cairo_scaled_font_t* font = FontForPort(*port);
  Run run;
  if (!Layout(font, text, &run)) return;
  cairo_font_extents_t metrics;
  cairo_scaled_font_extents(font, &metrics);
  // Rounded up, so that the box takes in whole pixel rows: an ascent of 11.2 takes 12.
  const int32_t ascent = int32_t(std::ceil(metrics.ascent)), descent = int32_t(std::ceil(metrics.descent));
  const Point pen = port->penLocation;
  const Rect box{int16_t(pen.v - ascent), pen.h, int16_t(pen.v + descent), int16_t(pen.h + run.width)};
  // The pen moves before anything is clipped, so text that is wholly hidden still advances it and
  // the next string lands in its right place.
  port->penLocation.h = int16_t(pen.h + run.width);
  // The mask also holds ink reaching past the advance (italics, overhangs).
  const int32_t left = std::min<int32_t>(box.left, int32_t(std::floor(pen.h + run.extents.x_bearing)));
  const int32_t right =
      std::max<int32_t>(box.right, int32_t(std::ceil(pen.h + run.extents.x_bearing + run.extents.width)));
  const Rect ink{box.top, int16_t(left), box.bottom, int16_t(right)};
  const std::vector<RegionSpan> spans = SpansOnSurface(*port, OutlineRect(ink));
  if (spans.empty()) return;
  // Added to port coordinates, these give surface pixels: with portRect.left at -10, port x 5 is
  // surface x 15.
  const int16_t dh = int16_t(-port->portRect.left), dv = int16_t(-port->portRect.top);
  Journal(DrawTextRecord{text,
                         Rect{int16_t(box.top + dv), int16_t(box.left + dh), int16_t(box.bottom + dv),
                              int16_t(box.right + dh)},
                         DrawSurfaceOwner(port->surface)});

  const int32_t width = right - left, height = ascent + descent;
  if (width <= 0 || height <= 0) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(mask);
  cairo_set_scaled_font(cr, font);
  for (int i = 0; i < run.glyphCount; ++i) {
    // Layout placed the glyphs from 0,0; here they move into the mask, whose first column is port
    // x left and whose baseline is row ascent. With the pen at 100 and ink starting at 98, each
    // glyph shifts right by 2.
    run.glyphs[i].x += pen.h - left;
    run.glyphs[i].y += ascent;
  }
  cairo_show_glyphs(cr, run.glyphs, run.glyphCount);
  if ((port->textStyle & kTbStyleUnderline) != 0) {
    // One pixel high, and as long as the advance rather than the ink, so that strings drawn one
    // after another have a joined underline.
    cairo_rectangle(cr, box.left - left, ascent + 1, run.width, 1);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // Cairo must finish its pending drawing before the mask's bytes are read directly.
  cairo_surface_flush(mask);
  const unsigned char* coverage = cairo_image_surface_get_data(mask);
  const int32_t stride = cairo_image_surface_get_stride(mask);

  const uint32_t fore = RgbOf(port->foreColor), back = RgbOf(port->backColor);
  // The mask's top-left pixel in surface pixels.
  const int32_t originX = left + dh, originY = box.top + dv;
  SurfacePixels pixels(port->surface);
  for (const RegionSpan& span : spans) {
    for (int32_t y = span.top; y < span.bottom; ++y) {
      uint32_t* row = pixels.Row(y);
      // Shifted back by originX so that the surface's x indexes the mask too: with originX at 40,
      // cover[40] is the first byte of the mask's row.
      const unsigned char* cover = coverage + (y - originY) * stride - originX;
      const bool opaque = port->textMode == kTbModeSrcCopy;
      for (int32_t x = span.x0; x < span.x1; ++x) {
        // The background goes down first, so that the glyph's soft edges blend with it. It fills
        // only pen to advance; ink reaching past that is drawn over what was there.
        if (opaque && x >= box.left + dh && x < box.right + dh) row[x] = 0xFF000000u | back;
        if (cover[x] != 0) row[x] = TextPixel(port->textMode, row[x], cover[x], fore, back);
      }
    }
  }
  // Only now may the mask go, since coverage points into its memory.
  cairo_surface_destroy(mask);
}

int16_t RunWidth(const std::string& text) {
  const TbPort* port = TbPortCurrentGet();
  if (port == nullptr || text.empty()) return 0;
  Run run;
  // A width too large for the result is held at 32767 instead of wrapping to a negative number; a
  // failed layout measures 0.
  return Layout(FontForPort(*port), text, &run) ? int16_t(std::min<int32_t>(run.width, INT16_MAX)) : 0;
}

}  // namespace

void TbTextDraw(ConstStringPtr text) {
  // The first byte is the length and the characters follow it; a length of 0 is turned away in
  // TbTextDrawBytes.
  if (text != nullptr) TbTextDrawBytes(text + 1, text[0]);
}

void TbTextDrawBytes(const uint8_t* bytes, int32_t count) {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr || bytes == nullptr || count <= 0) return;
  DrawRun(port, TextOf(*port, bytes, count));
}

void TbTextDrawChar(int16_t character) {
  // Only the low byte counts: 0x0141 draws as 0x41. A single byte from 0x80 up is never valid
  // UTF-8, so outside the symbol fonts it is read as Latin-1.
  const uint8_t byte = uint8_t(character);
  TbTextDrawBytes(&byte, 1);
}

int16_t TbTextWidth(ConstStringPtr text) { return text != nullptr ? TbTextBytesWidth(text + 1, text[0]) : 0; }

int16_t TbTextBytesWidth(const uint8_t* bytes, int32_t count) {
  const TbPort* port = TbPortCurrentGet();
  // Goes through the same TextOf as drawing does, so that the string measured is the one that
  // would be drawn.
  return port != nullptr && bytes != nullptr && count > 0 ? RunWidth(TextOf(*port, bytes, count)) : 0;
}

int16_t TbTextCharWidth(int16_t character) {
  const uint8_t byte = uint8_t(character);
  return TbTextBytesWidth(&byte, 1);
}

std::vector<DrawTextRecord> DrawTextJournalRead() {
  std::lock_guard<std::mutex> hold(gJournalLock);
  // A copy made under the lock, which the caller can go through while drawing continues.
  return std::vector<DrawTextRecord>(gJournal.begin(), gJournal.end());
}

void DrawTextJournalClear() {
  std::lock_guard<std::mutex> hold(gJournalLock);
  gJournal.clear();
}
