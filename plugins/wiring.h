// The plug-in host's share of the start-up wiring: the slots of the hook
// records below it that it answers.
#pragma once

void WirePluginHost();
