// Tests that apply the program's colour schemes as the program does: its
// compiled resources open and current, read through its byte-order
// procedures, colour drawing on; the applied scheme let go at the end.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/resource_swappers.h"
#include "platform/resources.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/colours.h"

class ProgramSchemeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(RegisterResourceSwappers(), noErr); }
  static void TearDownTestSuite() {
    DisposeColorScheme();
    CloseProgramResources(&program_);
  }
  // Opens the resources (once per suite) in a folder of the name.
  void OpenSchemes(const std::string& folder) {
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, folder));
    TbResourceFileUse(program_);
    gOptionBits |= kOptionColorDrawing | kOptionDeepDisplay;
  }

  static inline int16_t program_ = -1;
};
