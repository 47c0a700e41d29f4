# The report of the plug-ins' processor time that a stop for error 52 shows
# in place of the plain message while strict plug-in timing is on.

resource 'KDLG' 803 "Plug-in CPU Time Usage Report" {
  bounds 0 0 360 520
  title "Plug-in CPU Time Usage Report"
  item 3 edit rect 12 12 300 508 ""
  item 4 checkbox rect 318 12 336 340 "Strict Plug-In Time Enforcement"
  item 1 button rect 316 428 338 508 "OK" default
}
