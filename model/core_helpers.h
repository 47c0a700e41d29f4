// The small services every part of the program calls, in one include: the
// memory floor, length-prefixed strings, messages, rounding arithmetic and
// random ranges, the busy cursor, the scratch rectangle and the byte order
// of stored setup records.
#pragma once
#include "model/app_messages.h"
#include "model/arithmetic.h"
#include "model/busy_cursor.h"
#include "model/memory_helpers.h"
#include "model/pascal_strings.h"
#include "model/scratch_rect.h"
#include "model/stored_records.h"
