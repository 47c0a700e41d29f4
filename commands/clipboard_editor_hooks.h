// What the clipboard's copy and paste need of the graphic editor, which lies
// above the commands: the automation a copy made with one of its lanes in
// front keeps, the channel it comes from and where a paste there puts it,
// and the velocities a paste may draw. The editors fill
// gClipboardEditorHooks at start-up; until then the defaults answer (see
// commands/standin_clipboard_editor.cpp).
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

struct ClipboardEditorHooks {
  // The clipboard's copy of a channel record (a handle to an
  // AudioChannelData) whose list field still holds a list it does not own:
  // the field becomes a fresh list of that list's events of the current
  // lane's key, or none when the lane has no key. The list it held is
  // neither changed nor freed. The memory status.
  OSErr (*KeepLaneAutomation)(Handle record);
  // The mixer channel the pane in front shows, by its number over the aux
  // busses and then the master (counted from 1); 0 for a track's pane.
  uint8_t (*LaneMixerChannel)();
  // The channel record whose list holds the automation of the pane in
  // front, made when missing; 0 when memory is short or the pane shows no
  // track or channel.
  Handle (*LaneAutomationOwner)();
  // The range (low and high, in either order) a paste's random velocities
  // are drawn from.
  void (*RandomVelocityRange)(int32_t* low, int32_t* high);
};
extern ClipboardEditorHooks gClipboardEditorHooks;
