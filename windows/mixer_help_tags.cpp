// The parts are found as the presses find them, so a tag always names what
// a press there would do.
#include "windows/mixer_help_tags.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "platform/draw/rect.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_context_menu.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"

namespace {

// A tag is one Pascal string at most; the Inputs list stops before a line
// that would not fit.
constexpr size_t kMostTagLength = 255;
constexpr const char* kInputsTitle = "Inputs:";
constexpr const char* kTagLineBreak = "\r\n";
// Two-part texts split here into the title and the text.
constexpr char kTagPartsSeparator = '|';

void StorePascal(const std::string& text, StringPtr out) {
  const size_t length = std::min(text.size(), kMostTagLength);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, text.data(), length);
}

// "Inputs:" and a line per entry of the strip's Inputs list; empty when
// the list is.
std::string InputsTag(int32_t index) {
  const std::vector<std::string> labels = MixerStripInputLabels(index);
  if (labels.empty()) return {};
  std::string tag = kInputsTitle;
  for (const std::string& label : labels) {
    const std::string line = kTagLineBreak + label;
    if (tag.size() + line.size() > kMostTagLength) break;
    tag += line;
  }
  return tag;
}

// The tag of a point inside the strip of output `index` (the current
// output), and the part's rectangle.
std::string StripTag(const MixerView& view, int32_t index, Point local, Rect* area) {
  const OutputChannel* channel = GetOutputRecord(index);
  const bool master = index == MixerMasterIndex(), main = index < gMainOutputCount;
  const auto inside = [&](MixerCell cell) {
    const Rect rect = SetMixerCellRect(view, index, cell);
    if (!TbPointInRect(local, &rect)) return false;
    *area = rect;
    return true;
  };
  const Rect knob = MixerFaderKnobRect(view, index, GetStripLevel(ShowsChannelValues()));
  if (master && inside(kMixerCellTitle)) return "Snap shot mixer channels";
  if (TbPointInRect(local, &knob)) {
    *area = knob;
    return StringFromPascal(channel->name);
  }
  if (!master && inside(kMixerCellMute)) return "mute";
  if (!master && inside(kMixerCellSolo)) return "solo";
  if (inside(kMixerCellName)) return InputsTag(index);
  if (!master && inside(kMixerCellPanKnob)) return "click and drag to change pan";
  if (!master && !main && inside(kMixerCellProgram)) return "click to select|edit plugin";
  if (inside(kMixerCellVolumeValue)) return "click to change volume";
  if (!master && inside(kMixerCellPanValue)) return "click to change pan";
  // The rest are a main strip's cells.
  if (!main) return {};
  if (inside(kMixerCellProgram)) {
    if (!ShowsChannelValues()) return "click to specify pre or post";
    if (FindOutputDriver(channel->slotType[0]) != nullptr) return "click to select|edit plugin";
    return "click to specify program or preset";
  }
  if (inside(kMixerCellBank)) return "click to change bank";
  if (inside(kMixerCellPort)) return "click to change layers or port";
  if (inside(kMixerCellChannel)) return "click to change channel";
  return {};
}

// What each toolbar button does, in the buttons' order.
constexpr const char* kToolButtonTags[kMixerToolButtonCount] = {
    "Turn all notes off",
    "Select main or aux page",
    "Enable or disable automation playback",
    "Enable or disable automation recording",
    "Capture current settings to tracks",
    "Add a mixer channel",
    "Add an aux buss",
};

// The tag of the shown toolbar button under the point, its rectangle in
// the window's own coordinates.
bool ToolButtonTag(Point local, StringPtr title, Rect* area) {
  const HWND mixer = gMixerWindow != nullptr ? gMixerWindow->window : 0;
  if (mixer == 0) return false;
  for (int32_t button = 0; button < kMixerToolButtonCount; ++button) {
    const HWND control = GetDlgItem(mixer, kMixerToolButtonFirst + button);
    RECT screen{};
    if (control == 0 || !IsWindowVisible(control) || !GetWindowRect(control, &screen)) continue;
    POINT topLeft{screen.left, screen.top}, bottomRight{screen.right, screen.bottom};
    if (!ScreenToClient(mixer, &topLeft) || !ScreenToClient(mixer, &bottomRight)) continue;
    const Rect rect{int16_t(topLeft.y), int16_t(topLeft.x), int16_t(bottomRight.y), int16_t(bottomRight.x)};
    if (!TbPointInRect(local, &rect)) continue;
    StorePascal(kToolButtonTags[button], title);
    *area = rect;
    return true;
  }
  return false;
}

}  // namespace

bool UpdateMixerHelpTag(Point local, StringPtr title, StringPtr text, Rect* area) {
  if (ToolButtonTag(local, title, area)) {
    text[0] = 0;
    return true;
  }
  const MixerView view = CurrentMixerView();
  const int32_t index = HitTestMixerStrip(view, local.h);
  if (index < 0 || !IsMixerStripVisible(view, index) || GetOutputRecord(index) == nullptr) return false;
  const int32_t saved = gCurrentOutputIndex;
  gCurrentOutputIndex = index;
  const std::string tag = StripTag(view, index, local, area);
  gCurrentOutputIndex = saved;
  if (tag.empty()) return false;
  const size_t split = tag.find(kTagPartsSeparator);
  StorePascal(tag.substr(0, split), title);
  StorePascal(split == std::string::npos ? std::string() : tag.substr(split + 1), text);
  return true;
}
