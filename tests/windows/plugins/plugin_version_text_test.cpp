// A plug-in's version text and sort order: from the library file's version
// word (nibbles, a lead byte before the major number, the minor number kept
// in the entry when its nibble is full) or from the version the plug-in
// reports (bytes for CLAP and large values, else decimal); no text for 0.
#include "windows/plugins/plugin_version_text.h"

#include <gtest/gtest.h>

#include "plugins/plugin_list.h"

namespace {

uint32_t VersionOrder(uint32_t major, uint32_t minor, uint32_t revision) {
  return major << 16 | minor << 8 | revision;
}

TEST(PluginVersionText, FileAndReportedVersionsGiveTextAndOrder) {
  const struct {
    uint32_t version;
    bool reported;
    uint8_t kind;
    uint8_t entryMinor;
    const char* text;
    uint32_t order;
  } kCases[] = {
      {0, false, kPluginKindVst, 0, "", 0},
      {0, true, kPluginKindVst, 0, "", 0},
      {0x0123, false, kPluginKindVst, 0, "1.2.3", VersionOrder(1, 2, 3)},
      {0x0120, false, kPluginKindVst, 0, "1.2", VersionOrder(1, 2, 0)},
      {0x01F4, false, kPluginKindVst, 9, "1.9.4", VersionOrder(1, 9, 4)},
      {0x010305, false, kPluginKindVst, 0, "13.0.5", VersionOrder(13, 0, 5)},
      {2400, true, kPluginKindVst, 0, "2.4", VersionOrder(2, 4, 0)},
      {1234, true, kPluginKindVst, 0, "1.2.34", VersionOrder(1, 2, 34)},
      {0x010203, true, kPluginKindVst, 0, "1.2.3", VersionOrder(1, 2, 3)},
      {0x0305, true, kPluginKindClap, 0, "0.3.5", VersionOrder(0, 3, 5)},
  };
  for (const auto& c : kCases) {
    PluginListEntry entry = {};
    entry.version = c.version;
    entry.kind = c.kind;
    entry.fileVersionMinor = c.entryMinor;
    entry.optionFlags = c.reported ? kPluginOptionVendorVersion : 0;
    const PluginVersion version = FormatPluginVersion(entry);
    EXPECT_EQ(version.text, c.text) << std::hex << c.version;
    EXPECT_EQ(version.order, c.order) << std::hex << c.version;
  }
}

TEST(PluginVersionText, LaterVersionsSortLater) {
  PluginListEntry older = {}, newer = {};
  older.version = 0x0129;
  newer.version = 0x0130;
  EXPECT_LT(FormatPluginVersion(older).order, FormatPluginVersion(newer).order);
  older.optionFlags = newer.optionFlags = kPluginOptionVendorVersion;
  older.version = 1999;
  newer.version = 2001;
  EXPECT_LT(FormatPluginVersion(older).order, FormatPluginVersion(newer).order);
}

}  // namespace
