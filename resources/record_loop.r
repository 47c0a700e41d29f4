# The Record Loop window, shown while a loop recording builds a song: the
# take being recorded, how many passes are left, and buttons that play or
# mute the take, clear it, and mute the recording itself.
resource 'KDLG' 462 "Record Loop" {
  bounds 0 0 96 300
  title "Record Loop"
  item 3 static rect 8 8 26 292 ""
  item 4 static rect 32 8 50 120 "Passes left:"
  item 5 static rect 32 124 50 200 "0"
  item 1 button rect 60 8 84 70 "Mute"
  item 2 button rect 60 76 84 138 "Delete"
  item 6 button rect 60 144 84 292 "Mute Recording"
}
