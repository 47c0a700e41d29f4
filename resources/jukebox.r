# The Jukebox window: the list in play order (item 10, a list view the
# window puts in its place), the transport buttons, Shuffle, the position
# and time texts, and the position in the current song (item 45, a
# trackbar put in its place). Button ids are the commands they send; the
# Options button (41) and the Preset Menu button (9) show their menus; the combo box (16) chooses the
# jukebox's output.
resource 'KDLG' 567 "Jukebox" {
  bounds 0 0 330 480
  title "Jukebox"
  item 10 user rect 8 8 200 472
  item 3 button rect 208 8 232 84 "Previous"
  item 4 button rect 208 92 232 156 "Play"
  item 5 button rect 208 164 232 228 "Stop"
  item 6 checkbox rect 208 236 232 376 "Fast Forward"
  item 7 button rect 208 384 232 460 "Next"
  item 8 checkbox rect 242 8 260 100 "Shuffle"
  item 12 static rect 242 110 260 220 "1 of 1"
  item 13 static rect 242 230 260 300 "00:00"
  item 41 button rect 238 392 262 472 "Options"
  item 9 button rect 298 340 322 472 "Preset Menu"
  item 45 user rect 266 8 290 472
  item 16 combo rect 298 8 420 300
}

# The Jukebox's help tags: tag n's text is entry 2n + 1. Tags 0 to 3 are
# the time display's modes, 4 the output menu, 5 the Preset Menu, 6 the
# time display counting down to sleep, 7 the Options button, 8 to 12 the
# transport buttons.
resource 'STR#' 191 "JBHelpTags" {
  "Elapsed song time", "",
  "Total elapsed time", "",
  "Total time", "",
  "Total remaining time", "",
  "Select jukebox output", "",
  "Presets and folder management", "",
  "Time until computer sleeps", "",
  "Column display and other options", "",
  "Previous song or beginning of current song", "",
  "Play", "",
  "Stop", "",
  "Fast forward", "",
  "Next song", ""
}

# The mark at the left of the playing row's title: a play arrow on white,
# which is left out when it is drawn.
resource 'KBMP' 4001 "NowPlaying" {
  pixels 6 9
      "FF202020 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF"
      "FF202020 FF202020 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF"
      "FF202020 FF202020 FF202020 FFFFFFFF FFFFFFFF FFFFFFFF"
      "FF202020 FF202020 FF202020 FF202020 FFFFFFFF FFFFFFFF"
      "FF202020 FF202020 FF202020 FF202020 FF202020 FFFFFFFF"
      "FF202020 FF202020 FF202020 FF202020 FFFFFFFF FFFFFFFF"
      "FF202020 FF202020 FF202020 FFFFFFFF FFFFFFFF FFFFFFFF"
      "FF202020 FF202020 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF"
      "FF202020 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF"
}

# An entry's File Info: where the file is (up to four lines), the name of
# its type, and its sound's rate, sample size and channels.
resource 'KDLG' 568 "File Info" {
  bounds 0 0 236 420
  title "File Info"
  item 20 static rect 12 12 30 116 "Where:"
  item 2 static rect 12 120 84 408 ""
  item 21 static rect 92 12 110 116 "File type:"
  item 3 static rect 92 120 110 408 ""
  item 22 static rect 116 12 134 116 "Sample rate:"
  item 4 static rect 116 120 134 408 ""
  item 23 static rect 140 12 158 116 "Bits:"
  item 5 static rect 140 120 158 408 ""
  item 24 static rect 164 12 182 116 "Channels:"
  item 6 static rect 164 120 182 408 ""
  item 1 button rect 200 324 224 408 "OK" default
}
