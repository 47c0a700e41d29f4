# The program's name, its window classes and the main windows.
#
# The name is the frame's title and every message box's caption; its first
# word is the product word, which the About text can leave out.
resource 'KSTR' 103 { "Kestel Sequencer" }
resource 'KSTR' 109 { "RORAVAVOD" }
resource 'KSTR' 114 { "RURERAZOVARAVO" }
resource 'KSTR' 128 { "An auto-saved document exists. Load it?" }

# The document windows, children of the frame: bounds are the client area in
# the frame's client coordinates, their captions above the bounds, so a top
# of at least a caption's height keeps the whole window in the frame. The
# others start below the Transport, which a first start shows docked in
# front of them. The frame places them again from the saved layout once
# there is one.
resource 'WIND' 350 "Transport" { bounds 30 300 98 780  title "Transport" }
resource 'WIND' 353 "Tracks" { bounds 130 6 430 620  visible goaway title "Tracks" }
resource 'WIND' 354 "Sections" { bounds 130 630 300 900  visible goaway title "Sections" }
resource 'WIND' 355 "Graphic Editor" { bounds 460 6 740 620  visible goaway title "Graphic Editor" }
resource 'WIND' 357 "Event List" { bounds 330 630 600 900  goaway title "Event List" }
resource 'WIND' 358 "Note Pad" { bounds 620 630 740 900  goaway title "Note Pad" }
resource 'WIND' 359 "Mixer" { bounds 460 640 740 1140  goaway title "Mixer" }
resource 'WIND' 360 "Section Events" { bounds 350 650 600 920  goaway title "Section Events" }
resource 'WIND' 361 "Remote Control" { bounds 370 670 540 880  goaway title "Remote Control" }
resource 'WIND' 362 "Markers" { bounds 130 910 330 1140  goaway title "Markers" }
resource 'WIND' 363 "Movie" { bounds 130 640 370 960  goaway title "Movie" }
resource 'WIND' 364 "Plug-Ins" { bounds 340 910 580 1140  goaway title "Plug-Ins" }
resource 'WIND' 365 "Effects" { bounds 590 910 740 1140  goaway title "Effects" }

# The Transport and the Mixer as floating windows (Switches ▸ Float ...):
# the same client area as their document windows.
resource 'KDLG' 350 "Transport" {
  bounds 0 0 68 480
  title "Transport"
}
resource 'KDLG' 359 "Mixer" {
  bounds 0 0 280 500
  title "Mixer"
}

# The About window and splash: a borderless window whose items the program
# draws and moves to the places the colour style gives.
resource 'KDLG' 556 "About" {
  bounds 0 0 240 400
  title "About"
  item 1 user rect 0 0 240 400
  item 2 user rect 150 10 190 390
  item 3 user rect 20 340 52 372 disabled
  item 4 user rect 196 10 214 390
  item 5 user rect 216 10 234 130
  item 6 user rect 216 140 234 260
  item 7 user rect 216 270 234 390
  item 8 user rect 0 0 1 1 disabled
}

# The About window's release year and the places its links open.
resource 'KSTR' 3110 { "© 2026" }
resource 'KSTR' 3111 { "https://kestel.example/" }
resource 'KSTR' 3112 { "mailto:sales@kestel.example" }
resource 'KSTR' 3113 { "mailto:info@kestel.example" }
