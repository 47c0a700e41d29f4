# Dialog templates. Item numbers are the ones the dialog procedures address;
# buttons 1 and 2 are OK and Cancel. Icon items with a negative resource id
# show one of the system's icons instead of an icon resource.

const kSystemIconExclamation = -1

# The Error dialog: ShowErrorText puts the message into item 3.
resource 'KDLG' 804 "Error" {
  bounds 0 0 132 384
  title "Error"
  item 1 button rect 100 292 122 368 "OK" default
  item 2 button rect 100 204 122 280 "Cancel"
  item 3 static rect 16 64 88 368 ""
  item 4 icon rect 16 16 48 48 res kSystemIconExclamation disabled
}

# The program's own popup menus draw their items in this window; it has no
# items and takes its size and place from each popup.
resource 'KDLG' 300 "Popup" {
  bounds 0 0 100 100
  title ""
}
