// What the plug-in host needs of the screen, as one record the windows fill
// at start-up (windows/plugins/plugin_screen_wiring.cpp): the editor
// windows of instances, the warnings and questions of the host, the
// chooser of a library's plug-ins, the progress of a scan and of the search
// for a song's plug-in, the pending messages a waiting plug-in lets run,
// and the option key. The host itself opens no window; until the record is
// filled the stand-ins show nothing and answer as a cancel would (see
// plugins/standin_windows.cpp). User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;
struct PluginWindowPlacement;

// How a warning of the host shows: titled with the program's name (kUrgent:
// kept in front of every window until answered), or as an error titled
// "Warning" over the active window.
enum class PluginWarning : uint8_t { kNotice = 0, kUrgent, kError };

// A name as the chooser of a library's plug-ins lists it.
constexpr size_t kPluginChooserNameLimit = 64;

struct PluginScreenHooks {
  // The instance's editor in a window of its own; shows (show) or hides the
  // window of an open editor; destroys the window of a closing instance.
  void (*OpenEditorWindow)(PluginInstance* instance);
  void (*ShowEditorWindow)(PluginInstance* instance, bool show);
  void (*DestroyEditorWindow)(PluginWindowPlacement* placement);

  void (*Warn)(const char* text, PluginWarning how);
  // Asks the yes-or-no question; true when the user answered no.
  bool (*AnswersNo)(const char* question);
  // The user picks one of the names; its index, or -1 when cancelled.
  int32_t (*ChoosePlugin)(const char (*names)[kPluginChooserNameLimit], int32_t count);

  // The scan's progress: begun (true when it shows), a step with its text
  // and count (-128 when the user cancelled), ended.
  bool (*BeginScanProgress)();
  // The same for a scan of a plug-in's folder for its presets, which
  // steps and ends as a scan does.
  bool (*BeginPresetScanProgress)();
  OSErr (*StepScanProgress)(ConstStringPtr text, int32_t count);
  void (*EndScanProgress)();
  // True while the Plug-Ins window exists: a scan refreshes its list.
  bool (*PluginsWindowMade)();
  // A file was just listed: the open Plug-Ins window shows that many rows,
  // so that its list grows as the scan goes.
  void (*ShowListedCount)(int32_t count);

  // The search for a song's plug-in among `candidates` entries: the
  // candidate tried now (shown at once when drawNow), the place reached
  // (the pending messages then run, so that a Cancel is seen), the end.
  // The window's Cancel raises gStopPluginSearch.
  void (*BeginSearchProgress)(int32_t candidates);
  void (*ShowSearchCandidate)(ConstStringPtr name, bool drawNow);
  void (*StepSearchProgress)(int32_t reached);
  void (*EndSearchProgress)();

  // Lets the user interface run what waits while a plug-in waits for its
  // host (not while the mouse button is held).
  void (*RunPendingMessages)();
  // The option key held now: a scan purges doubtful records, the list
  // shows hidden plug-ins.
  bool (*OptionKeyDown)();
  // An old cache is about to be read: the splash window goes first.
  void (*HideSplashWindow)();
};
extern PluginScreenHooks gPluginScreen;
