# The Remote Control window's words: the commands' names by number
# (command 83's name is the program's own), the fader types of the track
# fader commands, and the message kinds of its Add menu.

resource 'STR#' 504 "RC’s" {
  "Play",
  "Stop",
  "Play and Stop",
  "Cue",
  "Return",
  "Record",
  "Set Section",
  "Whole Note",
  "Half note",
  "Quarter Note",
  "8th Note",
  "16th Note",
  "32nd Note",
  "Triplet",
  "Dot",
  "Rest",
  "Undo Step Entry",
  "Output Vol.",
  "Output Pan",
  "Tempo",
  "Controller",
  "RPN",
  "NRPN",
  "EFX Param.",
  "Note",
  "Arm New Track",
  "Controller Jog",
  "Wheel Jog",
  "Output Vol. (+/-)",
  "Output Pan (+/-)",
  "Mute Track",
  "Solo Track",
  "Arm Track",
  "Select Track",
  "Mute",
  "Solo",
  "Arm",
  "Undo",
  "Redo",
  "Shift On",
  "Shift Off",
  "Fast Forward",
  "Select Track (+/-)",
  "Home",
  "Prev Marker",
  "Add Marker",
  "Next Marker",
  "End",
  "SysEx",
  "Punch-In",
  "Cue Enable",
  "Set Punch In",
  "Set Punch Out",
  "Toggle Option#",
  "Track Vol.",
  "Track Pan",
  "Track Vol. (+/-)",
  "Track Pan (+/-)",
  "Volume",
  "Pan",
  "PitchBend",
  "Keystroke",
  "Timeline",
  "Play Automation",
  "Record Automation",
  "Window",
  "Set Mode",
  "Track EFX Select (+/-)",
  "Track EFX Param Select (+/-)",
  "Track EFX Param.",
  "Track Aux Send Volume",
  "Track Aux Send Pan",
  "Aux Select (+/-)",
  "Load Plug-in",
  "Master Volume",
  "Timeline Shuttle",
  "Arp On/Off",
  "Arp Method",
  "Arp Sync",
  "Arp Steps",
  "Arp Shuffle",
  "Arp Pattern",
  "Arp Select",
}

resource 'STR#' 221 "RCFaderType" {
  "Track",
  "Track + 1",
  "Track + 2",
  "Track + 3",
  "Track + 4",
  "Track + 5",
  "Track + 6",
  "Track + 7",
  "Track + 8",
  "Track + 9",
  "Track + 10",
  "Track + 11",
  "Track + 12",
  "Track + 13",
  "Track + 14",
  "Master",
}

resource 'STR#' 222 "RCMessageKinds" {
  "Note on",
  "Note off",
  "Controller",
  "Program",
  "Pitch Bend",
  "After Touch",
  "Poly After Touch",
  "Block All Notes",
}

# The Add menu's feedback entries after the message kinds: the lights a
# control surface shows, its display and its faders, in the order of the
# codes they stand for (7-14, 16, 18, 19-24).
resource 'STR#' 225 "RCFeedback" {
  "RecArm LED",
  "Mute LED",
  "Solo LED",
  "Any Solo LED",
  "Loop LED",
  "Punch LED",
  "Rec LED",
  "Option LED",
  "Display",
  "Fader",
  "AutomPlay LED",
  "AutomRec LED",
  "Cue LED",
  "Play LED",
  "Stop LED",
  "FF LED",
}

# A row's ranges: the values the message may have, the values they are
# mapped to, and how the entry takes them.
resource 'KDLG' 558 "Controller Ranges" {
  bounds 0 0 232 400
  title "Controller Ranges"
  item 3 edit rect 12 16 32 76 ""
  item 9 static rect 14 80 32 92 "-"
  item 4 edit rect 12 96 32 156 ""
  item 7 updown rect 12 156 32 172
  item 8 checkbox rect 44 16 62 210 "Map to output range of:"
  item 5 edit rect 42 214 62 274 ""
  item 10 static rect 44 278 62 290 "-"
  item 6 edit rect 42 294 62 354 ""
  item 13 checkbox rect 76 16 94 384 "Pass result to next remote control event"
  item 14 checkbox rect 98 16 116 384 "Input is relative (1-63 +, 65-127 -)"
  item 15 checkbox rect 120 16 138 384 "Ouput toggles"
  item 2 button rect 192 216 216 296 "Cancel"
  item 1 button rect 192 304 216 384 "OK" default
}

# A "Display" entry's rectangle: its place and size on the surface's
# display.
resource 'KDLG' 555 "Display Rectangle" {
  bounds 0 0 160 320
  title "Display Rectangle"
  item 8 static rect 12 16 30 304 "Remote control display rectangle"
  item 9 static rect 44 16 62 66 "X"
  item 3 edit rect 42 70 62 130 ""
  item 10 static rect 44 160 62 214 "Y"
  item 5 edit rect 42 218 62 278 ""
  item 11 static rect 76 16 94 66 "Width"
  item 4 edit rect 74 70 94 130 ""
  item 12 static rect 76 160 94 214 "Height"
  item 6 edit rect 74 218 94 278 ""
  item 7 updown rect 74 278 94 294
  item 2 button rect 120 128 144 208 "Cancel"
  item 1 button rect 120 216 144 296 "OK" default
}

# A display entry's message: the SysEx bytes in hex with "VV" where the
# text goes, and the size of the display.
resource 'KDLG' 586 "Remote System Exclusive" {
  bounds 0 0 200 440
  title "Remote System Exclusive"
  item 11 edit rect 12 16 64 424 ""
  item 15 static rect 78 16 96 300 "Number of lines on display (1-63)"
  item 14 edit rect 76 304 96 350 ""
  item 4 static rect 108 16 126 300 "Maximum characters to display (1-63)"
  item 3 edit rect 106 304 126 350 ""
  item 2 button rect 160 256 184 336 "Cancel"
  item 1 button rect 160 344 184 424 "OK" default
}
