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
