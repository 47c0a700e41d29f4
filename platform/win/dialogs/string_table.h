// The program's string table: one 'KSTR' resource per string id, holding the
// string length-prefixed (UTF-8), as the resource compiler lays it out.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// Copies string `id` into the buffer, NUL-terminated and cut to fit (at a
// character boundary); the length copied, 0 when there is no such string.
int32_t LoadString(HINSTANCE instance, UINT id, char* buffer, int32_t capacity);
