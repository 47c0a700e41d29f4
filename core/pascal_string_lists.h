// String lists kept in one relocatable block: the item count (u16, native
// order), then the items as packed length-prefixed strings, numbered from 0.
// A damaged list (a count or a length that runs past the block) is never
// read past its end.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The address after n packed strings from start (start itself for n <= 0),
// or null when a string would run past `end`.
const uint8_t* SkipPascalStrings(const uint8_t* start, int32_t n, const uint8_t* end);
// Empties out, then copies item `index` of the list into it when the list
// holds it. Returns out.
StringPtr GetPStringListItem(Handle list, StringPtr out, int32_t index);
// Replaces item `index` by text, growing or shrinking the block at the
// item's place. -50 for an index not below the count (or a damaged list),
// the memory status when the block cannot grow; the list is then unchanged.
OSErr SetPStringListItem(Handle list, int32_t index, ConstStringPtr text);
