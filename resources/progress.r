# The progress window of long operations. Its user items are the bars: 4
# shows how far the operation is, 7 runs while the total is not known, and
# 8 is the second message line of that mode.
resource 'KDLG' 150 "Progress" {
  bounds 0 0 136 440
  title "Progress"
  item 3 static rect 12 16 44 424 "Progress"
  item 4 user rect 52 16 68 424
  item 7 user rect 52 16 68 424
  item 8 static rect 76 16 94 424 ""
  item 9 static rect 76 16 94 128 "Elapsed Time:"
  item 10 static rect 76 132 94 200 ""
  item 5 static rect 76 208 94 336 "Time Remaining:"
  item 6 static rect 76 340 94 424 ""
  item 2 button rect 102 344 126 424 "Stop" default
}

# The plug-in loading variant: an icon, the plug-in's name and its bar.
resource 'KDLG' 1581 "Loading Plug-in..." {
  bounds 0 0 112 360
  title "Loading Plug-in..."
  item 1 icon rect 12 12 44 44 res kSystemIconInformation disabled
  item 4 static rect 12 56 44 344 ""
  item 3 user rect 52 56 68 344
  item 2 button rect 78 264 102 344 "Stop" default
}

# The messages of the progress window; entries 1 to 12 follow the operation
# codes of the movie toolbox's progress callback.
resource 'STR#' 506 "Progress" {
  "Flattening Movie",  # 1
  "Pasting Track",  # 2
  "Pasting Movie",  # 3
  "Pasting Movie",  # 4
  "Adding Movie",  # 5
  "Copying Movie",  # 6
  "Cutting Movie",  # 7
  "Loading Movie",  # 8
  "Loading Track",  # 9
  "Loading Media",  # 10
  "Importing Movie",  # 11
  "Exporting Movie",  # 12
  "--",  # 13
  "Normalizing",  # 14
  "Scaling Amplitude",  # 15
  "Applying Effect",  # 16
  "Merging",  # 17
  "Reversing",  # 18
  "Extracting Audio Track From Movie",  # 19
  "Mixing Audio",  # 20
  "Extracting Media From Bundle File",  # 21
  "Saving Media to Portable Bundle File",  # 22
  "Processing .INS file",  # 23
  "Importing Audio",  # 24
  "Fading",  # 25
  "Exporting Audio",  # 26
  "Preparing Audio for Export",  # 27
  "Splitting Stereo",  # 28
  "Combining",  # 29
  "Resampling",  # 30
  "Time Stretching",  # 31
  "Transposing",  # 32
  "Converting Audio File",  # 33
  "Rendering Audio",  # 34
  "Removing Silence",  # 35
  "Finding Plug-ins",  # 36
  "Extracting Timing",  # 37
}
