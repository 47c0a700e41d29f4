// The scheme colour table 'KCOL': a 16-bit entry count and 117 entries of
// red, green and blue bytes and a byte that carries no colour, held in the
// order it is stored (the count big-endian). A scheme that has only a
// classic 'clut' gets a 'KCOL' made from it and added to the current
// resource file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/gdi/gdi.h"

// The classic colour table a factory scheme carries beside its style record.
constexpr ResType kClutType = FourCC("clut");
constexpr ResType kSchemeColorType = FourCC("KCOL");
constexpr uint16_t kSchemeColorCount = 117;
constexpr int32_t kSchemeColorTableBytes = 2 + 4 * kSchemeColorCount;
// What fills the entries a converted 'clut' does not have.
constexpr uint8_t kSchemeColorFiller[4] = {0xDE, 0xAD, 0xC0, 0xED};

// The loaded table (0 when none) and a copy of its entry 11.
extern Handle gSchemeColorTable;
extern TbRGBColor gSchemeColor11;

// A new table from the bytes of a 'clut' as stored: the count is the
// 'clut''s size field (its entry count less one), its first 117 entries give
// the high bytes of their components, the rest are filler. 0 for a damaged
// 'clut' or without memory.
Handle NewSchemeColorTableFromClut(const uint8_t* clut, size_t size);
// The entry count field of a table.
uint16_t SchemeColorTableCount(Handle table);
// Entry n of a table as a 16-bit colour (each byte b as b * 256); false and
// black when the block does not hold it.
bool SchemeColorAt(Handle table, int32_t n, TbRGBColor* out);

// Entry n of the loaded table as a Windows colour value; black without a
// table or past its end.
COLORREF SchemeColorRef(int32_t n);

// Loads 'KCOL' id (or makes it from 'clut' id) as gSchemeColorTable; with
// toSettings its entries 30 and 31 become the editor colours of the
// preferences. True when the table had to be grown to 117 entries.
bool LoadSchemeColorTable(int16_t id, bool toSettings);
// Lets the loaded table go.
void ReleaseSchemeColorTable();
