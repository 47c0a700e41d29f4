// STAND-IN(ui): until the shell installs its own, a section made current
// brings no view back: there are no windows to place and no lanes to set.
#include "midi/section_view_hooks.h"

namespace {

void NoSectionView(bool) {}

}  // namespace

SectionViewHooks gSectionView = {NoSectionView};
