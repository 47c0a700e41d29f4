// With no menu bar in this build, a menu is the texts of its items.
#include "ui/menus.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {
std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>>& MenuTexts() {
  static std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> texts;
  return texts;
}
}  // namespace

void SetMenuItemPString(uint32_t menu, int16_t item, ConstStringPtr text) {
  MenuTexts()[{menu, item}] = std::vector<uint8_t>(text + 1, text + 1 + text[0]);
}

void GetMenuItemPString(uint32_t menu, int16_t item, StringPtr out) {
  out[0] = 0;
  const auto found = MenuTexts().find({menu, item});
  if (found == MenuTexts().end()) return;
  out[0] = uint8_t(found->second.size());
  std::memcpy(out + 1, found->second.data(), found->second.size());
}
