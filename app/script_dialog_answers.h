// What a script gives the items of the next dialog before its button is
// pressed: a text, a check box's state, a combo box's choice, a radio button
// or a slider's position. Each is given through the messages a user's typing
// or click produces, so the dialog procedure reacts as it does to a user.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/manager/win_types.h"

enum class ItemAnswerKind : uint8_t { kText, kCheck, kChoice, kRadio, kSlider };

struct ScriptItemAnswer {
  ItemAnswerKind kind;
  int32_t item;
  std::string value;  // the text, "on"/"off", the choice's text, unused, the position
};

// Gives the dialog's item the answer; empty when the item took it, else
// what is wrong, naming the item: no such item, an item of another kind, a
// disabled item, a choice or position the item does not have, or an item
// that did not keep what it was given (the dialog procedure undid it).
std::string GiveItemAnswer(HWND dialog, const ScriptItemAnswer& answer);
