// Recording a parameter change of a plug-in into its owner's automation.
#include <algorithm>
#include <climits>

#include "plugins/parameter_automation.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"

PendingParameterEdit gPendingParameterEdit = {INT32_MAX, INT32_MIN, kNoPendingRangeStart, kNoPendingRangeEnd, 0, 0, {}};

// STAND-IN(plugins): the change is kept in the pending edit; writing it into
// the owner's automation list at the owner's play position comes with the
// engine's automation recording, which gives the position and the owner's
// lock.
void RecordParameterAutomation(PluginInstance* instance, uint32_t target, int32_t index, uint32_t,
                               float value, bool) {
  if (instance == nullptr) return;
  PendingParameterEdit& edit = gPendingParameterEdit;
  edit.lowestPosition = std::min(edit.lowestPosition, instance->position);
  edit.highestPosition = std::max(edit.highestPosition, instance->position);
  edit.event.value = value;
  SetAutomationEffectPosition(&edit.event, target);
  edit.event.kind = kAutomationEffect;
  edit.event.index = uint16_t(index);
}
