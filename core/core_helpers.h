// The small services every part of the program calls, in one include: the
// memory floor, length-prefixed strings, messages, rounding arithmetic and
// random ranges, the busy cursor, the message pump and
// the press loop, the scratch rectangle with its number drawing and the
// byte order of stored setup records.
#pragma once
#include "core/app_messages.h"
#include "core/arithmetic.h"
#include "core/busy_cursor.h"
#include "core/memory_helpers.h"
#include "core/modal_loops.h"
#include "core/pascal_strings.h"
#include "core/scratch_drawing.h"
#include "core/stored_records.h"
#include "core/win32_helpers.h"
