// The positions of the graphic editor's header parts.
#include "editors/editor_header_layout.h"

#include <algorithm>

#include "ui/colour_schemes.h"

EditorHeaderLayout gEditorHeader{};

namespace {

constexpr int16_t kToolPitch = 26, kToolWidth = 25, kShortToolHeight = 12, kTallToolHeight = 25;
constexpr int16_t kRow = 13;  // the pitch of the boxes' rows
constexpr int16_t kSmallBox = 12;
constexpr int16_t kDrumButtonWidth = 7, kDrumButtonHeight = 9, kDrumButtonPitch = 8;
// The status box sits at the band's right end, never over the zoom buttons.
constexpr int16_t kFirstStatusLeft = 515, kStatusWidth = 220;

Rect At(int16_t left, int16_t top, int16_t width, int16_t height) {
  return Rect{top, left, int16_t(top + height), int16_t(left + width)};
}

}  // namespace

void LayoutEditorHeader(int16_t l, int16_t t, int16_t right) {
  EditorHeaderLayout& h = gEditorHeader;
  for (int16_t i = 0; i < kToolColumns; ++i) {
    h.tools[i] = At(int16_t(l + i * kToolPitch), t, kToolWidth, kShortToolHeight);
    h.tools[kToolColumns + i] = At(int16_t(l + i * kToolPitch), int16_t(t + kRow), kToolWidth, kTallToolHeight);
  }
  h.pitchBendView = At(int16_t(l + 105), t, 49, kRow);
  h.rest = At(int16_t(l + 105), int16_t(t + kRow), 49, kRow);
  h.noteDuration = At(int16_t(l + 157), int16_t(t + kRow), 26, 26);
  h.channel = At(int16_t(l + 183), t, 25, kSmallBox);
  for (int16_t i = 0; i < 4; ++i) {
    h.durationModifiers[i] = At(int16_t(l + 183 + (i % 2) * kRow), int16_t(t + kRow + (i / 2) * kRow), kRow, kRow);
  }
  for (int16_t i = 0; i < 3; ++i) h.velocity[i] = At(int16_t(l + 209), int16_t(t + i * kRow), 291 - 209, kRow);
  h.legato = At(int16_t(l + 265), int16_t(t + kRow), 26, kRow);
  for (int16_t i = 0; i < kDrumVelocityButtons; ++i) {
    h.drumVelocity[i] = At(int16_t(l + 209 + i * kDrumButtonPitch), int16_t(t + 3 * kRow + 1), kDrumButtonWidth,
                           kDrumButtonHeight);
  }
  h.outputBank = At(int16_t(l + 348), t, 80, kRow);
  h.program = At(int16_t(l + 325), int16_t(t + kRow), 431 - 325, kRow);
  h.swing = At(int16_t(l + 485), t, 23, kRow);
  // The output's volume and pan share the row under the program box.
  constexpr int16_t kOutputBoxWidth = 52;
  h.outputVolume = At(int16_t(l + 325), int16_t(t + 2 * kRow), kOutputBoxWidth, kRow);
  h.outputPan = At(int16_t(l + 325 + kOutputBoxWidth + 1), int16_t(t + 2 * kRow), kOutputBoxWidth, kRow);
  // The readout: the message and the pitch right of the velocities, the
  // value and the position between the program box and the swing and zoom
  // buttons.
  constexpr int16_t kReadoutLeft = 293, kMessageWidth = 55, kPitchWidth = 31;
  constexpr int16_t kValueLeft = 432, kValueWidth = 52;
  h.readoutMessage = At(int16_t(l + kReadoutLeft), t, kMessageWidth, kRow);
  h.readoutPitch = At(int16_t(l + kReadoutLeft), int16_t(t + kRow), kPitchWidth, kRow);
  h.readoutValue = At(int16_t(l + kValueLeft), int16_t(t + kRow), kValueWidth, kRow);
  h.readoutTime = At(int16_t(l + kValueLeft), int16_t(t + 2 * kRow), kValueWidth, kRow);
  for (int16_t i = 0; i < kZoomButtons; ++i) {
    h.zoom[i] = At(int16_t(l + 485 + (i % 2) * kRow), int16_t(t + kRow + (i / 2) * kRow), kRow, kRow);
  }
  const int16_t statusLeft =
      std::max<int16_t>(int16_t(l + kFirstStatusLeft), int16_t(right - kSectionButtonSide - 6 - kStatusWidth));
  h.status = At(statusLeft, t, kStatusWidth, int16_t(3 * kRow));
  h.sectionNavigation = At(int16_t(right - kSectionButtonSide - 2), int16_t(t + 2), kSectionButtonSide,
                           kSectionButtonSide);
  h.band = Rect{t, l, int16_t(t + gEditorHeaderHeight), right};
}
