// The plug-in host's warnings and its question whether a song keeps a
// plug-in that cannot be loaded, as the message boxes the user sees.
#pragma once

#include "plugins/plugin_screen_hooks.h"

void ShowPluginWarning(const char* text, PluginWarning how);
// The yes-or-no question, in front of every window; true for No.
bool AnswerPluginQuestionNo(const char* question);
