/*
 * Steps a length-prefixed name to its next numbered variant in place, comparing it with no other
 * names.
 */
#include "plugins/unique_names.h"

#include <cstring>
#include <string>

namespace {
constexpr int32_t kLongestUniqueName = 31;
}

bool MakeUniqueName(StringPtr name) {
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  const size_t hyphen = text.rfind('-');
  std::string stem = text;
  unsigned long number = 1;
  // Nine digits at most keep stoul in range; "Pad-" or "Pad-x" counts as unnumbered and becomes
  // "Pad--2" or "Pad-x-2".
  if (hyphen != std::string::npos && hyphen + 1 < text.size() && text.size() - hyphen - 1 <= 9 &&
      text.find_first_not_of("0123456789", hyphen + 1) == std::string::npos) {
    stem = text.substr(0, hyphen);
    number = std::stoul(text.substr(hyphen + 1));
  }
  // Leading zeros are not kept: "Pad-007" becomes "Pad-8".
  const std::string result = stem + "-" + std::to_string(number + 1);
  if (result.size() > size_t(kLongestUniqueName)) return false;
  name[0] = uint8_t(result.size());
  std::memcpy(name + 1, result.data(), result.size());
  return true;
}
