// What the transport and the edit range ask of the sections window: the
// chain of sections to play one after another, and selecting a section's row.
#pragma once
#include <cstdint>

// The chain mode (0 none, 2 stop, 3 allowed to go back) and the pause in
// seconds before the next section of the chain.
void GetNextChainSection(int32_t* mode, int32_t* pauseSeconds);
// Moves the window's selection by the step over the section slots
// (wrapping, skipping empty slots) and selects that section.
void StepChainSection(int32_t step);
// The window's option byte (2: it shows the chain).
uint8_t GetSectionsWindowOption();
void RedrawSectionsWindow();
// Selects the section's row in the sections window (scrolled into view with
// the flag).
void SelectSectionRow(int32_t sectionIndex, bool scroll);
