// What making a section current asks of the shell: the section's own view
// (its track selection, where it left the Graphic Editor and the Tracks
// window, the editor's lanes and its edit range) and its zoom step. The shell fills the
// record at start-up (WireUi); until then the default brings
// nothing back (midi/standin_ui.cpp).
#pragma once
#include <cstdint>

struct SectionViewHooks {
  void (*ApplySectionView)(bool resetTracks);
  // The editors' pitch axis at the section's zoom step (a signed byte).
  void (*ApplyZoomStep)(int16_t step);
};
extern SectionViewHooks gSectionView;
