/*
 * Looks a controller's name up in the loaded list, then in the default one, and falls back to a
 * general text when both leave it empty or the number is out of range.
 */
#include "editors/controller_names.h"

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "midi/files/favourite_controllers.h"
#include "ui/dialog_items.h"

namespace {
constexpr int16_t kMiscUndefined = 44;  // "Misc" entry 45
}

StringPtr GetControllerName(int32_t controller, StringPtr name) {
  // A length of 0 stands for "not found yet" and lets the next source be tried.
  name[0] = 0;
  if (controller >= 0 && controller < kControllerNameCount) {
    if (gControllerNames != 0) GetPStringListItem(gControllerNames, name, controller);
    if (name[0] == 0 && gDefaultControllerNames != 0) GetPStringListItem(gDefaultControllerNames, name, controller);
  }
  if (name[0] == 0) GetMiscString(kMiscUndefined, name);
  return name;
}
