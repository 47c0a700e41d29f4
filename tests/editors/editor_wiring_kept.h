// Every hook table WireEditors fills, as it was when this record was made.
// A test that wires the editors for real gives the tables back afterwards,
// so that the tests after it in the same process find the stand-ins they
// set up (a wired scroll hook reads the editor's bar, which a later test's
// editor may not have).
#pragma once

#include "commands/clipboard_editor_hooks.h"
#include "commands/edit_focus_hooks.h"
#include "commands/time_commands_hooks.h"
#include "core/ui_hooks.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/section_view_hooks.h"
#include "model/editors_hooks.h"
#include "ui/colour_hooks.h"
#include "ui/control_drawing_hooks.h"
#include "ui/editor_lane_hooks.h"

struct EditorWiringKept {
  SchemeDrawingHooks schemeDrawing = gSchemeDrawing;
  UserInterfaceHooks userInterface = gUserInterface;
  SchemeLayoutHooks schemeLayout = gSchemeLayout;
  PlayViewsHooks playViews = gPlayViews;
  EditorsHooks editors = gEditors;
  EditorLaneHooks editorLanes = gEditorLanes;
  SectionViewHooks sectionView = gSectionView;
  TimeCommandsHooks timeCommands = gTimeCommandsHooks;
  EditFocusHooks editFocus = gEditFocusHooks;
  ClipboardEditorHooks clipboardEditor = gClipboardEditorHooks;

  void Restore() const {
    gSchemeDrawing = schemeDrawing;
    gUserInterface = userInterface;
    gSchemeLayout = schemeLayout;
    gPlayViews = playViews;
    gEditors = editors;
    gEditorLanes = editorLanes;
    gSectionView = sectionView;
    gTimeCommandsHooks = timeCommands;
    gEditFocusHooks = editFocus;
    gClipboardEditorHooks = clipboardEditor;
  }
};
