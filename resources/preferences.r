# The Preferences dialog: the frame (600) with its buttons, and one page
# template per tab, shown one at a time inside the tab control. Items whose
# class the template format has no kind for (combo boxes, list boxes,
# up-down controls, trackbars, clickable colour swatches) are 'user' items
# here; the dialog gives them their classes when it builds the page. A combo
# box's rectangle holds its drop-down list too: the field takes its top.

resource 'KDLG' 600 "Preferences" {
  bounds 0 0 420 560
  title "Preferences"
  item 99 button rect 384 472 406 548 "Save"
  item 1 button rect 384 388 406 464 "OK" default
  item 2 button rect 384 304 406 380 "Cancel"
  item 100 icon rect 384 24 404 44 res 539
}

resource 'KDLG' 144 "General" {
  bounds 0 0 352 604
  item 5 checkbox rect 8 8 26 296 "Send MIDI time code in MIDI thru"
  item 8 checkbox rect 30 8 48 296 "Send pgm changes in MIDI thru"
  item 2 static rect 56 8 74 296 "Interpret overlapped notes as:"
  item 3 radio rect 74 20 92 296 "Separate notes"
  item 4 radio rect 94 20 112 296 "Pairs in order played"
  item 9 static rect 120 8 138 296 "Middle C is:"
  item 6 radio rect 138 20 156 120 "C3"
  item 7 radio rect 138 130 156 296 "C4"
  item 10 radio rect 164 8 182 296 "Use color for channel info"
  item 11 radio rect 184 8 202 296 "Use color for selection info"
  item 17 checkbox rect 210 8 228 296 "Use slow method for \"All Notes Off\""
  item 18 checkbox rect 232 8 250 296 "Use quality fonts"
  item 19 checkbox rect 254 8 272 296 "Use standard popup menus"
  item 20 checkbox rect 276 8 294 296 "Software thru feedback protection"
  item 21 checkbox rect 8 304 26 596 "Strict plug-in time enforcement"
  item 22 checkbox rect 30 304 48 596 "Use AIF as default audio file format"
  item 23 checkbox rect 52 304 70 596 "Sync track selection in graphic editor"
  item 24 checkbox rect 74 304 92 596 "GlitchCheck"
  item 25 checkbox rect 96 304 114 596 "Show new versions in about box"
  item 27 static rect 124 304 142 532 "Note color:"
  item 13 user rect 124 540 140 596 ""
  item 28 static rect 146 304 164 532 "Selected note color:"
  item 14 user rect 146 540 162 596 ""
  item 29 static rect 168 304 186 532 "Selection highlight color:"
  item 15 user rect 168 540 184 596 ""
  item 30 static rect 190 304 208 532 "Play Bar:"
  item 16 user rect 190 540 206 596 ""
  item 31 static rect 212 304 230 532 "Continuous Data Background:"
  item 26 user rect 212 540 228 596 ""
}

resource 'KDLG' 143 "Timer" {
  bounds 0 0 160 420
  item 3 radio rect 8 8 26 400 "1 ms Timer Thread"
  item 4 radio rect 30 8 48 400 "Alternate Timer (the 1 ms timer thread here)"
  item 6 static rect 60 8 78 250 "Application Realtime Priority: *"
  item 5 user rect 58 258 160 412 ""
}

resource 'KDLG' 157 "Buffers" {
  bounds 0 0 260 480
  item 8 static rect 8 8 26 372 "K bytes for the SysEx buffer"
  item 4 edit rect 8 380 26 452 ""
  item 22 user rect 8 454 26 470 ""
  item 9 static rect 32 8 50 372 "tempo events"
  item 21 edit rect 32 380 50 452 ""
  item 10 static rect 56 8 74 372 "Undo History Size"
  item 20 edit rect 56 380 74 452 ""
  item 11 static rect 80 8 98 372 "K bytes playback allocation per mono audio track"
  item 5 edit rect 80 380 98 452 ""
  item 12 static rect 104 8 122 372 "record buffers"
  item 6 edit rect 104 380 122 452 ""
  item 13 static rect 128 8 146 372 "K bytes per record buffer"
  item 7 edit rect 128 380 146 452 ""
  item 14 static rect 152 8 170 372 "MB preallocated before recording"
  item 17 edit rect 152 380 170 452 ""
  item 15 static rect 176 8 194 372 "MIDI Input Buffer Size"
  item 23 edit rect 176 380 194 452 ""
  item 16 static rect 196 8 214 372 "Must be a power of 2"
}

resource 'KDLG' 155 "Jukebox" {
  bounds 0 0 200 420
  item 3 checkbox rect 8 8 26 400 "Fast Scan Files"
  item 4 checkbox rect 30 8 48 400 "Automatically Size Columns"
  item 5 checkbox rect 52 8 70 400 "Reshuffle After Playing Last Song"
  item 6 checkbox rect 74 8 92 400 "Remember Last Folder"
  item 13 checkbox rect 100 8 118 140 "Sleep Timer:"
  item 14 edit rect 100 148 118 210 ""
  item 16 static rect 100 216 118 300 "minutes"
  item 15 checkbox rect 126 8 144 400 "Use the FFmpeg media reader to play MP3 files"
}

resource 'KDLG' 160 "MP3" {
  bounds 0 0 300 500
  item 7 static rect 8 8 26 144 "Encoder library:"
  item 9 static rect 8 152 44 420 ""
  item 8 button rect 8 428 30 492 "Set..."
  item 18 static rect 54 8 72 120 "Bitrate:"
  item 10 user rect 52 128 80 492 ""
  item 19 static rect 90 8 108 260 "Encoding engine quality preset:"
  item 11 user rect 88 268 300 492 ""
  item 12 checkbox rect 118 8 136 492 "Restrict encoder to constant bitrate"
  item 13 checkbox rect 146 8 164 492 "Filename is title"
  item 20 static rect 172 8 190 120 "Artist:"
  item 14 edit rect 172 128 190 492 ""
  item 21 static rect 196 8 214 120 "Album:"
  item 15 edit rect 196 128 214 492 ""
  item 17 checkbox rect 220 8 238 120 "Auto Year:"
  item 16 edit rect 220 128 238 220 ""
}

resource 'KDLG' 161 "VST/Paths" {
  bounds 0 0 160 500
  item 7 static rect 8 8 26 420 "VST plug-in folder:"
  item 9 static rect 28 8 62 420 ""
  item 8 button rect 28 428 50 492 "Set..."
  item 12 static rect 72 8 90 420 "Alternate audio search folder:"
  item 11 static rect 92 8 126 420 ""
  item 10 button rect 92 428 114 492 "Set..."
}

resource 'KDLG' 162 "Voda/Mouse" {
  bounds 0 0 260 520
  item 7 static rect 8 8 26 300 "Window overview keys:"
  item 8 user rect 28 8 128 220 ""
  item 14 static rect 138 8 156 200 "Image scaling quality:"
  item 9 user rect 136 208 240 340 ""
  item 10 checkbox rect 162 8 180 300 "Live Update"
  item 11 checkbox rect 188 8 206 512 "Simulate Horizontal Scroll Starting with Mouse Button Number:"
  item 12 edit rect 212 28 230 90 ""
  item 13 user rect 212 92 230 108 ""
}

# The tabs' labels and the pages' choices.
resource 'KSTR' 215 { "General" }
resource 'KSTR' 216 { "Timer" }
resource 'KSTR' 217 { "Buffers" }
resource 'KSTR' 219 { "Jukebox" }
resource 'KSTR' 220 { "MP3" }
resource 'KSTR' 221 { "VST/Paths" }
resource 'KSTR' 222 { "Voda/Mouse" }
resource 'KSTR' 280 { "Unspecified" }
resource 'KSTR' 281 { "Normal" }
resource 'KSTR' 282 { "Low" }
resource 'KSTR' 283 { "High" }
resource 'KSTR' 284 { "Voice" }
resource 'KSTR' 285 { "R3MIX" }
resource 'KSTR' 286 { "Very High" }
resource 'KSTR' 287 { "Standard" }
resource 'KSTR' 288 { "Fast Standard" }
resource 'KSTR' 289 { "Extreme" }
resource 'KSTR' 290 { "Fast Extreme" }
resource 'KSTR' 291 { "Insane" }
resource 'KSTR' 430 { "Normal" }
resource 'KSTR' 431 { "Above Normal" }
resource 'KSTR' 432 { "High" }
resource 'KSTR' 433 { "RealTime" }
resource 'KSTR' 450 { "None" }
resource 'KSTR' 451 { "Low" }
resource 'KSTR' 452 { "Medium" }
resource 'KSTR' 453 { "High" }
