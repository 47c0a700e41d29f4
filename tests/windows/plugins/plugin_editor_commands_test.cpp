// Asking for a plug-in's editor where no editor can show: with the
// headless window backend the user is told, by the plug-in's name, that the
// editor cannot open, and the plug-in is never asked to open one; hiding
// an editor that has no window does nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/backend/backend.h"
#include "platform/win/dialogs/dialog.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_instance.h"
#include "plugins/vst2.h"
#include "tests/plugins/fake_effect.h"
#include "windows/plugins/plugin_menus.h"

namespace {

TEST(PluginEditorCommands, HeadlessTheEditorSaysItCannotOpenAndThePlugInIsNotAsked) {
  ASSERT_EQ(WinBackendRunning(), kWinBackendHeadless);
  FakeEffect fake(2, 2, effFlagsCanReplacing | effFlagsHasEditor);
  PluginInstance* instance = MakeInstance(fake);
  ASSERT_NE(instance, nullptr);
  instance->editorFlags |= kEditorExists;
  std::snprintf(instance->name, sizeof instance->name, "%s", "Quiet Reverb");
  std::vector<std::string> shown;
  WinSetModalHook([&shown](const ModalRequest& request, intptr_t* given) {
    if (request.templateId != 0) return false;
    shown.emplace_back(request.text != nullptr ? request.text : "");
    *given = IDOK;
    return true;
  });
  OpenPluginEditorWindow(static_cast<void*>(instance));
  ShowPluginEditor(static_cast<void*>(instance), false);
  WinSetModalHook(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Quiet Reverb"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("without a display"), std::string::npos) << shown[0];
  EXPECT_EQ(PluginEditorWindowCount(), 0);
  EXPECT_EQ(instance->editorWindow, nullptr);
  const std::vector<int32_t> opcodes = fake.Opcodes();
  EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effEditOpen), 0);
  ReleasePluginInstance(instance);
}

}  // namespace
