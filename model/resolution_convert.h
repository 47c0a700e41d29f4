// Converting the song from one clock resolution to another: every section
// (and every section reached through subsection references, kept by the undo
// store or held by the clipboard) is scaled once, recorded at the new
// resolution in its header.
#pragma once
#include <cstdint>

struct DeepWalkContext;

// Per-section callback: scales the current section from gResolutionBefore to
// gDocClocksPerQuarter unless it is already at that resolution or is a
// subsection block reached through a reference.
void RescaleSectionTimes(DeepWalkContext* context);
// Every section of the song and those its tracks refer to; marks the
// document changed.
void RescaleAllSections();
// A document read at another resolution is converted to the working one,
// the edit selection with it; *changed becomes 1 when it was.
void ConvertDocumentResolution(uint8_t* changed);
// The resolution the document header now holds becomes the working one and
// the song, the undo snapshots, the clipboard, the markers, the edit
// selection, the cue and the locator memories are converted to it.
void ChangeClockResolution();
