// STAND-IN(audiofiles): what tests use of the jukebox's defaults.
#pragma once
#include <string>
#include <vector>

// The paths ShowInExplorer was given, in order.
std::vector<std::string>& PathsShownInExplorer();
