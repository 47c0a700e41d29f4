// STAND-IN(colour_schemes): the colour schemes' defaults until they fill
// gColourScheme at start-up. No scheme is applied: the style record is all
// zeros unless a test sets a field or a byte, the editor colours and the window
// background colour are kept here for want of the preferences, and an
// icon's information adds nothing.
#include "ui/standin_colour_schemes.h"

#include <map>


namespace {

std::map<uint16_t, int16_t>& StyleWords() {
  static auto* words = new std::map<uint16_t, int16_t>;
  return *words;
}

TbRGBColor gEditorColors[2] = {};
int32_t gEditorColorStores = 0;

std::map<uint16_t, uint8_t>& StyleBytes() {
  static auto* bytes = new std::map<uint16_t, uint8_t>;
  return *bytes;
}

int16_t GetStyleWordStandIn(uint16_t offset) {
  auto found = StyleWords().find(offset);
  return found == StyleWords().end() ? 0 : found->second;
}

uint8_t GetStyleByteStandIn(uint16_t offset) {
  auto found = StyleBytes().find(offset);
  return found == StyleBytes().end() ? 0 : found->second;
}

void SetEditorColorsStandIn(const TbRGBColor* first, const TbRGBColor* second) {
  gEditorColors[0] = *first;
  gEditorColors[1] = *second;
  ++gEditorColorStores;
}

void GetIconInfoRecordStandIn(WindowsIconRecord*) {}

ColourSetting gWindowBackColor = {0, 0, 0, 0};

ColourSetting GetWindowBackColorSettingStandIn() { return gWindowBackColor; }

}  // namespace

ColourSchemeHooks gColourScheme = {
    GetStyleWordStandIn,
    GetStyleByteStandIn,
    SetEditorColorsStandIn,
    GetIconInfoRecordStandIn,
    GetWindowBackColorSettingStandIn,
};

void SetStandInStyleWord(uint16_t offset, int16_t value) { StyleWords()[offset] = value; }

void SetStandInStyleByte(uint16_t offset, uint8_t value) { StyleBytes()[offset] = value; }

void ClearStandInStyle() {
  StyleWords().clear();
  StyleBytes().clear();
}

void GetStandInEditorColors(TbRGBColor* first, TbRGBColor* second, int32_t* stores) {
  *first = gEditorColors[0];
  *second = gEditorColors[1];
  *stores = gEditorColorStores;
}

void SetStandInWindowBackColor(ColourSetting color) { gWindowBackColor = color; }
