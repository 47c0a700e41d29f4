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
