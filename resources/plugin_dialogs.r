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

# A song's plug-in that neither its file nor its id finds is searched for by
# name: each candidate tried shows in item 4, the bar (the user item 3)
# follows the list; Cancel ends the search.
resource 'KDLG' 1580 "Searching For Matching Plug-In..." {
  bounds 0 0 124 420
  title "Searching For Matching Plug-In..."
  item 1581 static rect 12 16 30 404 "Searching For Matching Plug-In..."
  item 3 user rect 38 16 54 404
  item 4 static rect 62 16 80 404 ""
  item 2 button rect 92 324 114 404 "Cancel" default
}

# Plugin Effects Processor: the chosen plug-in's rack is drawn in the user
# item 4 (pressed like the Effects window); item 5 takes ticks, item 6
# shows the time they span from the selection's start; Preview (3) plays
# the selection through the plug-in and reads "Stop" while it plays.
resource 'KDLG' 553 "Plugin Effects Processor" {
  bounds 0 0 330 704
  title "Plugin Effects Processor"
  item 4 user rect 8 16 264 688
  item 7 static rect 282 16 300 70 "Ticks ="
  item 5 edit rect 280 72 300 152 ""
  item 6 static rect 282 160 300 240 ""
  item 8 static rect 282 244 300 340 "milliseconds"
  item 3 button rect 296 432 320 512 "Preview"
  item 2 button rect 296 520 320 600 "Cancel"
  item 1 button rect 296 608 320 688 "OK" default
}
