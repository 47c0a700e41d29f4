// The version of a program or library file, from the version record among
// the file's own resources ('KVER' 1): the product version and the file
// version, each as major, minor, third and fourth (build) parts, big-endian
// 16-bit words. The program reads its own at start-up; its About window and
// the version stamped into documents both come from it.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

constexpr ResType kVersionRecordType = FourCC("KVER");
constexpr int16_t kVersionRecordId = 1;

// The version word of the file at path: major << 8 | min(minor, 15) << 4 |
// (third & 15) from the product version, the build number its fourth part
// and *minor (when not null) its whole minor part. A product version whose
// word is 0 gives way to the file version (its minor's low four bits).
// kErrFileNotFound (-43), with the word and the build number 0, when the
// file has no resources, they are damaged, or they hold no whole record.
OSErr ReadExeVersionInfo(const char* path, uint16_t* versionWord, uint32_t* buildNumber, uint8_t* minor);
