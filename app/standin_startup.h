// STAND-IN(startup): the document reset and the quit question of the
// program's start-up code, as the File menu calls them.
#pragma once
#include <cstdint>

// File > New: a fresh untitled document (with `readOutputs`, the outputs
// file read again).
void NewDocumentCommand(int16_t readOutputs);
// File > Quit: asks to save and sets gQuitRequested when the quit may go on.
void ConfirmQuit();
