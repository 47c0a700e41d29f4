// No sections window in this build: it asks for no chain, so a song plays
// its play section alone, and it has no rows to select or redraw.
#include "windows/sections_window.h"

void GetNextChainSection(int32_t* mode, int32_t* pauseSeconds) {
  *mode = 0;
  *pauseSeconds = 0;
}
void StepChainSection(int32_t) {}
uint8_t GetSectionsWindowOption() { return 0; }
void RedrawSectionsWindow() {}
void SelectSectionRow(int32_t, bool) {}
