// Tests of plug-in editor windows under a private Xvfb: the SDL window
// backend on it, the engine's rate and block for the plug-ins, a packaged
// VST 2 plug-in whose editor is an X11 window of its own, and the tests'
// own CLAP plug-in for the cases where what the editor draws plays no
// part. A test is skipped when Xvfb or the packaged plug-in is not
// installed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "core/thread_roles.h"
#include "model/audio_hooks.h"
#include "platform/status.h"
#include "platform/win/backend/backend.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/test_plugins/tp_clap_interface.h"
#include "tests/support/xvfb_server.h"

constexpr const char* kEditorPlugin = "/usr/lib/vst/ZamComp-vst.so";
constexpr float kEditorTestRate = 48000.0f;
constexpr int32_t kEditorTestBlock = 256;

class EditorWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    if (access(kEditorPlugin, R_OK) != 0) GTEST_SKIP() << kEditorPlugin << " is not installed";
    static PrivateXServer* server = new PrivateXServer;
    if (server->display().empty()) ASSERT_TRUE(server->Start());
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The plug-in's software OpenGL draws on the calling thread, and shades
    // the few vertices of an editor without compiling code for them: each
    // compile opens the process's own module again, which ThreadSanitizer
    // answers with a walk over every library loaded.
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("DRAW_USE_LLVM", "0", 1);
    role_ = std::make_unique<ThreadRoleScope>(ThreadRole::kUserInterface);
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kEditorTestRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kEditorTestBlock; };
    ASSERT_TRUE(WinBackendStart(kWinBackendSdl));
  }
  void TearDown() override {
    if (role_ == nullptr) return;
    WinBackendStop();
    gAudioEngine = savedEngine_;
    role_.reset();
  }

  static PluginInstance* MakePackaged() { return Make(AddPluginEntry(kEditorPlugin)); }
  // tp_clap.clap, whose gui answers every call as an X11 editor of 400 x
  // 300 would but opens no window and draws nothing: for the cases that
  // place, hide, list or restore the windows, where the packaged editor
  // would only start its OpenGL drawing (a software renderer compiling its
  // shaders) anew at every opening.
  static PluginInstance* MakeWithPlainGui() {
    // The library holds three plug-ins: the chooser is answered with its gain.
    PluginScreenRecorder chooser;
    chooser.choice = int32_t(kTpClapGainIndex);
    return Make(AddPluginEntry(TestClapPluginPath(), kPluginKindClap));
  }

  static PluginInstance* Make(int32_t index) {
    PluginInstance* head = nullptr;
    EXPECT_EQ(InstantiatePlugin(nullptr, index, kEditorTestRate, kEditorTestBlock, &head, kInstantiateSilent), noErr);
    return head;
  }

  std::unique_ptr<ThreadRoleScope> role_;
  AudioEngineHooks savedEngine_{};
};
