// Classic alias records ('alis') as songs made on other systems carry them,
// built byte by byte for the tests of the alias layer and its users.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/alias.h"
#include "platform/bytes.h"

struct ClassicAliasEntryText {
  uint16_t tag;
  std::string data;
};

// A classic record: the published 150-byte header (user type 0, size,
// version 2, the target's name) and the tagged entries, ended by 0xFFFF.
inline std::vector<uint8_t> ClassicRecord(const std::vector<ClassicAliasEntryText>& entries,
                                          const std::string& fileName = "") {
  std::vector<uint8_t> record(kClassicAliasEntriesOffset, 0);
  WriteBE16(&record[6], 2);
  record[kClassicAliasFileNameOffset] = uint8_t(fileName.size());
  std::memcpy(&record[kClassicAliasFileNameOffset + 1], fileName.data(), fileName.size());
  for (const ClassicAliasEntryText& e : entries) {
    uint8_t header[4];
    WriteBE16(header, e.tag);
    WriteBE16(header + 2, uint16_t(e.data.size()));
    record.insert(record.end(), header, header + 4);
    record.insert(record.end(), e.data.begin(), e.data.end());
    if (e.data.size() % 2 != 0) record.push_back(0);
  }
  record.insert(record.end(), {0xFF, 0xFF, 0, 0});
  WriteBE16(&record[kClassicAliasSizeOffset], uint16_t(record.size()));
  return record;
}

// The colon form of a whole path ("/a/b" becomes ":a:b"), as a full-path
// entry holds it.
inline std::string Colons(std::string path) {
  for (char& c : path) c = c == '/' ? ':' : c;
  return path;
}
