# The names of undo steps and the prefixes of the Edit menu's Undo and Redo
# items. A step of kind k is named by entry k + 1 of "Undos"; the item text
# is the prefix, the name and the item's shortcut. Kinds 33 and 39 have no
# name (39 marks a step that Undo passes over).

resource 'STR#' 145 "Undo" {
  "Undo ",
  "Redo ",
}

resource 'STR#' 501 "Undos" {
  "Name Edit",  # 0
  "Record",  # 1
  "Clear",  # 2
  "Quantize",  # 3
  "Paste",  # 4
  "Merge Data",  # 5
  "Transpose",  # 6
  "Delete",  # 7
  "Duration",  # 8
  "Extract",  # 9
  "Scale Time",  # 10
  "Insert",  # 11
  "Velocity",  # 12
  "Cut",  # 13
  "Expand",  # 14
  "Shift",  # 15
  "Reverse",  # 16
  "Channel",  # 17
  "Harmony",  # 18
  "Human Feel",  # 19
  "Continuous",  # 20
  "Pitch Bend",  # 21
  "Delete Duplicates",  # 22
  "Tempo",  # 23
  "Time & Key Signatures",  # 24
  "Drag",  # 25
  "Grow",  # 26
  "Change Ports",  # 27
  "Limit",  # 28
  "Thin",  # 29
  "Cadrille",  # 30
  "Names to Tracks",  # 31
  "Drag",  # 32
  "",  # 33
  "Normalize",  # 34
  "Get Section Events",  # 35
  "Scale Amplitude",  # 36
  "PlugIn Effect",  # 37
  "Modify Outputs",  # 38
  "",  # 39
  "Drum Set Select",  # 40
  "Export",  # 41
  "Split Stereo",  # 42
  "Cross Fade",  # 43
  "Fade",  # 44
  "Combine",  # 45
  "Remove Silence",  # 46
  "Mix Audio",  # 47
  "Marker Edit",  # 48
  "Program Names",  # 49
  "Copy",  # 50
  "Groupings",  # 51
  "Output Select",  # 52
  "Archive/Unarchive",  # 53
  "Insert plug-in",  # 54
  "Freeze",  # 55
  "Thaw",  # 56
  "Record Enable",  # 57
  "Normalize Faders",  # 58
  "Import",  # 59
  "Duplicate",  # 60
  "Phase Invert",  # 61
  "Gap",  # 62
  "Bypass",  # 63
}
