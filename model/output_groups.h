// Mixer groups. Main outputs that share a group number form a chain in
// table order through their previous and next links (index + 1); the
// number is what a song keeps of a group, so the chains are made again from
// it whenever the table's order or its numbers change.
#pragma once
#include <cstdint>

constexpr uint8_t kMaxGroupNumber = 31;

// Links each main output to the others of its group number in table order;
// an output without a number keeps no links.
void RebuildChannelGroups();
// Songs written before the outputs kept their group number hold the chains
// alone: each such chain gets the lowest free number, so that rebuilding
// keeps it. A read table passes through this before RebuildChannelGroups.
void NumberUnnumberedChains();
// The lowest group number (1..31) that no main output holds except those
// for which `inGroup(index)` is true (they are about to take the number);
// 0 when every number is taken.
uint8_t FreeGroupNumber(bool (*inGroup)(int32_t index, const void* data), const void* data);
// Gives every member of the chain through `index` the lowest number no
// other main output holds; false (nothing changed) when none is free.
bool NumberGroupOf(int32_t index);
