// The small services every part of the program calls, in one include: the
// memory floor, length-prefixed strings, rounding arithmetic and random
// ranges, the cursor and the scratch rectangle, and the byte order of
// stored setup records.
#pragma once
#include "core/arithmetic.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "core/win32_helpers.h"
