// The smallest song a benchmark of one track needs: the platform layer
// started and one locked one-track section, made once, current with its
// track.
#pragma once
#include "model/current_state.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

inline void UseOneTrackSection() {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  static const Handle section = [] {
    const Handle h = NewOneTrackSection();
    TbHandleLock(h);
    return h;
  }();
  SetCurrentSection(section);
  SetCurrentTrackIndex(0);
}
