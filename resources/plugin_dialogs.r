# The plug-in host's dialogs. "ShellChooser": a plug-in file that holds
# several plug-ins; the combo box lists their names, ^0 is their count.

resource 'KDLG' 5066 "ShellChooser" {
  bounds 0 0 130 420
  title "Choose Plug-In"
  item 3 static rect 12 16 48 404 "This file is a container for ^0 plugins. Please choose the one to load."
  item 4 combo rect 56 16 256 404
  item 1 button rect 96 324 118 404 "OK" default
  item 2 button rect 96 232 118 312 "Cancel"
}
