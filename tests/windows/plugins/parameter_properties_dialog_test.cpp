// The Parameter Properties dialog over tp_params, answered like a user: it
// shows the parameter's number and name, its kind and rounding; Cancel
// keeps nothing, OK stores the range, the kind and the rounding in the
// instance and in the plug-in's ".PPP" file.
#include "windows/plugins/parameter_properties_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/audio_hooks.h"
#include "platform/status.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/test_plugins/tp_interface.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/dialog_items.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;
constexpr int16_t kPropertiesDialog = 1583;
constexpr int32_t kMinimumItem = 3, kMaximumItem = 4, kKindItem = 5, kLabelItem = 7, kRoundItem = 8;

class ParameterPropertiesDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
    std::filesystem::remove(TpParamsPropertyFilePath());
  }
  void TearDown() override {
    if (head_ != nullptr) ReleasePluginInstance(head_);
    // The entry the test added goes, so that the tests after it find the
    // plug-in list as it was.
    DisposePluginList(gPluginCount);
    gAudioEngine = savedEngine_;
    DialogFixture::TearDown();
  }

  PluginInstance* head_ = nullptr;
  AudioEngineHooks savedEngine_{};
};

TEST_F(ParameterPropertiesDialog, ShowsAndStoresOneParameter) {
  ASSERT_EQ(InstantiatePlugin(nullptr, AddPluginEntry(TestPluginPath("tp_params")), kRate, kBlock, &head_,
                              kInstantiateSilent),
            noErr);
  PluginInstance* instance = head_;
  struct Case {
    int32_t button;
    bool stored;
  } const cases[] = {{IDCANCEL, false}, {IDOK, true}};
  for (const Case& c : cases) {
    std::string label;
    int32_t shownKind = -1, shownRound = -1;
    AnswerLiveDialog(kPropertiesDialog, [&](HWND dialog) {
      label = DialogItemText(dialog, kLabelItem);
      shownKind = GetDialogPopupIndex(dialog, kKindItem);
      shownRound = GetDialogCheck(dialog, kRoundItem);
      SetDlgItemText(dialog, kMinimumItem, "-2");
      SetDlgItemText(dialog, kMaximumItem, "10");
      SetDialogPopupIndex(dialog, kKindItem, int32_t(kParameterInteger));
      SetDialogCheck(dialog, kRoundItem, 0);
      return c.button;
    });
    EXPECT_EQ(RunParameterPropertiesDialog(instance, 4), c.button);
    StopAnsweringDialogs();
    EXPECT_EQ(label, "4: P4");
    EXPECT_EQ(shownKind, int32_t(kParameterFloat));
    EXPECT_EQ(shownRound, 1);
    if (!c.stored) {
      EXPECT_EQ(instance->parameterMinimums, nullptr);
      EXPECT_EQ(instance->hostFlags & kHostIntegerParameters, 0);
      EXPECT_FALSE(std::filesystem::exists(TpParamsPropertyFilePath()));
      continue;
    }
    ASSERT_NE(instance->parameterKinds, nullptr);
    EXPECT_EQ(instance->parameterMinimums[4], -2.0f);
    EXPECT_EQ(instance->parameterMaximums[4], 10.0f);
    EXPECT_EQ(instance->parameterKinds[4], kParameterInteger);
    EXPECT_NE(instance->hostFlags & kHostIntegerParameters, 0);
    EXPECT_EQ(std::filesystem::file_size(TpParamsPropertyFilePath()), 16u + 12u * uint32_t(kTpParamsDefaultCount));
  }
}

}  // namespace
