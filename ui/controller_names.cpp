/*
 * Looks a controller's name up in two lists in turn and falls back to a fixed text. The name
 * buffer carries the state between the steps: an empty one means not found yet.
 */
#include "ui/controller_names.h"

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "midi/files/favourite_controllers.h"
#include "ui/dialog_items.h"

namespace {
constexpr int16_t kMiscUndefined = 44;  // "Misc" entry 45
}

bool FindControllerName(int32_t controller, StringPtr name) {
  name[0] = 0;
  if (controller < 0 || controller >= kControllerNameCount) return false;
  if (gControllerNames != 0) GetPStringListItem(gControllerNames, name, controller);
  // The default list is asked only while the name is still empty, so an empty entry in the first
  // list counts as unnamed.
  if (name[0] == 0 && gDefaultControllerNames != 0) GetPStringListItem(gDefaultControllerNames, name, controller);
  return name[0] != 0;
}

StringPtr GetControllerName(int32_t controller, StringPtr name) {
  if (!FindControllerName(controller, name)) GetMiscString(kMiscUndefined, name);
  return name;
}

StringPtr AppendControllerName(StringPtr text, int32_t controller) {
  Str255 name;
  AppendPString(text, GetControllerName(controller, name));
  return text;
}
