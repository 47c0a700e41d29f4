// Version words come in two forms. A library file's word holds its parts as
// nibbles (with a high byte that leads the major number); a version the
// plug-in reports is either three bytes (CLAP plug-ins, and any value past
// 16 bits) or a decimal number such as 2400 for 2.4.
#include "windows/plugins/plugin_version_text.h"

#include "plugins/plugin_list.h"

namespace {

constexpr uint32_t kNibble = 0xF, kByte = 0xFF;
constexpr uint32_t kDecimalMajor = 1000, kDecimalMinor = 100;
constexpr uint32_t kLargestDecimalVersion = 0xFFFF;
// A minor nibble with every bit set: the entry keeps the real minor number.
constexpr uint32_t kMinorInEntry = kNibble;

uint32_t Order(uint32_t major, uint32_t minor, uint32_t revision) {
  return (major & kByte) << 16 | (minor & kByte) << 8 | (revision & kByte);
}

}  // namespace

PluginVersion FormatPluginVersion(const PluginListEntry& entry) {
  const uint32_t v = entry.version;
  if (v == 0) return {};
  if ((entry.optionFlags & kPluginOptionVendorVersion) != 0) {
    uint32_t major = v / kDecimalMajor, minor = v % kDecimalMajor / kDecimalMinor, revision = v % kDecimalMinor;
    if (v > kLargestDecimalVersion || entry.kind == kPluginKindClap) {
      major = v >> 16;
      minor = v >> 8 & kByte;
      revision = v & kByte;
    }
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (revision != 0) text += "." + std::to_string(revision);
    return {text, Order(major, minor, revision)};
  }
  const uint32_t lead = v >> 16 & kByte;
  uint32_t minor = v >> 4 & kNibble;
  if (minor == kMinorInEntry) minor = entry.fileVersionMinor;
  const uint32_t revision = v & kNibble;
  // The lead byte's value is written before the major nibble's digits.
  const std::string majorText = (lead != 0 ? std::to_string(lead) : std::string()) + std::to_string(v >> 8 & kNibble);
  const auto major = uint32_t(std::stoul(majorText));
  std::string text = majorText + "." + std::to_string(minor);
  if (revision != 0) text += "." + std::to_string(revision);
  return {text, Order(major, minor, revision)};
}
