// The key table and the two ways of reading it: live from the PC keys, or
// the copy the keyboard scan froze.
#include "core/key_map.h"

#include "core/ui_hooks.h"
#include "platform/win/input.h"
#include "platform/win/win_keys.h"

std::atomic<uint32_t> gFrozenKeyMap[4] = {};
std::atomic<uint8_t> gKeyboardWindowFocused{0};
// A reference, not a copy: a write through either name changes the event record's modifiers.
uint16_t& gKeyModifiers = gEventRecord.modifiers;

namespace {

struct KeyPair {
  int32_t virtualKey;
  uint8_t code;
};

// Word 0 takes the first 24 codes, word 1 the next 16, word 3 the arrows.
constexpr KeyPair kKeyTable[] = {
    {'Z', 6},           {'S', 1},         {'X', 7},           {'D', 2},          {'C', 8},
    {'V', 9},           {'G', 5},         {'B', 11},          {'H', 4},          {'Q', 12},
    {'2', 19},          {'W', 13},        {'3', 20},          {'E', 14},         {'R', 15},
    {'5', 23},          {'T', 17},        {'6', 22},          {'Y', 16},         {'7', 26},
    {'9', 25},          {'O', 31},        {'0', 29},          {VK_OEM_6, 30},    {'N', 45},
    {'J', 38},          {'M', 46},        {VK_OEM_COMMA, 43}, {'L', 37},         {VK_OEM_PERIOD, 47},
    {'U', 32},          {'I', 34},        {'P', 35},          {VK_OEM_4, 33},    {VK_OEM_1, 41},
    {VK_OEM_7, 39},     {VK_MENU, 58},    {VK_CONTROL, 55},   {VK_OEM_2, 44},    {VK_SHIFT, 56},
    {VK_LEFT, 123},     {VK_RIGHT, 124}};
static_assert(sizeof kKeyTable / sizeof kKeyTable[0] == 42);

// Code 58 lands in word 1 (58 / 32) at bit 26 (58 % 32). The code must lie in 0..127, or the index
// leaves the four words.
void SetCode(KeyMap* map, int32_t code) { map->words[code / 32] |= 1u << (code % 32); }

}  // namespace

void ReadKeyMap(KeyMap* map) {
  *map = KeyMap{};
  for (const KeyPair& pair : kKeyTable) {
    // GetAsyncKeyState sets the top bit of its signed 16-bit result while the key is down, so a
    // negative value means held.
    if (GetAsyncKeyState(pair.virtualKey) < 0) SetCode(map, pair.code);
  }
}

// Each word is atomic by itself, but the four stores are not one unit. IsKeyDown can live with
// that because its answer comes from a single bit of a single word.
void FreezeKeyMap(const KeyMap& map) {
  for (int32_t i = 0; i < 4; ++i) gFrozenKeyMap[i].store(map.words[i], std::memory_order_relaxed);
}

// While the keyboard window has the focus, the answer is as old as the last FreezeKeyMap;
// otherwise every call polls the whole key table. In a live reading, a code missing from the table
// is always up.
bool IsKeyDown(int32_t code) {
  if (code < 0 || code > 127) return false;
  KeyMap map;
  if (gKeyboardWindowFocused.load(std::memory_order_relaxed) != 0) {
    for (int32_t i = 0; i < 4; ++i) map.words[i] = gFrozenKeyMap[i].load(std::memory_order_relaxed);
  } else {
    ReadKeyMap(&map);
  }
  return (map.words[code / 32] >> (code % 32) & 1u) != 0;
}
