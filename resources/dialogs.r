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

# Alerts: item 4 holds the text with the parameters ^0 to ^3, items 1 to 3
# are the buttons, an icon stands beside the text. Each text box is wide and
# tall enough for 255 characters, the most a text holds once expanded.
const kSystemIconInformation = -2

resource 'KDLG' 510 "Save?" {
  bounds 0 0 168 416
  title "Save?"
  item 1 button rect 132 128 156 216 "&OK" default
  item 3 button rect 132 224 156 312 "&Don't Save"
  item 2 button rect 132 320 156 408 "&Cancel"
  item 4 static rect 16 64 120 408 "Do you want to save changes to \"^0\" before ^1?"
  item 10 icon rect 16 16 48 48 res kSystemIconExclamation disabled
}
resource 'ALRT' 510 { bounds 0 0 168 416  dialog 510 }

resource 'KDLG' 520 "Warning" {
  bounds 0 0 168 416
  title "Warning"
  item 1 button rect 132 320 156 408 "OK" default
  item 4 static rect 16 64 120 408 "^0"
  item 10 icon rect 16 16 48 48 res kSystemIconExclamation disabled
}
resource 'ALRT' 520 { bounds 0 0 168 416  dialog 520 }

resource 'KDLG' 535 "Revert?" {
  bounds 0 0 168 416
  title "Revert?"
  item 2 button rect 132 224 156 312 "&Revert"
  item 1 button rect 132 320 156 408 "&Cancel" default
  item 4 static rect 16 64 120 408 "Are you sure you want to discard changes to \"^0\"?"
  item 10 icon rect 16 16 48 48 res kSystemIconExclamation disabled
}
resource 'ALRT' 535 { bounds 0 0 168 416  dialog 535 }

resource 'KDLG' 536 "Warning" {
  bounds 0 0 168 416
  title "Warning"
  item 1 button rect 132 320 156 408 "&OK" default
  item 4 static rect 16 64 120 408 "Incoming time code is ^0 frames per second and Kestel is set to receive at ^1."
  item 10 icon rect 16 16 48 48 res kSystemIconInformation disabled
}
resource 'ALRT' 536 { bounds 0 0 168 416  dialog 536 }
# The time-code frame rates by their code (alert 536's ^0 and ^1).
resource 'STR#' 150 "FrameTypes" {
  "24",
  "25",
  "30 Drop-Frame",
  "30"
}

resource 'KDLG' 539 "Clear?" {
  bounds 0 0 120 416
  title "Clear?"
  item 2 button rect 84 224 108 312 "&Yes"
  item 1 button rect 84 320 108 408 "&No" default
  item 4 static rect 16 64 72 408 "Are you sure you want to clear these recent items?"
  item 10 icon rect 16 16 48 48 res kSystemIconExclamation disabled
}
resource 'ALRT' 539 { bounds 0 0 120 416  dialog 539 }

resource 'KDLG' 543 "Warning" {
  bounds 0 0 168 416
  title "Warning"
  item 1 button rect 132 224 156 312 "&OK" default
  item 3 button rect 132 320 156 408 "&Unlink"
  item 4 static rect 16 64 120 408 "Can’t load ^0 data file named \"^1\" because ^2."
  item 10 icon rect 16 16 48 48 res kSystemIconInformation disabled
}
resource 'ALRT' 543 { bounds 0 0 168 416  dialog 543 }

resource 'KDLG' 561 "Warning" {
  bounds 0 0 168 416
  title "Warning"
  item 1 button rect 132 224 156 312 "&OK" default
  item 2 button rect 132 320 156 408 "&Cancel"
  item 4 static rect 16 64 120 408
    "Audio File  ‘^0’ is compressed or contains an unsupported bit size. Try to convert it?´"
  item 10 icon rect 16 16 48 48 res kSystemIconInformation disabled
}
resource 'ALRT' 561 { bounds 0 0 168 416  dialog 561 }

# Item 5 is the download page of FFmpeg, the movie reader here.
resource 'KDLG' 805 "FFmpeg Required" {
  bounds 0 0 184 416
  title "FFmpeg Required"
  item 1 button rect 148 320 172 408 "OK" default
  item 4 static rect 16 64 80 408
    "Kestel reads movies through the FFmpeg libraries, which are not currently installed. FFmpeg can be found here:"
  item 5 static rect 84 64 104 408 "https://ffmpeg.org/download.html"
  item 6 static rect 112 64 136 408 "Please download, install it and then try again."
  item 10 icon rect 16 16 48 48 res kSystemIconExclamation disabled
}
