# The Event Editor and the Section Event Editor: the labels of their rows,
# their column titles and the words of their header boxes and popups. The
# comment after each text is its index as the program asks for it (entry
# number less one).

resource 'STR#' 141 "ListEvents" {
  "Note",  # 0: the kinds, as Insert and Filter list them
  "Poly AfterTouch",  # 1
  "Controller",  # 2
  "Program",  # 3
  "After Touch",  # 4
  "Pitch Bend",  # 5
  "SysEx",  # 6
  "SubSection",  # 7
  "RNote",  # 8: row labels
  "PAft",  # 9
  "Ctrl",  # 10
  "Pgm ",  # 11
  "AftT",  # 12
  "PitB",  # 13
  "Sect ",  # 14
  "End\xC2\xA0\xC2\xA0",  # 15
  "???",  # 16
  "Bar",  # 17: time column titles
  "Beat",  # 18
  "Clock",  # 19
  "Hr",  # 20
  "Mn",  # 21
  "Sc",  # 22
  "Fr",  # 23
  "Bt",  # 24
  "Time",  # 25
  "Track#",  # 26
  "Event ",  # 27
  "Ch.",  # 28
  "Pitch",  # 29
  "Velocities",  # 30
  "Duration",  # 31
  "Data Value",  # 32
  "Bank Select",  # 33
  "Specify Controllers...",  # 34
  "Show MIDI Data",  # 35
  "Show Audio and Effects Automation",  # 36
}

# The conductor events' labels, by type - 1.
resource 'STR#' 140 "Clist" {
  "Time Sig.",
  "Tempo\xC2\xA0\xC2\xA0\xC2\xA0",
  "Key\xC2\xA0Sig.\xC2\xA0\xC2\xA0",
  "M. Vol.",
}

# The Section Event Editor's Insert popup: its title, then the kinds.
resource 'STR#' 135 "InsertSection" {
  "«…Insert Section Event…»",
  "Tempo",
  "Key Signature",
  "Time Signature",
  "Master Volume",
}

# The modes of a key.
resource 'STR#' 142 "Modes" {
  "Major",
  "Minor",
}

# System Exclusive Event Edit: one SysEx event of the current track, its
# name, its start as bar, beat and clock, and its message as hexadecimal
# text from F0 to F7; the size counts the F0.
resource 'KDLG' 583 "System Exclusive Event Edit" {
  bounds 0 0 260 420
  title "System Exclusive Event Edit"
  item 21 static rect 12 16 30 104 "Name:"
  item 3 edit rect 12 112 30 272 ""
  item 22 static rect 40 16 58 104 "Start Time:"
  item 4 edit rect 40 112 58 168 ""
  item 5 edit rect 40 176 58 216 ""
  item 6 edit rect 40 224 58 272 ""
  item 20 static rect 40 284 58 404 ""
  item 17 edit rect 68 16 204 404 ""
  item 18 button rect 220 16 244 136 "Save As Arp..."
  item 100 icon rect 222 148 242 168 res 539
  item 2 button rect 220 256 244 328 "Cancel"
  item 1 button rect 220 336 244 404 "OK" default
}

# Subsection Event Edit: one subsection event of the current track, the
# name and colour of the subsection it plays, its start as bar, beat and
# clock, its duration as bars, beats and clocks and its offset in bars into
# the subsection; Edit opens the subsection in the Tracks window.
resource 'KDLG' 518 "Subsection Event Edit" {
  bounds 0 0 236 440
  title "Subsection Event Edit"
  item 20 static rect 12 16 30 120 "Name:"
  item 5 edit rect 12 128 30 376 ""
  item 14 user rect 12 388 30 424 ""
  item 21 static rect 40 16 58 120 "Starting at:"
  item 6 edit rect 40 128 58 184 ""
  item 7 edit rect 40 192 58 232 ""
  item 8 edit rect 40 240 58 288 ""
  item 22 static rect 68 16 86 120 "Duration of:"
  item 9 edit rect 68 128 86 184 ""
  item 10 edit rect 68 192 86 232 ""
  item 11 edit rect 68 240 86 288 ""
  item 23 static rect 96 16 114 120 "Offset:"
  item 15 edit rect 96 128 114 184 ""
  item 13 checkbox rect 124 16 142 424 "Get Sections Events From Subsection"
  item 100 icon rect 160 16 180 36 res 539
  item 17 button rect 196 16 220 88 "Edit"
  item 3 button rect 196 96 220 176 "Delete"
  item 4 button rect 196 184 220 264 "Duplicate"
  item 2 button rect 196 280 220 352 "Cancel"
  item 1 button rect 196 360 220 424 "OK" default
}

# The arrow at the row of the play position, 9 pixels square.
resource 'BYBM' 143 "Play arrow" { u32 0  u16 2  rect 0 0 9 9  hex "08000C000E00FF00FF80FF000E000C000800" }

# Specify Controllers to View: the Event Editor's filter of controllers, one
# row per controller (its number and name), the selected rows shown; All
# and None select every row or none.
resource 'KDLG' 154 "Specify Controllers to View" {
  bounds 0 0 420 340
  title "Specify Controllers to View"
  item 3 list rect 12 16 360 324 multiple
  item 4 button rect 372 16 396 96 "All"
  item 5 button rect 372 104 396 184 "None"
  item 2 button rect 372 192 396 256 "Cancel"
  item 1 button rect 372 264 396 324 "OK" default
}

# The Event Editor's help tags over its rows: pair n is entry 2n + 1 (the
# tag) and entry 2n + 2 (unused), n chosen by the column under the pointer
# and the row's kind.
resource 'STR#' 190 "LHelpTags" {
  "Click to select event", "",  # 0
  "Bar", "",  # 1
  "Beat", "",  # 2
  "Clock", "",  # 3
  "Frame", "",  # 4
  "Bits", "",  # 5
  "Event type", "",  # 6
  "Channel", "",  # 7
  "Pitch", "",  # 8
  "On velocity", "",  # 9
  "Off velocity", "",  # 10
  "Duration (in clocks)", "",  # 11
  "", "",  # 12
  "", "",  # 13
  "", "",  # 14
  "Hour", "",  # 15
  "Minute", "",  # 16
  "Second", "",  # 17
  "Controller", "",  # 18
  "Value", "",  # 19
  "Subsection Name", ""  # 20
}
