/*
 * Two ids are equal when all four fields match, Data4 bytewise.
 */
#include "platform/win/manager/com_objects.h"

#include <cstring>

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
