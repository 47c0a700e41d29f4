// Text in ports at the 11-pixel size of the program's lists: strings drawn
// and measured per second, beside the same strings drawn and measured by
// cairo directly (the toy text calls on the same surface), which is the
// floor our clipping, compositing and journal add to.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>

#include "platform/draw/fonts.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"

namespace {

constexpr char kLabel[] = "Track 12: Grand Piano";

struct TextPort {
  TextPort() {
    surface = DrawSurfaceNew(400, 40);
    DrawSurfaceFill(surface, 0xFFFFFFFF);
    port = TbPortNewOnSurface(surface);
    TbPortCurrentSet(port);
    uint8_t name[] = "\x06Tahoma";
    int16_t font = 0;
    TbFontNumberGet(name, &font);
    TbTextFontSet(font);
    TbTextSizeSet(11);
    label[0] = uint8_t(std::strlen(kLabel));
    std::memcpy(label + 1, kLabel, label[0]);
  }
  ~TextPort() {
    TbPortDispose(port);
    DrawSurfaceFree(surface);
    DrawTextJournalClear();
  }
  DrawSurface* surface;
  TbPort* port;
  uint8_t label[256];
};

void BM_TextDraw11(benchmark::State& state) {
  TextPort text;
  for (auto _ : state) {
    TbPenMoveTo(4, 20);
    TbTextDraw(text.label);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextDraw11);

void BM_TextWidth11(benchmark::State& state) {
  TextPort text;
  for (auto _ : state) benchmark::DoNotOptimize(TbTextWidth(text.label));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextWidth11);

cairo_t* PlainCairo(DrawSurface* surface) {
  cairo_t* cr = cairo_create(DrawSurfaceCairo(surface));
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_set_source_rgb(cr, 0, 0, 0);
  return cr;
}

void BM_CairoShowTextBaseline(benchmark::State& state) {
  TextPort text;
  cairo_t* cr = PlainCairo(text.surface);
  for (auto _ : state) {
    cairo_move_to(cr, 4, 20);
    cairo_show_text(cr, kLabel);
  }
  cairo_surface_flush(DrawSurfaceCairo(text.surface));
  cairo_destroy(cr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoShowTextBaseline);

void BM_CairoTextExtentsBaseline(benchmark::State& state) {
  TextPort text;
  cairo_t* cr = PlainCairo(text.surface);
  cairo_text_extents_t extents;
  for (auto _ : state) {
    cairo_text_extents(cr, kLabel, &extents);
    benchmark::DoNotOptimize(extents.x_advance);
  }
  cairo_destroy(cr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoTextExtentsBaseline);

}  // namespace
