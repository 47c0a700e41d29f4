// What a script gives the items of the next dialog before its button is
// pressed: a text, a check box's state, a combo box's choice, a radio button,
// a slider's position or a click on a push button that does not end the
// dialog (one that opens a chooser). Each is given through the messages a user's typing
// or click produces, so the dialog procedure reacts as it does to a user.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/manager/win_types.h"

enum class ItemAnswerKind : uint8_t { kText, kCheck, kChoice, kRadio, kSlider, kPress };

struct ScriptItemAnswer {
  ItemAnswerKind kind;
  int32_t item;
  std::string value;  // the text, "on"/"off", the choice's text, unused, the position, unused
  std::string page;   // the tab of a tabbed dialog's page that holds the item; empty: any
};

// Gives the dialog's item the answer; empty when the item took it, else
// what is wrong, naming the item: no such item, an item of another kind, a
// disabled item, a choice or position the item does not have, or an item
// that did not keep what it was given (the dialog procedure undid it). In a
// tabbed dialog (Preferences) an item of a page is reached as a user
// reaches it, by a click on the page's tab: the page the answer names, or
// else the first page, in the tabs' order, that has an item of that number
// (the dialog's own items come first).
std::string GiveItemAnswer(HWND dialog, const ScriptItemAnswer& answer);
