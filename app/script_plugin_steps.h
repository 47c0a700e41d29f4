// The script's plug-in steps: a plug-in file put into a rack (a track's,
// an aux bus's or a main output's; an instrument also gets its soft-synth
// port and the track that plays it), one of its parameters set, bypass,
// and removal, each through the routines the plug-in menus and the effects
// rack use.
#pragma once
#include <string>
#include <vector>

#include "app/script_steps.h"

using ScriptWords = std::vector<std::string>;

// plugin insert RACK FILE POSITION
StepResult PluginInsertStep(const ScriptWords& words);
// plugin param RACK POSITION INDEX VALUE
StepResult PluginParamStep(const ScriptWords& words);
// plugin bypass RACK POSITION on|off
StepResult PluginBypassStep(const ScriptWords& words);
// plugin remove RACK POSITION
StepResult PluginRemoveStep(const ScriptWords& words);
