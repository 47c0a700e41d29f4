# The Options menu's dialogs that move notes in time. Quantize: items 3 and
# 4 choose what moves (attacks, releases), 7 recognises triplets, 8 is the
# grid mode, 11 the grid in clocks, 13 the strength in percent (0 to 200),
# 14 the swing in percent (50 straight).

resource 'KDLG' 500 "Quantize" {
  bounds 0 0 236 320
  title "Quantize"
  item 3 checkbox rect 16 16 36 150 "Attacks"
  item 4 checkbox rect 16 160 36 304 "Releases"
  item 8 radio rect 48 16 68 150 "Quantize to:"
  item 11 edit rect 48 160 68 230 ""
  item 9 static rect 48 238 68 304 "clocks"
  item 7 checkbox rect 76 16 96 304 "Recognize Triplets"
  item 12 static rect 108 16 128 150 "Strength %"
  item 13 edit rect 108 160 128 230 ""
  item 15 static rect 136 16 156 150 "Swing %"
  item 14 edit rect 136 160 156 230 ""
  item 2 button rect 196 132 220 212 "Cancel"
  item 1 button rect 196 220 220 300 "OK" default
}
