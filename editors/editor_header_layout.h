// The header band of the graphic editor: where its tool buttons, value
// boxes, zoom buttons, status box and section button lie, from the band's
// top-left corner. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int16_t kToolColumns = 4;              // tools per row, two rows
constexpr int16_t kDrumVelocityButtons = 6;
constexpr int16_t kZoomButtons = 4;
// The zoom buttons in their order in the band: the upper row zooms in.
enum EditorZoomButton : int16_t {
  kZoomTimeIn = 0,
  kZoomRowsIn = 1,
  kZoomTimeOut = 2,
  kZoomRowsOut = 3,
};
constexpr int16_t kSectionButtonSide = 20;

struct EditorHeaderLayout {
  Rect tools[2 * kToolColumns];  // the first row 25 x 12, the second 25 x 25
  Rect pitchBendView;
  Rect rest;                     // under the pitch-bend button: a step-entry rest
  Rect noteDuration;
  Rect channel;
  Rect durationModifiers[4];
  Rect velocity[3];              // note velocity, drum velocity, release velocity
  Rect legato;
  Rect outputBank;
  Rect program;
  Rect swing;
  Rect outputVolume;             // the current track's output channel: volume and pan
  Rect outputPan;
  Rect zoom[kZoomButtons];
  Rect status;
  // The position readout: a message, the pitch and the value (or a length)
  // over the pointer's position.
  Rect readoutMessage;
  Rect readoutPitch;
  Rect readoutValue;
  Rect readoutTime;
  Rect drumVelocity[kDrumVelocityButtons];
  Rect sectionNavigation;
  Rect band;                     // the whole band
};
extern EditorHeaderLayout gEditorHeader;

// The band's parts laid out from its left and top to the right edge.
void LayoutEditorHeader(int16_t left, int16_t top, int16_t right);
