// STAND-IN(preferences): the preferences' defaults for the colours a scheme
// hands on, until the preferences fill gSchemeSettings at start-up. The
// colours are kept here, for want of the preferences record, where tests
// read them; the preferences file is not opened here.
#include "ui/standin_preferences.h"

#include <map>

#include "core/stored_records.h"

namespace {

TbRGBColor gEditorColors[2] = {};
int32_t gEditorColorStores = 0;

std::map<int16_t, ColourSetting>& SchemeColors() {
  static auto* colors = new std::map<int16_t, ColourSetting>;
  return *colors;
}

void SetEditorColorsStandIn(const TbRGBColor* first, const TbRGBColor* second) {
  gEditorColors[0] = *first;
  gEditorColors[1] = *second;
  ++gEditorColorStores;
}

void StoreSchemeColorStandIn(int16_t entry, const uint8_t bytes[4]) {
  SchemeColors()[entry] = ColourSetting{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// The file is only ever open when a test opened it.
bool OpenPreferencesResourceFileStandIn() { return gPrefsResFile != -1; }

}  // namespace

SchemeSettingsHooks gSchemeSettings = {SetEditorColorsStandIn, StoreSchemeColorStandIn,
                                       OpenPreferencesResourceFileStandIn};

void GetStandInEditorColors(TbRGBColor* first, TbRGBColor* second, int32_t* stores) {
  *first = gEditorColors[0];
  *second = gEditorColors[1];
  *stores = gEditorColorStores;
}

ColourSetting GetStandInSchemeColor(int16_t entry) {
  const auto found = SchemeColors().find(entry);
  return found == SchemeColors().end() ? ColourSetting{0, 0, 0, 0} : found->second;
}
