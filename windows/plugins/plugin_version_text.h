// A plug-in's version as the Plug-Ins window shows and sorts it: from the
// library file's version word, or from the version the plug-in reports of
// itself (option kPluginOptionVendorVersion).
#pragma once
#include <cstdint>
#include <string>

struct PluginListEntry;

struct PluginVersion {
  std::string text;  // empty for a version of 0
  uint32_t order;    // major << 16 | minor << 8 | revision, for sorting
};
PluginVersion FormatPluginVersion(const PluginListEntry& entry);
