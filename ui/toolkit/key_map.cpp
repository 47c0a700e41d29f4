// The key table and the two ways of reading it: live from the PC keys, or
// the copy the keyboard scan froze.
#include "ui/toolkit/key_map.h"

#include "core/ui_hooks.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"

std::atomic<uint32_t> gFrozenKeyMap[4] = {};
std::atomic<uint8_t> gKeyboardWindowFocused{0};
std::atomic<uint8_t> gAppInactiveOrMinimized{0};
uint16_t& gKeyModifiers = gEventRecord.modifiers;

namespace {

constexpr int32_t kTableKeys = 43;
// The PC keys and, at the same index, their classic codes. Word 0 takes the
// first 24 codes and A (code 0), word 1 the next 16, word 3 the arrows.
constexpr int32_t kPcKeys[kTableKeys] = {
    'Z', 'S', 'X', 'D', 'C', 'V', 'G', 'B', 'H', 'Q', '2', 'W', '3', 'E',
    'R', '5', 'T', '6', 'Y', '7', '9', 'O', '0', VK_OEM_6, 'N', 'J', 'M', VK_OEM_COMMA,
    'L', VK_OEM_PERIOD, 'U', 'I', 'P', VK_OEM_4, VK_OEM_1, VK_OEM_7, VK_MENU, VK_CONTROL, VK_OEM_2, VK_SHIFT,
    VK_LEFT, VK_RIGHT, 'A'};
constexpr uint8_t kClassicCodes[kTableKeys] = {6,  1,  7,  2,  8,  9,  5,  11, 4,  12, 19, 13, 20, 14,
                                               15, 23, 17, 22, 16, 26, 25, 31, 29, 30, 45, 38, 46, 43,
                                               37, 47, 32, 34, 35, 33, 41, 39, 58, 55, 44, 56, 123, 124, 0};

void SetCode(KeyMap* map, int32_t code) { map->words[code / 32] |= 1u << (code % 32); }

}  // namespace

void ReadKeyMap(KeyMap* map) {
  *map = KeyMap{};
  int16_t states[kTableKeys];
  GetAsyncKeyStates(kPcKeys, states, kTableKeys);
  for (int32_t i = 0; i < kTableKeys; ++i) {
    if (states[i] < 0) SetCode(map, kClassicCodes[i]);
  }
}

void FreezeKeyMap(const KeyMap& map) {
  for (int32_t i = 0; i < 4; ++i) gFrozenKeyMap[i].store(map.words[i], std::memory_order_relaxed);
}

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
