# The Sections window: the help tags of its buttons and rows, the context
# menu of a row, and the Section Timing Options dialog (147). Item numbers
# are the ones the dialog procedure addresses; buttons 1 and 2 are OK and
# Cancel.

resource 'STR#' 193 "SHelpTags" {
  "Advance and play sections",
  "Advance to next section",
  "Section timing options",
  "Click to create new section",
  "Click and drag to Graphic Editor to create subsection",
  "Click to select section, Alt-click to rename section",
}

resource 'STR#' 220 "SContext" {
  "Add New Section",
  "Clear",
  "Mix or Render Tracks",
}

# The wait before the next section plays, the total time left, the overall
# loop of the chain, and what each row shows of its time.
resource 'KDLG' 147 "Section Timing Options" {
  bounds 0 0 248 360
  title "Section Timing Options"
  item 10 static rect 16 16 36 120 "Wait"
  item 3 edit rect 16 124 36 172 ""
  item 9 updown rect 16 176 36 192
  item 11 static rect 16 200 36 344 "seconds"
  item 4 checkbox rect 48 16 68 344 "Show total remaining play time"
  item 5 checkbox rect 76 16 96 344 "Overall Loop"
  item 6 radio rect 108 16 128 344 "Don't show individual section times" group
  item 7 radio rect 132 16 152 344 "Show each sections total time"
  item 8 radio rect 156 16 176 344 "Show each sections remaining time"
  item 2 button rect 208 184 232 264 "Cancel"
  item 1 button rect 208 272 232 344 "OK" default
}
