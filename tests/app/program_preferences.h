// The program's preferences file is named after the program: a test that
// prepares the preferences a run of the program reads writes the same file
// under the program's name, with the program's byte order.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include "app/resource_swappers.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "tests/support/preferences_part.h"

inline void WritePreferencesAsTheProgram() {
  UsePrivatePreferencesLocks();
  std::snprintf(gAppName, sizeof gAppName, "%s", "Kestel Sequencer");
  ASSERT_EQ(RegisterResourceSwappers(), noErr);
}
