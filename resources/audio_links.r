# The question asked when a song's audio file cannot be found. The message
# (item 10) names the file; "Set..." chooses the alternate folder that
# "Keep Searching" looks in after the song's own folder, shown in item 9.
# Closing the dialog ignores the file.
resource 'KDLG' 149 "Error" {
  bounds 0 0 236 520
  title "Error"
  item 10 static rect 16 16 64 504 ""
  item 7 static rect 72 16 90 330 "Alternate audio file search path:"
  item 9 static rect 92 16 128 420 ""
  item 8 button rect 72 428 96 504 "Set..."
  item 2 button rect 160 16 184 168 "Ignore"
  item 3 button rect 160 184 184 336 "Unlink"
  item 1 button rect 160 352 184 504 "Keep Searching" default
  item 4 button rect 196 16 220 168 "Ignore All"
  item 5 button rect 196 184 220 336 "Unlink All"
  item 6 button rect 196 352 220 504 "Search All"
}

# The song's linked files. Item 3 is the place of the list (Lock,
# Filename, References); the selected row's details fill items 8 to 12.
# "Change..." and "Rename" are disabled while the song plays.
resource 'KDLG' 552 "Links" {
  bounds 0 0 424 560
  title "Links"
  item 3 static rect 12 12 212 548 ""
  item 5 button rect 220 12 244 120 "Change..."
  item 19 button rect 220 128 244 236 "Rename"
  item 18 button rect 220 244 244 352 "Show"
  item 20 static rect 256 12 274 96 "Where:"
  item 8 static rect 256 100 274 548 ""
  item 21 static rect 280 12 298 96 "Format:"
  item 12 static rect 280 100 298 548 ""
  item 22 static rect 304 12 322 96 "Size:"
  item 9 static rect 304 100 322 548 ""
  item 23 static rect 328 12 346 96 "Created:"
  item 10 static rect 328 100 346 548 ""
  item 24 static rect 352 12 370 96 "Modified:"
  item 11 static rect 352 100 370 548 ""
  item 2 button rect 388 372 412 456 "Cancel"
  item 1 button rect 388 464 412 548 "OK" default
}
