#include "windows/movie_window.h"

#include "platform/draw/port.h"
#include "platform/win/manager/paint.h"
#include "ui/window_creation.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

namespace {

WindowRecord gMovieRecord;

}  // namespace

void ShowMovieWindow() {
  if (gMovieWindow == nullptr || gMovieWindow->window == 0) {
    // Making a window makes its port current: whoever drew keeps drawing
    // where it was.
    TbPort* const current = TbPortCurrentGet();
    const OSErr status = CreateDocumentWindow(&gMovieWindow, kWindMovie, &gMovieRecord, kKindMovie, 0);
    TbPortCurrentSet(current);
    if (status != noErr) return;
    // Made after the layout was applied (a movie opens after its song): it
    // comes back where the layout keeps it, as the other windows did.
    if (const WindowLayoutRecord* layout = LiveWindowLayout(); layout != nullptr) {
      const LayoutRect stored = layout->rects[kKindMovie - 1];
      PlaceWindowFromRect(gMovieWindow, &stored, nullptr, 0);
    }
  }
  ShowWindowRecord(gMovieWindow, true);
  InvalidateMovieWindow();
}

void InvalidateMovieWindow() {
  if (gMovieWindow != nullptr && gMovieWindow->window != 0) InvalidateRect(gMovieWindow->window, nullptr, false);
}
