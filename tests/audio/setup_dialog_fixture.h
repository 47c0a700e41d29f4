// What the audio setup dialogs' tests share: the real dialogs over a
// preferences file of the test's own, open for writing with no stored
// record, so that what a dialog saves is all the test reads back.
#pragma once
#include "platform/resources.h"
#include "tests/support/preferences_part.h"
#include "tests/ui/dialog_fixture.h"

class SetupDialogFixture : public DialogFixture {
 protected:
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    UsePrivatePreferencesLocks();
  }
  void SetUp() override {
    DialogFixture::SetUp();
    StartFromEmptyPreferences();
    ASSERT_TRUE(OwnsPreferences());
    TbResourceFileUse(tests_);
  }
  void TearDown() override {
    ClosePreferencesResources();
    DialogFixture::TearDown();
  }
};
