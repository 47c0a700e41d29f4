// What the audio setup dialogs' tests share: the real dialogs, reached by
// the drivers as the windows wire them, over a preferences file of the
// test's own, open for writing with no stored record, so that what a dialog
// saves is all the test reads back.
#pragma once
#include "audio/audio_dialog_hooks.h"
#include "platform/resources.h"
#include "tests/support/preferences_part.h"
#include "tests/ui/dialog_fixture.h"
#include "windows/audio_setup_dialogs.h"

class SetupDialogFixture : public DialogFixture {
 protected:
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    UsePrivatePreferencesLocks();
  }
  void SetUp() override {
    DialogFixture::SetUp();
    savedDialogs_ = gAudioDialogs;
    gAudioDialogs.RunAudioSetupDialog = RunAudioSetupDialog;
    gAudioDialogs.RunWinAudioSetupDialog = RunWinAudioSetupDialog;
    gAudioDialogs.RunAsioSetupDialog = RunAsioSetupDialog;
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    TbResourceFileUse(tests_);
  }
  void TearDown() override {
    ClosePreferencesResources();
    gAudioDialogs = savedDialogs_;
    DialogFixture::TearDown();
  }

  AudioDialogHooks savedDialogs_{};
};
